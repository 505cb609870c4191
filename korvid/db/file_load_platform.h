// The operating-system steps under file_load, one file per platform
// (file_load_posix.cpp, file_load_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "file_load.h"

// Opens path for reading without blocking and tells its identity. Only a
// regular file is kept open (FILE_LOADED, *handle set); a directory is
// FILE_NOT_READ or FILE_NOT_OPENED as the system has it, anything else that
// is not a regular file FILE_NOT_REGULAR. errno tells why on failure.
file_load_status load_open(const char *path, intptr_t *handle, file_identity *identity);

// Opens path for reading when it is a pipe, waiting for a writer as the
// system does; otherwise nothing is opened (FILE_NOT_REGULAR).
file_load_status load_open_pipe(const char *path, intptr_t *handle);

// Reads at most size bytes: the count read (0 at the end), or -1 on error.
long long load_read(intptr_t handle, void *data, size_t size);

void load_close(intptr_t handle);

// The handle load_read reads standard input through, set to binary mode.
intptr_t load_standard_input_handle();

// identity_of_name, names_existing_object and open_to_read (file_load.h)
// are the platform's own too.
