// What taking an output file gives (output_file.h): a status, and the lock
// held on it.
#pragma once

#include <cstdint>

#include "file_names.h"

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
