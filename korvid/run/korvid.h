// The process-wide values of one korvid run, and the database file
// operations under the names the program has always given them. Each
// operation is a thin wrapper over the merge and the writer on the standard
// console; the run itself calls those with the console it is given.
#pragma once

#include "db_format.h"
#include "list.h"

// The constants line written first to the merged file, without its line feed.
extern char haystack_const_line[CONST_LINE_SIZE];
// Standing choice for differing duplicates: 0 none yet, 1 latest date,
// 2 earliest date, 3 always ask. Kept for the whole run.
extern int dup_set;

// Reads every entry of the database file at path into list, resolving
// duplicates on the console. 0; -1 when the file cannot be read to its end
// (the list is untouched); -2 when memory ran out (the list then holds only
// part of the file). See merge_file.h.
int kv_crypt_binary_to_list(const char *path, list_header *list);

// Replaces the file at path with haystack_const_line and the entries of
// list. 0, or -1 with the old file as it was. See db_writer.h.
int kv_crypt_list_to_binary(const char *path, list_header *list);
