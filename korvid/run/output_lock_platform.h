// The operating-system steps of taking an output file, one file per
// platform (output_lock_posix.cpp, output_lock_win32.cpp).
#pragma once

#include <cstdint>

#include "file_replace.h"
#include "output_file.h"

enum lock_result : int {
  LOCK_TAKEN = 0,
  LOCK_BUSY = -1,         // another process holds it
  LOCK_FAILED = -2,       // the lock file cannot be made or opened (errno tells why)
  LOCK_NOT_REGULAR = -3,  // a link, a directory or another non-regular file stands there
  LOCK_UNSUPPORTED = -4,  // the file system offers no locks
  LOCK_DENIED = -5,       // the lock file is there but cannot be opened (errno tells why)
  LOCK_ERROR = -6,        // the lock file is open, but locking it failed (errno tells why)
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

// Removes the lock file of the lock held, if any, while it is still the
// file locked, from an interrupt's handler (run_interrupt.h). In the
// Windows build the system deletes it as the process ends.
void remove_lock_in_interrupt();

// What the output target is: OUTPUT_TAKEN for a regular file or none yet,
// OUTPUT_NOT_REGULAR for a FIFO, a device or a socket, OUTPUT_DIRECTORY
// for a directory, OUTPUT_UNREADABLE for what cannot be told.
output_status output_kind(const char *target);

// What would keep a file made beside target from being removed again,
// found before anything is made there: OUTPUT_TAKEN when nothing known
// would. POSIX: a directory marked immutable or append-only. The Windows
// build sees no such mark (wine shows none of Linux's), and finds such a
// directory by the file it makes there and cannot remove (may_replace, in
// output_file.cpp).
output_status what_keeps_making_beside(const char *target);

// What would keep a save from replacing target, found before any work:
// OUTPUT_TAKEN when nothing would. The existing file must be writable, and
// the rename over it allowed (POSIX: no mount point, not immutable or
// append-only, and in a sticky directory the user's own or in the user's
// directory; Windows: not read-only, and open in no other program, which
// the rename needs whatever sharing that program allows). The directory
// must let a new file be made there, which may_replace tries.
output_status what_keeps_replacing(const char *target, const file_identity &identity);
