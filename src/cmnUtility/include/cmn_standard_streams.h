// The three standard descriptors of a process, made safe to rely on.
#pragma once

// Opens the null device on each of standard input, output and error that
// the process was started with closed. Called first thing by main: a file
// the program opens later would otherwise take such a descriptor's number,
// and text written to standard output would go into it.
void cmn_open_closed_standard_streams();
