// korvid-cat: shows, makes, checks and compares database files with korvid's
// own codec and reader.
#pragma once

#include <cstdio>

#include "file_load.h"

// Exit statuses.
constexpr int CAT_DONE = 0;
constexpr int CAT_FILE_FAILED = 1;
constexpr int CAT_BAD_USAGE = 2;

// Exit statuses of --diff, as diff and cmp give them.
constexpr int DIFF_SAME = 0;
constexpr int DIFF_DIFFERENT = 1;
constexpr int DIFF_TROUBLE = 2;  // also bad usage

// The name that stands for standard input (and, after -o, for standard
// output) wherever a file is named.
constexpr char STANDARD_STREAM[] = "-";

// How messages name path: "standard input" for "-".
const char *cat_name(const char *path);

// Reads the file at path, or standard input for "-", whole into bytes.
// false, with the reason on err naming the file, when it cannot be read.
bool cat_load(const char *path, file_bytes &bytes, FILE *err);

// Writes every stored line of the file at path, decoded as korvid's reader
// sees it, one per line, to out. A file that is not sound is printed as far
// as its first problem, which is then said on err: CAT_FILE_FAILED.
int cat_print_file(const char *path, FILE *out, FILE *err);

// Packs the text lines read from in (named source in messages) into the
// database file at output, replacing it safely, or to standard output when
// output is "-". Unless lossy, a line that
// would not come back as written is refused with its line number and reason
// on err, and nothing is written.
int cat_pack(FILE *in, const char *source, const char *output, bool lossy, FILE *err);

// Says on out whether the file at path is a sound database file, and if not
// where and what is wrong.
int cat_check_file(const char *path, FILE *out, FILE *err);

// Compares the database files at old_path and new_path by key, as a merge of
// the second into the first meets them, and writes to out "- key,value" for
// a key only in the old file, "+ key,value" for one only in the new, both for
// a value that differs (old first), and nothing for an identical entry: the
// constants lines first, then the old file's keys in its order, then the new
// file's other keys in theirs. With summary, only the line "A added, R
// removed, C changed, I identical". A key repeated within a file is compared
// by its first entry, and noted once on err. DIFF_SAME, DIFF_DIFFERENT, or
// DIFF_TROUBLE (nothing on out) when a file cannot be read or is not a
// database file the merge would take whole, named on err.
int cat_diff_files(const char *old_path, const char *new_path, bool summary, FILE *out, FILE *err);
