// The output file of a save, taken before anything else happens, by korvid
// for its merge and by korvid-cat for what it writes: its name's links are
// resolved once, a lock beside it keeps every other run out until the save
// has replaced it, and everything that decides whether the save's rename
// can succeed is checked at once, so that no answer given and no work done
// is thrown away by a refusal that could have been seen. Every later step
// (the check before the rename, the save) works on that one file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "db_check.h"
#include "file_load.h"
#include "file_replace.h"

enum output_status : int {
  OUTPUT_TAKEN = 0,              // locked, and sound to replace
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
  OUTPUT_LOCK_FAILED = -11,      // the lock could not be taken for another reason
  OUTPUT_OTHERS_FILE = -12,      // another user's file in a sticky directory of another's
  OUTPUT_IMMUTABLE = -13,        // marked immutable or append-only, or in such a directory
  OUTPUT_IN_USE = -14,           // held open by a program that keeps it from being replaced
  OUTPUT_LINK = -15,             // a link, which this build does not follow
  OUTPUT_DEVICE_NAME = -16,      // a name the system takes for a device (Windows: CON, NUL, ...)
  OUTPUT_NO_FOLDER = -17,        // its folder does not exist
  OUTPUT_MOUNT_POINT = -18,      // something is mounted there: no rename replaces it
  OUTPUT_UNREMOVABLE = -19,      // a file made beside it cannot be removed, nor the save renamed
  OUTPUT_DIRECTORY = -20,        // a directory
  OUTPUT_FOLDER_CLOSED = -21,    // its folder lets no new file be made (no permission, read-only)
};

constexpr intptr_t LOCK_NO_HANDLE = -1;

// A lock held on an output: the lock file open, and (POSIX) the directory
// it was opened in, through which it is removed again.
struct output_lock {
  intptr_t file;
  intptr_t directory;
  char name[REPLACE_PATH_SIZE];  // the lock file's path, for messages
};

struct output_file {
  char target[REPLACE_PATH_SIZE];  // the file itself, links resolved
  file_identity identity;          // what was read; exists is false for a new file
  file_bytes bytes;                // its whole content (take_output only)
  output_lock lock;
  int error;                 // errno of a lock that could not be taken, or of a file that
                             // could not be made beside it
  database_verdict verdict;  // of its bytes, once judged
};

// Claims the output file named name for a save that replaces it whatever it
// holds: resolved, locked, the new files a killed run left beside it
// removed, and found replaceable. Only on OUTPUT_TAKEN is the lock held;
// release_output must follow in every case (it is safe when nothing is
// held).
output_status claim_output(const char *name, output_file *output);

// claim_output for korvid's merge, which reads the output first: it is also
// read whole, once, into bytes. Its judgement is the merge's, which judges
// the bytes as it reads their entries (verdict_on_output).
output_status take_output(const char *name, output_file *output);

// What the one judgement of the output's bytes makes of it: OUTPUT_TAKEN
// when sound, else OUTPUT_NOT_DATABASE or OUTPUT_DAMAGED.
output_status verdict_on_output(const database_verdict &verdict);

// take_output for a look only, as a plan of a merge takes the output: the
// same refusals that need no lock and write nothing (no lock is taken, no
// new file made beside it, no leftover removed), and the judgement of its
// bytes.
output_status look_at_output(const char *name, output_file *output);

// Releases the lock and removes its file.
void release_output(output_file *output);
