// The three standard descriptors of a process, made safe to rely on.
#pragma once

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
