// The database reader and writer over a console and bytes in memory, the
// forms that kv_crypt_binary_to_list and kv_crypt_list_to_binary use with
// the standard streams. Tests and the fuzz target call them directly.
#pragma once

#include <cstddef>

#include "console.h"
#include "file_load.h"
#include "list.h"

constexpr int READ_OUT_OF_MEMORY = -2;

// Adds every entry of the database file held in bytes[0..size) to list
// (nature 100), resolving duplicates on io. name is the file's name for
// messages. An entry whose key or value would exceed 255 characters is
// skipped with a message naming the file. Reads to the end and gives 0, or
// READ_OUT_OF_MEMORY as soon as the list cannot take an entry (the list
// then holds what came before; the merge is not whole).
int read_database_bytes(const console &io, const char *name, const unsigned char *bytes,
                        size_t size, list_header *list);

// Replaces the file at path with const_line (when not empty) and the
// entries of list (nature 100; null is taken as empty), each an encoded
// stored line. 0 when the new file is in place. -1 after a failure: the old
// file is as it was, no new file is left behind, and a message naming the
// file went to io.out.
int write_database(const console &io, const char *path, const char *const_line, list_header *list);

constexpr int WRITE_TARGET_CHANGED = -2;

// write_database for a target whose links are already resolved: target is
// replaced only while it is still the file that expected describes (or still
// absent); else WRITE_TARGET_CHANGED, with the target untouched and no
// message. name is the file's name for messages.
int write_database_over(const console &io, const char *name, const char *target,
                        const file_identity &expected, const char *const_line, list_header *list);
