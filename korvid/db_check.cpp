// Whether the output file's bytes survive a merge whole.
#include "db_check.h"

#include "db_reader.h"
#include "stored_line.h"

database_check check_database_bytes(const unsigned char *bytes, size_t size) {
  if (size == 0) return DATABASE_SOUND;
  // Text and other files fail at their first byte, a database file only at
  // its first terminator.
  if (check_stored_line_start(bytes, size) != LINE_WELL_FORMED) return DATABASE_MALFORMED;
  // The merge keeps only what reads as an entry (and the first constants
  // line): anything else in the output would be gone once it is replaced.
  // A torn tail, which the reader takes as the end, is such a loss too.
  db_reader reader = make_reader(bytes, size);
  entry_text entry;
  entry_result result = ENTRY_READ;
  do {
    result = read_entry_text(&reader, &entry);
  } while (result == ENTRY_READ);
  if (result != ENTRY_END || reader_left_a_tail(reader)) return DATABASE_DAMAGED;
  return DATABASE_SOUND;
}
