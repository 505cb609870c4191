// The operating-system steps under file_replace, one file per platform
// (file_replace_posix.cpp, file_replace_win32.cpp). Each gives 0 when done
// or -1 with a short text in error (REPLACE_ERROR_SIZE bytes) saying which
// step failed and why.
#pragma once

#include <cstddef>
#include <cstdint>

#include "file_names.h"

// platform_create_new's result when a file of that name exists already.
constexpr int REPLACE_NAME_TAKEN = 1;

// Creates the file name, which must not exist yet, opened for writing and
// readable and writable by its owner only.
int platform_create_new(const char *name, intptr_t *handle, char *error);

// The id of this process: new files' names carry it, so that no two
// processes try the same names.
unsigned long platform_process_id();

// Fills error as for a new file's name too long for the system; -1.
int platform_name_too_long(char *error);

// Gives the new file the permissions and attributes of target when target
// exists. What cannot be given without failing the save is said in warning
// (REPLACE_ERROR_SIZE bytes, left empty when all was given).
int platform_keep_mode(intptr_t handle, const char *target, char *error, char *warning);

// The handle of standard output, for platform_write.
intptr_t platform_standard_output();

// Writes all size bytes.
int platform_write(intptr_t handle, const void *data, size_t size, char *error);

// Pushes the written bytes to the disk.
int platform_sync(intptr_t handle, char *error);

// Closes the handle; it is released even when -1 is returned.
int platform_close(intptr_t handle, char *error);

// Puts temporary in the place of target in one step. What of the old file's
// permissions the result could not keep is said in warning.
int platform_rename_over(const char *temporary, const char *target, char *error, char *warning);

// Removes a file; errors are not reported, there is nothing left to do.
void platform_remove(const char *name);
