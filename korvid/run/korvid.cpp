// The process-wide values of one korvid run, and the database file
// operations under their old names.
#include "korvid.h"

#include <cstdio>

#include "db_writer.h"
#include "merge_file.h"

char haystack_const_line[CONST_LINE_SIZE];
int dup_set = 0;

int kv_crypt_binary_to_list(const char *path, list_header *list) {
  file_bytes buffer;
  return merge_database_file(standard_console(), path, buffer, list);
}

int kv_crypt_list_to_binary(const char *path, list_header *list) {
  return write_database(stdout, path, haystack_const_line, list);
}
