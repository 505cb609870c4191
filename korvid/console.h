// The console of one run: prompts and reports go out, answers come in one
// line at a time. Tests give their own streams.
#pragma once

#include <cstdio>

constexpr int ANSWER_SIZE = 256;  // an answer holds at most 255 characters

struct console {
  FILE *in;
  FILE *out;
};

// stdin and stdout.
console standard_console();

// Flushes out so that the prompt shows in full, then reads one line of input,
// whatever its length, as one answer: its first ANSWER_SIZE - 1 characters go
// into answer (cleared first, terminated, without the line end), the rest of
// the line is read and dropped. A line ends at a line feed, at a NUL byte or
// at the end of input. false when input has ended before any character.
bool console_read_line(const console &io, char *answer);

// The leading-integer rule: optional blanks and sign, then decimal digits up
// to the first other character; no digits gives 0. Values beyond int are
// clamped to its range.
int leading_integer(const char *text);
