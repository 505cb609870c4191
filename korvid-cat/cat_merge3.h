// korvid-cat --merge3: a three-way merge of database files by key, as
// git's merge driver calls it.
#pragma once

#include <cstdio>

// Exit statuses of --merge3, as git's merge drivers give them.
constexpr int MERGE3_CLEAN = 0;
constexpr int MERGE3_CONFLICTS = 1;  // the result is written, OURS' versions kept
constexpr int MERGE3_TROUBLE = 2;    // nothing is written; also bad usage

// How --merge3 settles a key both sides changed differently.
enum merge_preference : int {
  PREFER_NONE,      // OURS' version, and the conflict is left: listed, status 1
  PREFER_LATEST,    // the entry with the latest date, as korvid's standing choice 1
  PREFER_EARLIEST,  // the entry with the earliest date, as korvid's standing choice 2
  PREFER_OURS,
  PREFER_THEIRS,
};

// How --merge3 goes about it.
struct merge3_options {
  merge_preference preference;
  bool ask;          // each conflict asked about on the console
  bool verbose;      // what preference settled listed on err
  const char *name;  // the file's name in messages (git's %P); the output's when null
};

// Merges the database files OURS and THEIRS by key, knowing BASE, their
// common ancestor, and replaces output (OURS when null) with the result
// safely: OURS' entries in OURS' order, then those THEIRS added in its
// order. A key and the constants line alike: equal on both sides, that; as
// BASE on one side, the other side's version, a deletion included; added on
// one side only, added; otherwise a conflict, asked about on the console
// (options.ask), settled by the preference (counted on err, and listed with
// options.verbose), or left: OURS' version kept, each listed on err and
// counted in a last line. MERGE3_CLEAN, MERGE3_CONFLICTS, or MERGE3_TROUBLE
// (a file missing, unreadable, not sound, or repeating a key within
// itself; an output refused; with ask, no answer; named on err, nothing
// written).
int cat_merge3(const char *base_path, const char *ours_path, const char *theirs_path,
               const char *output, const merge3_options &options, FILE *err);
