// The process-wide values of one korvid run, and the database file
// operations under the names the program has always given them. Each
// operation is a thin wrapper over the database modules on the standard
// console; the run itself calls those modules with the console it is given.
#pragma once

#include "list.h"

constexpr int CONST_LINE_SIZE = 256;  // haystack_const_line, terminator included

// The constants line written first to the merged file, without its line feed.
extern char haystack_const_line[CONST_LINE_SIZE];
// Standing choice for differing duplicates: 0 none yet, 1 latest date,
// 2 earliest date, 3 always ask. Kept for the whole run.
extern int dup_set;

// Reads every entry of the database file at path into list, resolving
// duplicates on the console. 0; -1 when the file cannot be read to its end
// (the list is untouched); -2 when memory ran out (the list then holds only
// part of the file). See db_merge.h.
int kv_crypt_binary_to_list(const char *path, list_header *list);

// Replaces the file at path with haystack_const_line and the entries of
// list. 0, or -1 with the old file as it was. See db_writer.h.
int kv_crypt_list_to_binary(const char *path, list_header *list);

// Copies what follows the first comma of the file's first stored line into
// constants (CONST_LINE_SIZE bytes) when that line is a constants line; else
// -1. See const_reader.h.
int kv_crypt_binary_get_const(const char *path, char *constants);
