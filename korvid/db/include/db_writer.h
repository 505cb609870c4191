// The database writer: the constants line and the entries of a list, each an
// encoded stored line, saved through a whole-file replacement.
#pragma once

#include <cstddef>
#include <cstdio>

#include "file_load.h"
#include "file_replace.h"
#include "list.h"

enum write_status : int {
  WRITE_DONE = 0,
  WRITE_FAILED = -1,          // a step of the save failed; the reason tells which and why
  WRITE_TARGET_CHANGED = -2,  // the target is no longer the expected file
};

// Replaces target, whose links are already resolved, with const_line (when
// not empty) and the entries of list (nature 100; null is taken as empty),
// only while it is still the file that expected describes (or still
// absent). After a failure the old file is as it was and no new file is
// left behind. It says nothing itself: after WRITE_FAILED, reason
// (REPLACE_ERROR_SIZE bytes) says which step failed and why; after
// WRITE_DONE, warning (as large) says what of the old file's permissions and
// attributes the new one could not be given, and is empty when all was kept.
write_status write_database_over(const char *target, const file_identity &expected,
                                 const char *const_line, list_header *list, char *reason,
                                 char *warning);

// Large writes: a merged file of tens of megabytes was written and synced
// measurably faster in writes of 256 KiB than of 64 KiB, while a buffer of
// megabytes no longer stays in the cache that encoding fills it from.
constexpr size_t DATABASE_WRITE_SIZE = size_t{256} * 1024;

// A database file written a line at a time, in large writes: begun with its
// constants line (none when empty), then each entry in order, then
// finished. It goes into a replacement already begun, which finishing
// commits, or into bytes kept in memory. After a false or WRITE_FAILED,
// error says why and the replacement is abandoned (the old file as it was).
struct database_writer {
  file_replacement *file;  // where the lines go; null: into kept
  cmn_bytes *kept;
  unsigned char bytes[DATABASE_WRITE_SIZE];
  size_t used;
  char error[REPLACE_ERROR_SIZE];
};

bool begin_database(database_writer *writer, file_replacement *file, const char *const_line);
bool begin_database_bytes(database_writer *writer, cmn_bytes *bytes, const char *const_line);
// One entry: key and value of at most TEXT_MAX characters each.
bool write_database_entry(database_writer *writer, const char *key, const char *value);
write_status finish_database(database_writer *writer);

// Writes const_line and the entries of list into a replacement already
// begun, and commits it. After WRITE_FAILED, file->error says why, the
// replacement is abandoned and the old file is as it was.
write_status write_database_into(file_replacement *file, const char *const_line, list_header *list);

// The bytes that write_database_over writes for const_line and list, into bytes
// (replaced). false when a line cannot be stored or memory runs out.
bool database_bytes(const char *const_line, list_header *list, cmn_bytes &bytes);
