// Text files (list files) read a line at a time, whatever their encoding.
#pragma once

#include <cstddef>
#include <cstdint>

#include "file_load.h"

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
