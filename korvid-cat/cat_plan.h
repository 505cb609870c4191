// korvid-cat --plan: what a korvid run would do, written as text or records.
#pragma once

#include <cstdio>

struct record_writer;

// What --plan prints.
enum plan_form : int {
  PLAN_LINES,       // each file's entries as the run meets them, its counts, the totals
  PLAN_SUMMARY,     // each file's counts and the totals
  PLAN_QUIET,       // nothing: the status says whether the run would ask
  PLAN_AS_RECORDS,  // a plan record per entry of each file, nothing else
};
constexpr int PLAN_WOULD_ASK = 1;  // with PLAN_QUIET: korvid would ask a question

// What a korvid run would do: argc and argv are its command line, argv[0]
// standing for the program. The files are read as the run reads them, the
// output looked at as the run takes it (no lock, nothing written), and the
// run's own messages, its refusals among them, go to standard error with
// its exit statuses. Each file's entries are printed to out in reading
// order: "+ key,value" for a key it adds, "= key,value" for an identical
// duplicate, "? key: held VALUE; new VALUE; latest keeps VALUE; earliest
// keeps VALUE" for a duplicate korvid asks about (what standing choice 1
// and 2 keep, by the merge's date rule), then the file's counts; last the
// totals. The questions counted are those of standing choice 3 when every
// answer keeps the entry already held. As PLAN_AS_RECORDS, each entry is a
// plan record instead: the file's side (output or input), name and stored
// line, the key, the action (added, identical, asked), the value, the value
// held before it, and what standing choice 1 and 2 hold after it.
int cat_plan(int argc, char **argv, plan_form form, FILE *out, record_writer *records = nullptr);
