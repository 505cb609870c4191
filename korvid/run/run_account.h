// The account a run gives once its merged file is saved, one line on
// standard error: how many entries the output holds and held, what each
// input read added, and how the duplicates met were settled. A run that
// read no input says so instead, and a run whose output is new says so
// before anything is asked, so that a mistyped name shows at once.
#pragma once

#include "command_line.h"
#include "console.h"
#include "merge_tally.h"

// The inputs the account names, in reading order; the others are summed
// up as "and N more inputs +M", so that the line stays one line whatever
// the list file holds.
constexpr int ACCOUNT_INPUTS_NAMED = 5;

struct input_added {
  char name[NAME_SIZE];
  long added;
};

struct run_account {
  bool output_new;                          // the output did not exist: the save makes it
  long held_before;                         // the entries (keys) the output held
  long inputs_read;                         // inputs whose entries were merged
  input_added named[ACCOUNT_INPUTS_NAMED];  // the first ACCOUNT_INPUTS_NAMED of them
  long added_by_others;                     // by the inputs read after those
  merge_tally tally;                        // every entry met after the output's own first ones
};

// "korvid: NAME does not exist; it will be made new" on io.err.
void report_new_output(const console &io, const char *output_name);

// An input whose entries were merged, with what merging it met.
void account_input(run_account *account, const char *name, const merge_tally &tally);

// What settling the output's own repeated keys met.
void account_output_repeats(run_account *account, const merge_tally &tally);

// The account on io.err, the output now holding entries_after entries:
// "korvid: NAME: 1,204 entries (was 1,150): north.bin +30, south.bin +24;
// 41 duplicates: 17 identical, 12 kept, 12 replaced; 9 asked, 3 by standing
// choice 1 (latest date)", or "korvid: no input was read; NAME keeps its
// own 1,150 entries" when no input was.
void report_account(const console &io, const char *output_name, const run_account &account,
                    long entries_after);

// count with a comma between each group of three digits (1,204), the same
// whatever the locale: into text (at least 32 bytes), which it returns.
const char *count_text(long count, char *text);
