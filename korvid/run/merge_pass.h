// The merge pass: the output's entries and then every other acceptable input
// into one merged list, written over the output file.
#pragma once

#include "command_line.h"
#include "console.h"
#include "constants_step.h"
#include "db_writer.h"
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

// The one save of the program: const_line and the entries of list written
// over the output taken (locked, and found replaceable), only while it is
// still the file that was taken. It says how it went on io: what of the old
// file's attributes the new one could not keep, or why the output was not
// replaced (as it was, then).
write_status save_database(const char *output_name, const output_file &output,
                           const char *const_line, list_header *list, const console &io);

// "ERROR: could not save the merged file NAME: REASON" on io.
void report_not_saved(const char *output_name, const char *reason, const console &io);

// Says the output is written, and saves constants and merged over it as
// save_database does. true when the output was replaced.
bool save_merged(const char *output_name, const output_file &output,
                 const constants_line &constants, list_header *merged, const console &io);

// Releases the lists of entries; safe on lists never made.
void release_entries(run_entries *entries);
