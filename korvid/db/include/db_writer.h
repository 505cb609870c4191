// The database writer: the constants line and the entries of a list, each an
// encoded stored line, saved through a whole-file replacement.
#pragma once

#include <cstdio>
#include <vector>

#include "file_load.h"
#include "list.h"

enum write_status : int {
  WRITE_DONE = 0,
  WRITE_FAILED = -1,          // a step of the save failed; a message went to messages
  WRITE_TARGET_CHANGED = -2,  // the target is no longer the expected file; no message
};

// Replaces the file at path (its links followed) with const_line (when not
// empty) and the entries of list (nature 100; null is taken as empty).
// After a failure the old file is as it was, no new file is left behind, and
// a message naming the file went to messages.
write_status write_database(FILE *messages, const char *path, const char *const_line,
                            list_header *list);

// write_database for a target whose links are already resolved: target is
// replaced only while it is still the file that expected describes (or still
// absent). name is the file's name for messages. After WRITE_DONE, warning
// (REPLACE_ERROR_SIZE bytes) says what of the old file's permissions and
// attributes the new one could not be given; it is empty when all was kept.
write_status write_database_over(FILE *messages, const char *name, const char *target,
                                 const file_identity &expected, const char *const_line,
                                 list_header *list, char *warning);

// The bytes that write_database writes for const_line and list, into bytes
// (replaced). false when a line cannot be stored or memory runs out.
bool database_bytes(const char *const_line, list_header *list, std::vector<unsigned char> &bytes);
