// The files korvid-cat reads and writes, its exit statuses, and how its
// messages name a file: a name, or "-" for standard input and output.
#pragma once

#include <cstdio>

#include "console.h"
#include "db_writer.h"
#include "file_load.h"
#include "file_replace.h"
#include "output_file.h"

// Exit statuses.
constexpr int CAT_DONE = 0;
constexpr int CAT_FILE_FAILED = 1;
constexpr int CAT_BAD_USAGE = 2;
constexpr int CAT_OUTPUT_FAILED = 2;  // standard output could not be written, as cat and diff say

// The name that stands for standard input (and, after -o, for standard
// output) wherever a file is named.
constexpr char STANDARD_STREAM[] = "-";

// How messages name path, as the console shows a name (control characters
// visible): "standard input" for "-".
shown_text cat_name(const char *path);

// Reads the file at path, or standard input for "-", whole into bytes.
// false, with the reason on err naming the file (unless err is null), when
// it cannot be read; errno then says why.
bool cat_load(const char *path, file_bytes &bytes, FILE *err);

// What korvid-cat writes goes to a file replaced as korvid replaces its
// output, through the same path: claimed before any work (resolved, locked
// against korvid and other korvid-cats, the same refusals, the same probe
// that the rename can succeed), written to a new file beside it, synced and
// renamed over it, its permissions and attributes kept. Or it goes to
// standard output ("-"). 256 KiB and more: keep it off the stack.
struct cat_output {
  const char *path;
  bool standard;
  output_file file;  // the claimed output
  file_replacement replacement;
  cmn_bytes bytes;  // what goes to standard output
  database_writer writer;
};

// Claims the output at path (or standard output for "-"). false, said on
// err, when it is refused; nothing is held then. Otherwise
// cat_release_output must follow.
bool cat_claim_output(cat_output *out, const char *path, FILE *err);
void cat_release_output(cat_output *out);

// Writes content whole to the claimed output. CAT_DONE, CAT_FILE_FAILED
// (said on err naming the file; it is as it was), or CAT_OUTPUT_FAILED when
// standard output could not take it.
int cat_save(cat_output *out, const cmn_bytes &content, FILE *err);

// A database file written a line at a time, as korvid's writer encodes it,
// into the claimed output: begun with its constants line (none when empty),
// then its entries in order, then finished. A false or a status other than
// CAT_DONE is said on err naming the file, which is then as it was.
bool cat_begin_database(cat_output *out, const char *const_line, FILE *err);
bool cat_write_entry(cat_output *out, const char *key, const char *value, FILE *err);
int cat_finish_database(cat_output *out, FILE *err);

// How messages name an output: "standard output" for "-".
shown_text cat_name_out(const char *path);
