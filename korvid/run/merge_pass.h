// The merge pass: the output's entries and then every other acceptable input
// into one merged list, written over the output file.
#pragma once

#include "command_line.h"
#include "console.h"
#include "output_file.h"

// Merges the output's own entries (from output, taken and read at the start
// of the run) and then every other input of request into a merged list, and
// writes it over the output. true when the output was replaced; false, with
// the output as it was and the reason printed, when memory ran out, the save
// failed, or another program changed the output meanwhile.
bool merge_inputs(const run_request &request, const output_file &output, const console &io);
