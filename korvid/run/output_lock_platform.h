// The operating-system steps of taking an output file, one file per
// platform (output_lock_posix.cpp, output_lock_win32.cpp).
#pragma once

#include <cstdint>

#include "file_replace.h"

enum lock_result : int {
  LOCK_TAKEN = 0,
  LOCK_BUSY = -1,         // another process holds it
  LOCK_FAILED = -2,       // the lock file cannot be made or opened (errno tells why)
  LOCK_NOT_REGULAR = -3,  // a link, a directory or another non-regular file stands there
  LOCK_UNSUPPORTED = -4,  // the file system offers no locks
  LOCK_DENIED = -5,       // the lock file is there but cannot be opened (errno tells why)
};

constexpr intptr_t LOCK_NO_HANDLE = -1;

// A lock held on an output: the lock file open, and (POSIX) the directory
// it was opened in, through which it is removed again.
struct output_lock {
  intptr_t file;
  intptr_t directory;
  char name[REPLACE_PATH_SIZE];  // the lock file's path, for messages
};

// Takes the exclusive lock of the file lock_name, creating the file when
// missing, without waiting and without following a link at that name. The
// system releases the lock when the process ends in any way. Only on
// LOCK_TAKEN is anything held: lock's handles are set then, and left as
// they were (LOCK_NO_HANDLE) otherwise.
lock_result lock_take(const char *lock_name, output_lock *lock);

// Removes the lock file, if it is still the file locked, and releases the
// lock. Nothing happens when nothing is held.
void lock_release(output_lock *lock);

// Whether the process may write the existing file target.
bool may_write(const char *target);

// Removes the new files that earlier saves of target left beside it: only
// regular files of the user whose whole name is one target's new files have
// (is_new_file_of).
void remove_leftover_new_files(const char *target);
