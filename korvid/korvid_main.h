// One whole run of korvid, from the command line to the rewritten output
// file, over a console so that a test can drive it in process.
#pragma once

#include "console.h"

// Exit statuses of a run.
constexpr int EXIT_DONE = 0;       // merged, or refused at the command line
constexpr int EXIT_NOT_SAVED = 1;  // the output file was refused, or not replaced

int korvid_main(int argc, char **argv, const console &io);
