// The command line of a run: korvid outfile [-z] [-f filename] [file1.bin ...]
#pragma once

#include <string>

#include "console.h"
#include "list.h"

constexpr int NAME_SIZE = 300;  // buffers of file names from the command line

// What the command line asks for. The input list (nature 100) holds the
// output name first, then the input names in the order given.
struct run_request {
  char output_name[NAME_SIZE];
  int zoom_flag;
  list_header *inputs;
};

// What the command line comes to.
enum request_outcome : int {
  REQUEST_READY = 0,     // the run goes on: request is filled
  REQUEST_ANSWERED = 1,  // --help or --version was answered
  REQUEST_UNUSABLE = 2,  // the usage text or a refusal was shown; nothing was read
  REQUEST_FAILED = 3,    // the list file could not be read, or memory ran out
};

// Whether name ends in ".bin" in other letters than lower case (".BIN",
// ".Bin"): a name korvid refuses as its output for the case of its suffix
// alone.
bool ends_in_bin_of_other_case(const char *name);

// Whether name holds ".bin" only in other letters than lower case: an
// input korvid skips for the case of its suffix alone.
bool holds_bin_only_in_other_case(const char *name);

// What to say after a name refused for the case of its suffix when it is
// another name of a file (Windows: a short name, or the name in another
// case): "; it is another name of FILE: give that name", or "".
std::string other_name_hint(const char *name);

// Prints the usage text.
void usage(const console &io);

// Checks the command line and gathers the input list. On REQUEST_READY
// request.inputs is the caller's to free; otherwise nothing is held and
// what was wrong has been said.
request_outcome gather_run_request(int argc, char **argv, const console &io, run_request &request);

// The input list's node after the output's own name: the first input that
// is not the output. The output's entries are taken with the output itself,
// from the bytes read when it was taken, so a run starts its inputs here.
const list_node *first_input_after_output(const run_request &request);
