// The output file of a run. It is taken before anything else happens: its
// name's links are resolved once, a lock beside it keeps every other run out
// until the merge has replaced it, and it is read whole, once. Every later
// step (constants, merge, the check before the rename, the save) works on
// that one file and those bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "db_check.h"
#include "file_load.h"
#include "file_replace.h"
#include "output_lock_platform.h"

enum output_status : int {
  OUTPUT_TAKEN = 0,              // locked, read, and sound to replace
  OUTPUT_BUSY = -1,              // another run holds its lock
  OUTPUT_NOT_REGULAR = -2,       // a FIFO, device or socket
  OUTPUT_UNREADABLE = -3,        // cannot be read whole (a directory, no permission, an I/O error)
  OUTPUT_NOT_WRITABLE = -4,      // the file may not be written, or no file be made beside it
  OUTPUT_NOT_DATABASE = -5,      // does not begin with a stored line
  OUTPUT_DAMAGED = -6,           // holds lines a merge would drop or change
  OUTPUT_LOCK_NOT_REGULAR = -7,  // a link or another non-regular file stands at the lock's name
  OUTPUT_LOCK_DENIED = -8,       // the lock file is there but cannot be opened
  OUTPUT_NO_LOCKS = -9,          // its file system offers no locks
  OUTPUT_FOREIGN_LINK = -10,     // a link another user made in a sticky, world-writable directory
};

struct output_file {
  char target[REPLACE_PATH_SIZE];  // the file itself, links resolved
  file_identity identity;          // what was read; exists is false for a new file
  file_bytes bytes;                // its whole content
  output_lock lock;
  int lock_error;            // errno of a lock that could not be taken
  database_verdict verdict;  // of its bytes, once read
};

// Takes the output file named name. Only on OUTPUT_TAKEN is the lock held;
// release_output must follow in every case (it is safe when nothing is held).
output_status take_output(const char *name, output_file *output);

// Releases the lock and removes its file.
void release_output(output_file *output);
