// Process-wide values of one korvid run and the database file operations the
// driver calls. Database functions give 0 on success and -1 on failure.
#pragma once

#include <cstddef>

#include "list.h"

constexpr int CONST_LINE_SIZE = 256;  // haystack_const_line, terminator included

// The constants line written first to the merged file, without its line feed.
extern char haystack_const_line[CONST_LINE_SIZE];
// Standing choice for differing duplicates: 0 none yet, 1 latest date,
// 2 earliest date, 3 always ask. Kept for the whole run.
extern int dup_set;

// Reads every entry of the database file at path into list, resolving
// duplicates on the console. -1 when the file cannot be opened or read to its
// end; -2 when memory ran out (the list then holds only part of the file).
int kv_crypt_binary_to_list(const char *path, list_header *list);

// Replaces the file at path with haystack_const_line and the entries of list.
// The old file stays as it was unless the new one was saved in full; -1 then.
int kv_crypt_list_to_binary(const char *path, list_header *list);

// Copies what follows the first comma of the file's first stored line into
// constants (CONST_LINE_SIZE bytes) when that line is a constants line; else -1.
int kv_crypt_binary_get_const(const char *path, char *constants);

// Whether the bytes of a database file may be merged and then replaced by
// the merge without losing anything they hold.
enum database_check : int {
  DATABASE_SOUND = 0,       // empty, or stored lines that are all constants or entries
  DATABASE_MALFORMED = -2,  // the bytes do not begin with a well-formed stored line
  DATABASE_DAMAGED = -3,    // a line that reads as no entry, one too long to keep, or
                            // bytes after the last terminator
};
database_check check_database_bytes(const unsigned char *bytes, size_t size);

// The constants text of the first stored line of bytes, as
// kv_crypt_binary_get_const gives it from a file.
int read_constants_bytes(const unsigned char *bytes, size_t size, char *constants);
