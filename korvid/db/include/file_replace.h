// Replacing a file whole, so that a failure never leaves it half written.
//
// The new content goes to a fresh file of a unique name in the directory of
// the file it replaces; it is flushed to the disk and only then renamed over
// the old file, which the rename swaps in one step. Until the rename the old
// file is untouched; after a failure the fresh file is removed again.
//
// The target is a name whose links are already resolved (resolve_target,
// file_names.h, as taking an output resolves them): the file at the end of
// a chain of links is replaced and the links stay as they are. The fresh
// file is readable and writable by its owner only until it is
// complete; just before the rename it gets the replaced file's permission
// bits, its owner (or at least its group) where the process may give it,
// and its extended attributes (POSIX ACLs among them); a new file gets the
// usual bits (0666 less the umask). In the Windows build names are taken as
// they stand, and the new file gets the old one's security descriptor.
//
// While the fresh file exists, an interrupt of the process removes it (see
// interrupt_cleanup.h).
//
// Results: 0 when done, -1 on failure with `error` saying why. Every failure
// cleans up by itself: nothing is open and no fresh file is left behind.
#pragma once

#include <cstddef>
#include <cstdint>

#include "file_load.h"
#include "file_names.h"

constexpr int REPLACE_ERROR_SIZE = 512;  // the text of `error`
constexpr intptr_t REPLACE_NO_HANDLE = -1;

// file_replace_commit's result when the target is no longer the file it
// was when the replacement began (see file_replace_begin_at).
constexpr int REPLACE_TARGET_CHANGED = -2;

struct file_replacement {
  char target[REPLACE_PATH_SIZE];     // the file being replaced, links followed
  char temporary[REPLACE_PATH_SIZE];  // the fresh file; empty when none exists
  intptr_t handle;                    // open handle of the fresh file, or REPLACE_NO_HANDLE
  char error[REPLACE_ERROR_SIZE];     // why the last step failed
  char warning[REPLACE_ERROR_SIZE];   // what of the old file was not kept; empty if all
  bool check_target;                  // compare the target with `expected` before the rename
  file_identity expected;
};

// Creates the fresh file for target, taken as it stands (its links already
// resolved by the caller, so that a link changed meanwhile is not followed).
// When expected is not null, the commit renames only while target is still
// that file, unchanged (or still absent when expected says it did not exist).
int file_replace_begin_at(const char *target, const file_identity *expected,
                          file_replacement *replacement);

// Appends size bytes to the fresh file. On failure the replacement is abandoned.
int file_replace_write(file_replacement *replacement, const void *data, size_t size);

// Gives the fresh file the old file's permissions and extended attributes,
// syncs and closes it and renames it over the target. An attribute that
// cannot be given (the system or the user's rights refuse it) fails
// nothing: warning says which, and also (for an expected target) that the
// old file's other names, its hard links, keep the old content. On failure
// the replacement is abandoned and the target is as it was: -1, or
// REPLACE_TARGET_CHANGED when the target is no longer the expected file.
int file_replace_commit(file_replacement *replacement);

// Closes and removes the fresh file, if any; the target stays as it was.
void file_replace_abandon(file_replacement *replacement);

// Writes size bytes to standard output as they are, in binary mode, for a
// content that goes there instead of into a file. 0, or -1 with error set.
int write_standard_output(const void *data, size_t size, char *error);

// Removes the new files that saves of target killed outright left beside
// it: only regular files of the user, by themselves and not through a link
// (nor, in the Windows build, any other reparse point), whose whole name is
// one of target's new files have (is_new_file_of). The caller makes sure
// that no save of target is still going (the output's lock).
void remove_leftover_new_files(const char *target);
