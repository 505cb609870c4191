// korvid-cat --format: database files, and what --check, --diff and --plan
// say of them, as records for other tools.
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

#include "cat_records.h"

// The print record of stored line number (1-based) of the file at path,
// whose text decoded is the length characters at text. sound: it reads as
// an entry or a constants line, and nothing of it is lost (the judgement
// finds no problem in it). filled: its stored text fills its last group,
// as korvid writes a line it has read (an all-space group follows the text).
// An entry whose value is three fields gives them as location, date and
// time; any other line its text, and its key where it has one. Texts come
// without the spaces that decoding appends (korvid's --pack --from puts
// them back as korvid writes an entry), but for a constants line, which
// korvid writes either way: it comes as it is stored.
void record_stored_line(record_writer *records, const char *path, size_t number, const char *text,
                        size_t length, bool sound, bool filled);

// The print records of the file at path, and its problems on err as
// cat_print_file says them, with its status.
int cat_export_file(const char *path, record_writer *records, FILE *err);

// The check records of the file at path, one a problem (none for a sound
// file), with cat_check_file's status; a file that cannot be read is said
// on err.
int cat_export_check(const char *path, record_writer *records, FILE *err);

enum record_kind : int;

// Printing (PRINT_RECORDS), --check (CHECK_RECORDS) or --diff of the first
// two files (DIFF_RECORDS, identical keys too with all) as records of
// format on standard output, with the statuses of the text forms.
int cat_records(record_kind kind, record_format format, const std::vector<const char *> &files,
                bool all);

// --plan of korvid's command line as records of format on standard output.
int cat_plan_records(int argc, char **argv, record_format format);
