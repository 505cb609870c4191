// korvid-cat FILE, --textconv FILE and --check FILE: every stored line as
// korvid's reader sees it, and the one judgement of a file in words.
#pragma once

#include <cstdio>

// Writes every stored line of the file at path that reads as text, decoded
// as korvid's reader sees it, one per line, to out, and says on err where
// each problem is: CAT_FILE_FAILED when there is one, or when the file is
// no database file.
int cat_print_file(const char *path, FILE *out, FILE *err);

// git's textconv: cat_print_file's lines without the spaces that end
// them, with a marker line in place of each stored line that does not read
// as text and of bytes after the last one; for a file that is no database,
// one line with its size and SHA-256. Always CAT_DONE, so that git can show
// every version of any .bin file.
int cat_textconv_file(const char *path, FILE *out);

// Says on out whether the file at path is a sound database file, and if not
// where and what is wrong.
int cat_check_file(const char *path, FILE *out, FILE *err);
