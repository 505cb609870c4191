// The run's entry points under the names the program has always given
// them: a database file merged into a list, and a list written as the
// output. Each is a thin wrapper over the merge and the save on the standard
// console, the path the run itself takes with the console it is given.
#pragma once

#include "db_writer.h"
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

// Replaces the file at path with const_line (when not empty) and the
// entries of list (nature 100; null is taken as empty) as the program saves,
// but saying nothing: the output taken first (its links resolved, locked,
// found replaceable) and replaced only while it is still the file taken.
// After WRITE_FAILED the old file is as it was, no new file is left behind,
// and reason (REPLACE_ERROR_SIZE bytes) says why: the file could not be
// taken, or which step of the save failed. WRITE_TARGET_CHANGED when
// another program changed the file meanwhile (it is then as that program
// left it). After WRITE_DONE, warning (as large) says what of the old
// file's permissions and attributes the new one could not be given, and is
// empty when all was kept.
write_status write_database(const char *path, const char *const_line, list_header *list,
                            char *reason, char *warning);
