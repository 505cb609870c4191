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

// The longest line that can hold an entry the list can keep: a key and a
// value of TEXT_MAX characters and the comma between them. Decoding stops a
// little beyond it, so any longer line is known to be too long without
// decoding it all.
constexpr size_t ENTRY_TEXT_MAX = TEXT_MAX + 1 + TEXT_MAX;
constexpr size_t DECODE_GROUPS_MAX = ENTRY_TEXT_MAX / GROUP_SIZE + 1;
constexpr size_t DECODE_BYTES_MAX = DECODE_GROUPS_MAX * GROUP_SIZE;

// Where a reader stands in bytes it does not own; they must outlive it.
struct db_reader {
  const unsigned char *bytes;
  size_t size;
  size_t offset;                         // the start of the next stored line
  char line_text[DECODE_BYTES_MAX + 1];  // the last line decoded
};

// An entry's key and value where the reader decoded them, not terminated;
// valid until the reader reads again.
struct entry_text {
  const char *key;
  size_t key_length;
  const char *value;
  size_t value_length;
};

db_reader make_reader(const unsigned char *bytes, size_t size);

// Reads the next stored line that is not a constants line (those are passed
// over wherever they stand). The key is the first run of characters other
// than commas; the value all that follows the first comma. The up to three
// spaces that decoding appends are dropped from a value that only they push
// past TEXT_MAX, so a value the writer wrote at TEXT_MAX reads back whole.
// After a result other than ENTRY_READ, *entry is not promised anything.
entry_result read_entry(db_reader *reader, db_entry *entry);

// read_entry without the copy: on ENTRY_READ, *entry shows the key and the
// value inside the reader, for a caller that keeps them elsewhere.
entry_result read_entry_text(db_reader *reader, entry_text *entry);

// After ENTRY_END: whether bytes follow the last terminator. Such a torn
// tail (a line whose writing was cut short) is the end for the reader, as
// the format cannot tell what the missing part held.
bool reader_left_a_tail(const db_reader &reader);
