// The operating-system steps under file_replace, one file per platform
// (file_replace_posix.cpp, file_replace_win32.cpp). Each gives 0 when done
// or -1 with a short text in error (REPLACE_ERROR_SIZE bytes) saying which
// step failed and why.
#pragma once

#include <cstddef>
#include <cstdint>

// Length of the directory part of name, its last separator included; 0
// when it has none.
size_t platform_directory_length(const char *name);

// The directory part of name, "." when it has none, into directory
// (REPLACE_PATH_SIZE bytes). POSIX build only.
void platform_directory_of(const char *name, char *directory);

// The file that a write to path should replace: path itself, or the end of
// its chain of symbolic links (which need not exist yet).
int platform_resolve_target(const char *path, char *target, char *error);

// Creates a new, empty file of a unique name beside target, opened for
// writing; its name goes to temporary (REPLACE_PATH_SIZE bytes).
int platform_create_beside(const char *target, char *temporary, intptr_t *handle, char *error);

// Gives the new file the permission bits of target when target exists.
int platform_keep_mode(intptr_t handle, const char *target, char *error);

// Writes all size bytes.
int platform_write(intptr_t handle, const void *data, size_t size, char *error);

// Pushes the written bytes to the disk.
int platform_sync(intptr_t handle, char *error);

// Closes the handle; it is released even when -1 is returned.
int platform_close(intptr_t handle, char *error);

// Puts temporary in the place of target in one step.
int platform_rename_over(const char *temporary, const char *target, char *error);

// Removes a file; errors are not reported, there is nothing left to do.
void platform_remove(const char *name);
