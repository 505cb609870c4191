// The merge pass: the output's entries and then every other acceptable input
// into one merged list, written over the output file.
#pragma once

#include "command_line.h"
#include "console.h"
#include "constants_step.h"
#include "list.h"
#include "output_file.h"
#include "run_account.h"

// The entries of a run: the merged list that the save writes, and the keys
// the output itself holds more than once, gathered with its entries and
// settled once the run may ask.
struct run_entries {
  list_header *merged;
  list_header *output_repeats;
};

// Takes the output named output_name for the run: locked, read whole once,
// and judged as its entries are gathered into *entries (the output's own
// entries come first in the merge). true when taken; otherwise the refusal,
// or that memory ran out, is said on io.
bool take_output_entries(const char *output_name, output_file *output, run_entries *entries,
                         const console &io);

// Settles the output's repeated keys and then merges every other input of
// request into entries->merged, each input merged and what was met counted
// in *account. false, with the reason said on io, when memory ran out: the
// merge is not whole.
bool merge_inputs(const run_request &request, const output_file &output, run_entries *entries,
                  run_account *account, const console &io);

// Writes constants and merged over the output. true when the output was
// replaced; false, with the output as it was and the reason said on io,
// when the save failed or another program changed the output meanwhile.
bool save_merged(const char *output_name, const output_file &output,
                 const constants_line &constants, list_header *merged, const console &io);

// Releases the lists of entries; safe on lists never made.
void release_entries(run_entries *entries);
