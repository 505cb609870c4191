// The operating-system steps of taking an output file, one file per
// platform (output_lock_posix.cpp, output_lock_win32.cpp).
#pragma once

#include <cstdint>

enum lock_result : int {
  LOCK_TAKEN = 0,
  LOCK_BUSY = -1,    // another process holds it
  LOCK_FAILED = -2,  // the lock file cannot be made (errno or the system tells why)
};

// Takes the exclusive lock of lock_name, creating the file when missing,
// without waiting. The system releases it when the process ends in any way.
lock_result lock_take(const char *lock_name, intptr_t *lock);

// Removes the lock file and releases the lock.
void lock_release(const char *lock_name, intptr_t lock);

// Whether the process may write the existing file target.
bool may_write(const char *target);

// Removes the files in the directory of target whose names begin with
// prefix (a name without a directory part).
void remove_files_named(const char *target, const char *prefix);
