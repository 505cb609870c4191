// The platform's part of prepare_process, one file per platform
// (process_setup_posix.cpp, process_setup_win32.cpp).
#pragma once

#include <cstddef>

// How standard output is to reach a person at a terminal.
enum terminal_output : int {
  OUTPUT_NOT_A_TERMINAL = 0,  // a file, a pipe, a device
  OUTPUT_LINE_BUFFERED = 1,   // a terminal, and the C library buffers by line
  OUTPUT_FLUSHED_BY_US = 2,   // a console, and the C library cannot buffer by line
};

// Called by prepare_process before standard output is first used; tells
// what standard output is.
terminal_output prepare_platform_process();

// Writes text to standard error at once, past any buffer, in a way that is
// safe in an interrupt's handler.
void write_standard_error_now(const char *text, size_t length);
