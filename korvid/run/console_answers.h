// The answers of one run, private to the run library: one stream of
// standard input for the whole run, read by console_read_line. The run's
// test build starts it afresh for each test (run_test_seams.h).
#pragma once

#include "console.h"

struct answer_input {
  text_stream stream;
  // Set once the first bytes have been looked at for a byte order mark;
  // the stream then gives the bytes that were no mark first.
  bool begun;
  // Set once an answer line has run past ANSWER_LINE_MAX: what follows is
  // more of the same stream, not answers.
  bool overran;
};

extern answer_input console_answers;
