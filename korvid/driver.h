// The merge driver: the command line, the constants step and the merge pass
// of one run, over a console so that tests can drive them.
#pragma once

#include "console.h"
#include "list.h"
#include "output_file.h"

constexpr int NAME_SIZE = 300;  // buffers of file names from the command line

// Exit statuses of a run.
constexpr int EXIT_DONE = 0;       // merged, or refused at the command line
constexpr int EXIT_NOT_SAVED = 1;  // the output file was refused, or not replaced

// What the command line asks for. The input list (nature 100) holds the
// output name first; the caller owns it.
struct run_request {
  char output_name[NAME_SIZE];
  int zoom_flag;
  list_header *inputs;
};

// Prints the usage text.
void usage(const console &io);

// Checks the command line and gathers the input list. 1 when the run goes
// on (request filled, request.inputs owned by the caller), 0 when it ended
// here after printing the usage text or an error.
int gather_run_request(int argc, char **argv, const console &io, run_request &request);

// Fills haystack_const_line from the constants of the output file, whose
// bytes (as read at the start of the run) are given, zoomed when zoom_flag
// is 1 (the zoom value is asked for on io).
void settle_constants(const unsigned char *output_bytes, size_t size, int zoom_flag,
                      const console &io);

// Reads the output's entries (from output, read at the start of the run)
// and then every other acceptable input into a merged list, and writes it
// over the output file. EXIT_DONE, or EXIT_NOT_SAVED when memory ran out,
// the writer failed, or the output was changed by another program meanwhile.
int merge_inputs(const run_request &request, const output_file &output, const console &io);

// The whole run, from the command line to the rewritten output file.
int korvid_main(int argc, char **argv, const console &io);
