// The database reader and writer over a console and bytes in memory, the
// forms that kv_crypt_binary_to_list and kv_crypt_list_to_binary use with
// the standard streams. Tests and the fuzz target call them directly.
#pragma once

#include <cstddef>

#include "console.h"
#include "list.h"

// Adds every entry of the database file held in bytes[0..size) to list
// (nature 100), resolving duplicates on io. name is the file's name for
// messages. An entry whose key or value would exceed 255 characters is
// skipped with a message naming the file. Reads to the end and gives 0.
int read_database_bytes(const console &io, const char *name, const unsigned char *bytes,
                        size_t size, list_header *list);

// Replaces the file at path with const_line (when not empty) and the
// entries of list (nature 100; null is taken as empty), each an encoded
// stored line. 0 when the new file is in place. -1 after a failure: the old
// file is as it was, no new file is left behind, and a message naming the
// file went to io.out.
int write_database(const console &io, const char *path, const char *const_line, list_header *list);
