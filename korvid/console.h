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

// Flushes out so that the prompt shows in full, then reads one line of at
// most ANSWER_SIZE - 1 characters into answer (cleared first; the line feed
// is kept, as fgets keeps it). false when input has ended and nothing came.
bool console_read_line(const console &io, char *answer);

// The leading-integer rule: optional blanks and sign, then decimal digits up
// to the first other character; no digits gives 0. Values beyond int are
// clamped to its range.
int leading_integer(const char *text);
