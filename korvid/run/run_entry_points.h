// The run's entry points under the names the program has always given
// them: a database file merged into a list, and a list written as the
// output. Each is a thin wrapper over the merge and the save on the standard
// console, the path the run itself takes with the console it is given.
#pragma once

#include "list.h"

// Reads every entry of the database file at path into list, resolving
// duplicates on the console. 0; -1 when the file cannot be read to its end
// (the list is untouched); -2 when memory ran out (the list then holds only
// part of the file). See merge_file.h.
int kv_crypt_binary_to_list(const char *path, list_header *list);

// Replaces the file at path with haystack_const_line and the entries of
// list, through the program's own save: the output taken (locked, found
// replaceable) and replaced only while it is still the file taken. 0, or
// -1 with the old file as it was and the reason said on standard output.
// See save_database in merge_pass.h.
int kv_crypt_list_to_binary(const char *path, list_header *list);
