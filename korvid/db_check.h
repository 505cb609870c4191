// Whether the bytes of a database file may be merged and then replaced by the
// merge without losing anything they hold.
#pragma once

#include <cstddef>

enum database_check : int {
  DATABASE_SOUND = 0,       // empty, or stored lines that are all constants or entries
  DATABASE_MALFORMED = -1,  // the bytes do not begin with a well-formed stored line
  DATABASE_DAMAGED = -2,    // a line that reads as no entry, one too long to keep, or
                            // bytes after the last terminator
};

database_check check_database_bytes(const unsigned char *bytes, size_t size);
