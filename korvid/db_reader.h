// The database reader: the entries of a database file held in memory, one
// at a time. It only reads: what becomes of an entry is its caller's.
#pragma once

#include <cstddef>

#include "db_format.h"
#include "stored_line.h"

struct db_entry {
  char key[TEXT_MAX + 1];
  char value[TEXT_MAX + 1];
};

enum entry_result : int {
  ENTRY_READ = 0,       // *entry holds the key and the value of the next entry
  ENTRY_TOO_LONG = -1,  // a line whose key or value is longer than TEXT_MAX characters
  ENTRY_DAMAGED = -2,   // a line with no key or no comma: neither an entry nor constants
  ENTRY_END = -3,       // no stored line is left
};

// Where a reader stands in bytes it does not own; they must outlive it.
struct db_reader {
  const unsigned char *bytes;
  size_t size;
  size_t offset;  // the start of the next stored line
};

db_reader make_reader(const unsigned char *bytes, size_t size);

// Reads the next stored line that is not a constants line (those are passed
// over wherever they stand). The key is the first run of characters other
// than commas; the value all that follows the first comma. The up to three
// spaces that decoding appends are dropped from a value that only they push
// past TEXT_MAX, so a value the writer wrote at TEXT_MAX reads back whole.
// After a result other than ENTRY_READ, *entry is not promised anything.
entry_result read_entry(db_reader *reader, db_entry *entry);

// After ENTRY_END: whether bytes follow the last terminator. Such a torn
// tail (a line whose writing was cut short) is the end for the reader, as
// the format cannot tell what the missing part held.
bool reader_left_a_tail(const db_reader &reader);
