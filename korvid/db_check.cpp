// Whether the output file's bytes survive a merge whole.
#include "db_reader.h"
#include "korvid.h"
#include "stored_line.h"

database_check check_database_bytes(const unsigned char *bytes, size_t size) {
  if (size == 0) return DATABASE_SOUND;
  // Text and other files fail at their first byte, a database file only at
  // its first terminator.
  if (check_stored_line_start(bytes, size) != LINE_WELL_FORMED) return DATABASE_MALFORMED;
  // The merge keeps only what reads as an entry (and the first constants
  // line): anything else in the output would be gone once it is replaced.
  // A torn tail, which the reader takes as the end, is such a loss too.
  size_t offset = 0;
  stored_line line;
  db_entry entry;
  while (read_stored_line(bytes, size, &offset, &line) == STORED_LINE_FOUND) {
    const entry_result result = read_entry(line, &entry);
    if (result != ENTRY_READ && result != ENTRY_CONSTANTS) return DATABASE_DAMAGED;
  }
  return offset == size ? DATABASE_SOUND : DATABASE_DAMAGED;
}
