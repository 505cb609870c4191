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

enum file_load_status : int {
  FILE_LOADED = 0,
  FILE_NOT_OPENED = -1,   // missing, no permission (errno tells which)
  FILE_NOT_READ = -2,     // opened but not read to its end (a directory, an I/O error)
  FILE_NOT_REGULAR = -3,  // a FIFO, device or socket: refused unread
  FILE_NO_MEMORY = -4,    // no room for the content
};

// What a name stood for when it was looked at: the same file, unchanged,
// gives the same identity; a replaced, rewritten or touched one does not.
struct file_identity {
  bool exists;
  unsigned long long device;  // the file system (the volume in the Windows build)
  unsigned long long object;  // the file in it (inode, or file index)
  long long size;
  long long modified;  // last modification, in the system's finest unit
  // Last change of content or status (ctime), which no ordinary program can
  // set back: an edit in place whose modification time was restored still
  // shows here.
  long long changed;
};

bool same_identity(const file_identity &a, const file_identity &b);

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

// A text file read a line at a time through a buffer of fixed size, so
// that a line longer than its reader's room is known as soon as that room
// is full, however long the line or the file. The file's encoding is told
// by its first bytes, as Windows' editors and shells write them: a UTF-8
// byte order mark (EF BB BF) is no part of the first line, and a UTF-16
// one (FF FE little-endian, FE FF big-endian) makes the whole file UTF-16,
// whose lines come out as UTF-8, each character converted exactly. Any
// other file is taken as the bytes it holds.
constexpr size_t TEXT_LINES_BUFFER = size_t{64} * 1024;
// UTF-16 bytes read at once: as UTF-8 they take at most half as much again.
constexpr size_t TEXT_LINES_RAW = TEXT_LINES_BUFFER / 2;

enum text_encoding : int {
  TEXT_UNDECIDED = 0,  // nothing read yet
  TEXT_AS_IS = 1,      // bytes as they are: UTF-8, or what the system's names are
  TEXT_UTF16_LE = 2,
  TEXT_UTF16_BE = 3,
};

struct text_lines {
  intptr_t handle;
  unsigned char buffer[TEXT_LINES_BUFFER];  // the text, UTF-16 already converted
  size_t start;                             // the first byte not yet taken
  size_t end;                               // the end of the bytes read
  bool ended;                               // the file has no more bytes to read
  size_t total;                             // bytes read from the file so far
  text_encoding encoding;
  unsigned char raw[TEXT_LINES_RAW];  // bytes read and not yet in buffer
  size_t raw_kept;                    // of raw: a character's first part, or all before the text
  bool undecodable;                   // raw holds what is not UTF-16 text
};

enum text_line_status : int {
  TEXT_LINE_READ = 0,
  TEXT_LINES_END = -1,       // no line is left
  TEXT_LINE_TOO_LONG = -2,   // the line does not fit the room given; reading stops there
  TEXT_LINES_FAILED = -3,    // a read error (errno tells why)
  TEXT_LINE_NOT_UTF16 = -4,  // a UTF-16 file's line holds what is no UTF-16 text (a surrogate
                             // without its pair, an odd byte at the end); reading stops there
};

// Opens the file at path for reading a line at a time. As load_file, only a
// regular file is opened; otherwise lines is not open and the status says
// why. 96 KiB and more: keep it off the stack.
file_load_status open_text_lines(const char *path, text_lines *lines);

// The next line into line (room + 2 bytes), without its line feed and
// without a carriage return before that, so that CR LF text reads as LF
// text; *length tells its length (it may hold NUL bytes). A last line
// without a line feed is a line too. A line of more than room characters
// is TEXT_LINE_TOO_LONG as soon as that is known: line then holds its first
// room + 1 characters, terminated.
text_line_status read_text_line(text_lines *lines, char *line, size_t room, size_t *length);

void close_text_lines(text_lines *lines);

// Why the file at path could not be read, in words, from the errno that
// load_file or open_text_lines left: "is a directory", "is a Windows device
// name, not a file", "is not a regular file (a FIFO, a device or a
// socket)", or the system's own reason.
const char *why_not_read(const char *path, int error);

// Whether path names an existing file-system object (the existence test of
// an input), links followed, as the system's file-status query tells;
// errno says why not.
bool names_existing_object(const char *path);

// Opens path for reading in binary mode, as fopen does; nullptr with errno
// set when it cannot be.
std::FILE *open_to_read(const char *path);

// The identity of what path names now, a symbolic link itself rather than
// what it points at. 0 when known (exists false when nothing is there), -1
// when the system cannot tell.
int identity_of_name(const char *path, file_identity *identity);
