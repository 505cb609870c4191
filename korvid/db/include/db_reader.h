// The database reader: the entries of a database file held in memory, one
// at a time. It only reads: what becomes of an entry is its caller's.
#pragma once

#include <cstddef>

#include "db_format.h"
#include "stored_line.h"

enum entry_result : int {
  ENTRY_READ = 0,        // *entry holds the key and the value of the next entry
  ENTRY_TOO_LONG = -1,   // a line whose key or value is longer than TEXT_MAX characters
  ENTRY_DAMAGED = -2,    // a line that is no entry (reader.damage tells why)
  ENTRY_END = -3,        // no stored line is left
  ENTRY_CONSTANTS = -4,  // a constants line (read_stored_entry only)
};

// Why a stored line is no entry. A line's text is what every reader of the
// format reads: its groups up to the first all-space one (check_line_groups),
// which the writer gives back unchanged, so a merge never shifts or cuts an
// entry's text.
enum line_damage : int {
  DAMAGE_NONE = 0,
  DAMAGE_GROUP_LEAD,  // a group begins above MAX_GROUP_LEAD: the line reads as no text
  DAMAGE_NO_COMMA,    // no comma: no value
  DAMAGE_NO_KEY,      // the text begins with a comma: no key
};

// What a damage is, in words.
const char *line_damage_text(line_damage damage);

// The longest line that can hold an entry the list can keep: a key and a
// value of TEXT_MAX characters and the comma between them. Decoding stops
// one group beyond such a line with the padding decoding gives it, so that
// the all-space group that may end it is seen, and any longer line is known
// to be too long without decoding it all.
constexpr size_t ENTRY_TEXT_MAX = TEXT_MAX + 1 + TEXT_MAX;
constexpr size_t DECODE_GROUPS_MAX = (ENTRY_TEXT_MAX + DECODE_PADDING_MAX) / GROUP_SIZE + 1;
constexpr size_t DECODE_BYTES_MAX = DECODE_GROUPS_MAX * GROUP_SIZE;

// Where a reader stands in bytes it does not own; they must outlive it.
struct db_reader {
  const unsigned char *bytes;
  size_t size;
  size_t offset;                         // the start of the next stored line
  size_t line_start;                     // the start of the last stored line read
  line_damage damage;                    // after ENTRY_DAMAGED: why
  size_t damage_offset;                  // after ENTRY_DAMAGED: where (a group, or the line)
  stored_line line;                      // the last stored line read
  size_t text_size;                      // of its data, the groups that read as text
  bool hidden_text;                      // its data holds text after the text's end
  char line_text[DECODE_BYTES_MAX + 1];  // the last line's text decoded, up to DECODE_BYTES_MAX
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

// Reads the next stored line as an entry. Its text ends at its first
// all-space group; what follows is not read. The key is the text before the
// first comma, and is not empty; the value all that follows the first
// comma. The up to three spaces that decoding appends are dropped from a
// value that only they push past TEXT_MAX, so a value the writer wrote at
// TEXT_MAX reads back whole. A line whose key is the constants keyword is
// ENTRY_CONSTANTS. After a result other than ENTRY_READ, *entry is not
// promised anything.
entry_result read_stored_entry(db_reader *reader, entry_text *entry);
