// The command line of a run: korvid outfile [-z] [-f filename] [file1.bin ...]
#pragma once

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

// Prints the usage text.
void usage(const console &io);

// Checks the command line and gathers the input list. true when the run goes
// on (request filled; request.inputs is then the caller's to free), false
// when it ended here after printing the usage text or an error.
bool gather_run_request(int argc, char **argv, const console &io, run_request &request);
