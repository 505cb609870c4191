// One whole run of korvid, from the command line to the rewritten output
// file, over a console so that a test can drive it in process.
#pragma once

#include "console.h"

// Exit statuses of a run.
constexpr int EXIT_DONE = 0;         // merged and saved; or --help, --version answered
constexpr int EXIT_NOT_SAVED = 1;    // nothing saved because of a file: the list file,
                                     // the output refused, or the save failed
constexpr int EXIT_BAD_COMMAND = 2;  // the command line cannot be used; nothing was read

int korvid_main(int argc, char **argv, const console &io);
