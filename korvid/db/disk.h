// The database layer's one way to the disk: every call it makes to the
// file system, one file per platform (disk_posix.cpp, disk_win32.cpp),
// chosen by the build. Reading whole files (file_load.cpp), replacing them
// (file_replace.cpp) and taking an output (output_file.cpp) hold the
// decisions and none of the system's calls; the faults the layer's tests
// inject meet them where they call these (db_faults.h).
//
// Handles are the platform's own (a descriptor, or a HANDLE in the Windows
// build) carried in an intptr_t. The functions that tell a failure in
// words fill error (REPLACE_ERROR_SIZE bytes) with the step that failed and
// why, and give -1.
//
// The public functions whose work is the system's alone are defined in the
// same two files: identity_of_name, names_existing_object and open_to_read
// (file_load.h), the names of file_names.h, and remove_leftover_new_files
// (file_replace.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "file_identity.h"
#include "file_load.h"
#include "output_status.h"

// Reading.

// Opens path for reading without blocking and tells its identity. Only a
// regular file is kept open (FILE_LOADED, *handle set); a directory is
// FILE_NOT_READ or FILE_NOT_OPENED as the system has it, anything else that
// is not a regular file FILE_NOT_REGULAR. errno tells why on failure.
file_load_status disk_open_to_read(const char *path, intptr_t *handle, file_identity *identity);

// Opens path for reading when it is a pipe, waiting for a writer as the
// system does; otherwise nothing is opened (FILE_NOT_REGULAR).
file_load_status disk_open_pipe(const char *path, intptr_t *handle);

// Reads at most size bytes: the count read (0 at the end), or -1 on error.
long long disk_read(intptr_t handle, void *data, size_t size);

// Closes a handle opened to read; there is nothing to report.
void disk_close_read(intptr_t handle);

// The handle disk_read reads standard input through, set to binary mode.
intptr_t disk_standard_input();

// Writing a new file.

// disk_create_new's result when a file of that name exists already.
constexpr int DISK_NAME_TAKEN = 1;

// Creates the file name, which must not exist yet, opened for writing and
// readable and writable by its owner only.
int disk_create_new(const char *name, intptr_t *handle, char *error);

// The id of this process: new files' names carry it, so that no two
// processes try the same names.
unsigned long disk_process_id();

// Fills error as for a new file's name too long for the system; -1.
int disk_name_too_long(char *error);

// Gives the new file the permissions and attributes of target when target
// exists. What cannot be given without failing the save is said in warning
// (REPLACE_ERROR_SIZE bytes, left empty when all was given).
int disk_keep_mode(intptr_t handle, const char *target, char *error, char *warning);

// The handle of standard output, for disk_write.
intptr_t disk_standard_output();

// Writes all size bytes.
int disk_write(intptr_t handle, const void *data, size_t size, char *error);

// Pushes the written bytes to the disk.
int disk_sync(intptr_t handle, char *error);

// Closes a handle opened to write; it is released even when -1 is returned.
int disk_close_written(intptr_t handle, char *error);

// Puts temporary in the place of target in one step. What of the old file's
// permissions the result could not keep is said in warning.
int disk_rename_over(const char *temporary, const char *target, char *error, char *warning);

// Removes a file; errors are not reported, there is nothing left to do.
void disk_remove(const char *name);

// The output's lock.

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
lock_result disk_lock(const char *lock_name, output_lock *lock);

// Removes the lock file, if it is still the file locked, and releases the
// lock. Nothing happens when nothing is held.
void disk_unlock(output_lock *lock);

// Removes the lock file of the lock held, if any, while it is still the
// file locked, from an interrupt's handler (interrupt_cleanup.h). In the
// Windows build the system deletes it as the process ends.
void disk_remove_lock_in_interrupt();

// What may be done to an output.

// What the output target is: OUTPUT_TAKEN for a regular file or none yet,
// OUTPUT_NOT_REGULAR for a FIFO, a device or a socket, OUTPUT_DIRECTORY
// for a directory, OUTPUT_UNREADABLE for what cannot be told.
output_status disk_output_kind(const char *target);

// What would keep a file made beside target from being removed again,
// found before anything is made there: OUTPUT_TAKEN when nothing known
// would. POSIX: a directory marked immutable or append-only. The Windows
// build sees no such mark (wine shows none of Linux's), and finds such a
// directory by the file it makes there and cannot remove (may_replace, in
// output_file.cpp).
output_status disk_what_keeps_making_beside(const char *target);

// What would keep a save from replacing target, found before any work:
// OUTPUT_TAKEN when nothing would. The existing file must be writable, and
// the rename over it allowed (POSIX: no mount point, not immutable or
// append-only, and in a sticky directory the user's own or in the user's
// directory; Windows: not read-only, and open in no other program, which
// the rename needs whatever sharing that program allows). The directory
// must let a new file be made there, which may_replace tries.
output_status disk_what_keeps_replacing(const char *target, const file_identity &identity);
