// korvid-cat: shows, makes and checks database files with korvid's own codec.
#pragma once

#include <cstdio>

// Exit statuses.
constexpr int CAT_DONE = 0;
constexpr int CAT_FILE_FAILED = 1;
constexpr int CAT_BAD_USAGE = 2;

// Writes every stored line of the file at path, decoded as korvid's reader
// sees it, one per line, to out. Errors go to err, naming the file.
int cat_print_file(const char *path, FILE *out, FILE *err);

// Packs the text lines read from in (named source in messages) into the
// database file at output, replacing it safely. Unless lossy, a line that
// would not come back as written is refused with its line number and reason
// on err, and nothing is written.
int cat_pack(FILE *in, const char *source, const char *output, bool lossy, FILE *err);

// Says on out whether the file at path is a sound database file, and if not
// where and what is wrong.
int cat_check_file(const char *path, FILE *out, FILE *err);
