// Reading whole database files into memory, so that stored lines are parsed
// from one buffer instead of a byte at a time.
//
// Only regular files are read. A FIFO, a device or a socket is refused
// without reading from it: a FIFO with no writer would block the run, and a
// device such as /dev/zero never ends. They are opened without blocking, so
// that even the open cannot stall.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "cmn_memory.h"
#include "file_identity.h"

enum file_load_status : int {
  FILE_LOADED = 0,
  FILE_NOT_OPENED = -1,   // missing, no permission (errno tells which)
  FILE_NOT_READ = -2,     // opened but not read to its end (a directory, an I/O error)
  FILE_NOT_REGULAR = -3,  // a FIFO, device or socket: refused unread
  FILE_NO_MEMORY = -4,    // no room for the content
};

// The buffer whole files are read into, in counted memory. Bytes it grows
// by are not cleared first: the read overwrites them at once.
using file_bytes = cmn_bytes;

// Replaces bytes with the file's content, opened in binary mode. On failure
// bytes is empty and errno tells why where the system said. bytes keeps its
// memory, so that one buffer can serve file after file.
file_load_status load_file(const char *path, file_bytes &bytes);

// load_file that also gives the identity of the file it read, taken from the
// open file itself, so that it is the identity of exactly those bytes.
file_load_status load_file_identified(const char *path, file_bytes &bytes, file_identity *identity);

// load_file of standard input, read to its end in binary mode.
file_load_status load_standard_input(file_bytes &bytes);

// load_file that also reads a pipe (a FIFO, or the /dev/fd/N of a shell's
// process substitution) to its end, waiting for its writer as a read of
// standard input waits: for a program that reads what the user points it
// at. Devices and sockets are still refused unread.
file_load_status load_file_or_pipe(const char *path, file_bytes &bytes);

// Why the file at path could not be read, in words, from the errno that
// load_file or open_text_lines left: "is a directory", "is a Windows device
// name, not a file", "is not a regular file (a FIFO, a device or a
// socket)", "out of memory while reading it", "is held open by another
// program" (the Windows build's sharing violation, told as EBUSY), or the
// system's own reason.
const char *why_not_read(const char *path, int error);

// Opens path for reading in binary mode, as fopen does; nullptr with errno
// set when it cannot be.
std::FILE *open_to_read(const char *path);

// Standard input, set to binary mode: no line ends turned, and (in the
// Windows build) no Ctrl-Z taken for the end, which would cut a read short
// without a word.
std::FILE *standard_input_to_read();
