// The three standard descriptors of a process, made safe to rely on.
#pragma once

#include <cstdarg>
#include <cstdio>

#include "cmnUtility.h"

// Opens the null device on each of standard input, output and error that
// the process was started with closed. Called first thing by main: a file
// the program opens later would otherwise take such a descriptor's number,
// and text written to standard output would go into it. Tells which it
// opened: bit d for descriptor d (CMN_STANDARD_OUTPUT_CLOSED for output),
// so that a program whose work is its output can say that it had none.
constexpr int CMN_STANDARD_OUTPUT_CLOSED = 1 << 1;
int cmn_open_closed_standard_streams();

// Whether the descriptor fd (0, 1 or 2) is a terminal (a console in the
// Windows build) where a person reads or types.
bool cmn_is_terminal(int fd);

// fprintf and vfprintf, through the stream's buffer in both builds. The
// Windows build's printf family (mingw-w64's own) hands each call's text to
// the system at once, whatever the buffering: a report of a million lines
// would be a million writes. These format first and give the text to
// fwrite, which buffers. The result is fprintf's. Standard output or error
// on a console that cmn_console_shows_utf8 set up is flushed after each
// print, so that each reaches the console whole and in order.
int cmn_print(FILE *stream, const char *format, ...) CMN_PRINTF_LIKE(2, 3);
int cmn_vprint(FILE *stream, const char *format, va_list arguments);
