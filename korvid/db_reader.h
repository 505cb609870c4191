// One stored line read as an entry of a database file.
#pragma once

#include "db_format.h"
#include "stored_line.h"

struct db_entry {
  char key[TEXT_MAX + 1];
  char value[TEXT_MAX + 1];
};

enum entry_result : int {
  ENTRY_READ = 0,       // *entry holds the key and the value
  ENTRY_CONSTANTS = 1,  // the constants line, never an entry
  ENTRY_NONE = 2,       // no key or no comma: not an entry
  ENTRY_TOO_LONG = 3,   // a key or value longer than TEXT_MAX characters
};

// Decodes line and splits it at its first comma. The key is the first run of
// characters other than commas; the value all that follows the first comma.
// The up to three spaces that decoding appends are dropped from a value that
// only they push past TEXT_MAX.
entry_result read_entry(const stored_line &line, db_entry *entry);
