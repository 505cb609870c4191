// korvid-cat --diff: two database files compared entry by entry, by key.
#pragma once

#include <cstdio>

struct record_writer;

// Exit statuses of --diff, as diff and cmp give them.
constexpr int DIFF_SAME = 0;
constexpr int DIFF_DIFFERENT = 1;
constexpr int DIFF_TROUBLE = 2;  // also bad usage

// What --diff prints.
enum diff_form : int {
  DIFF_LINES,        // a line per key that differs
  DIFF_SUMMARY,      // one line of counts
  DIFF_SAY_WHETHER,  // "Files OLD and NEW differ" when they do, else nothing
  DIFF_AS_RECORDS,   // a diff record per key that differs (with all, per key)
};

// Compares the database files at old_path and new_path by key, as a merge of
// the second into the first meets them, and writes to out "- key,value" for
// a key only in the old file, "+ key,value" for one only in the new, both for
// a value that differs (old first), and nothing for an identical entry: the
// constants lines first, then the old file's keys in its order, then the new
// file's other keys in theirs. As DIFF_SUMMARY, only the line "R only in
// OLD, A only in NEW, C changed, I identical". A key repeated within a file is compared
// by its first entry, and noted once on err. DIFF_SAME, DIFF_DIFFERENT, or
// DIFF_TROUBLE (nothing on out) when a file cannot be read or is not a
// database file the merge would take whole, named on err. As DIFF_AS_RECORDS,
// the same keys in the same order go to records instead, with the change
// (only_in_old, only_in_new, changed; identical too with all) and the old
// and new values without their padding.
int cat_diff_files(const char *old_path, const char *new_path, diff_form form, FILE *out, FILE *err,
                   record_writer *records = nullptr, bool all = false);
