// The database writer: stored lines gathered in a buffer and handed to a
// whole-file replacement in large writes.
#include "db_writer.h"

#include <cstring>
#include <new>

#include "db_format.h"
#include "stored_line.h"

static_assert(DATABASE_WRITE_SIZE >= STORED_LINE_MAX, "a stored line must fit the write buffer");

namespace {

// Hands what the buffer holds on: to the new file, or to the bytes kept.
bool flush(database_writer *writer) {
  if (writer->used == 0) return true;
  const size_t used = writer->used;
  writer->used = 0;
  if (writer->file == nullptr) {
    try {
      writer->kept->insert(writer->kept->end(), writer->bytes, writer->bytes + used);
    } catch (const std::bad_alloc &) {
      std::snprintf(writer->error, sizeof writer->error, "out of memory");
      return false;
    }
    return true;
  }
  if (file_replace_write(writer->file, writer->bytes, used) == 0) return true;
  std::memcpy(writer->error, writer->file->error, sizeof writer->error);
  return false;
}

// A line the writer cannot store: the new file goes, the old one stays.
bool refuse(database_writer *writer) {
  if (writer->file != nullptr) file_replace_abandon(writer->file);
  return false;
}

// Copies text into plain at *used, where room for it is known. Plain
// copies, not the printf family: a merge writes a line per entry.
void append_text(char *plain, size_t *used, const char *text, size_t length) {
  std::memcpy(plain + *used, text, length);
  *used += length;
}

// The plain line of first (and ",second" when given) plus a line feed, in
// plain (PLAIN_LINE_MAX bytes, not terminated); its length. The list keeps
// keys and values of at most TEXT_MAX characters, so a line always fits; a
// line that would not is 0, to be refused rather than cut.
size_t plain_line(const char *first, const char *second, char *plain) {
  const size_t first_length = std::strlen(first);
  const size_t second_length = second == nullptr ? 0 : std::strlen(second);
  const size_t length = first_length + (second == nullptr ? 0 : 1 + second_length) + 1;
  if (length > static_cast<size_t>(PLAIN_LINE_MAX)) return 0;
  size_t used = 0;
  append_text(plain, &used, first, first_length);
  if (second != nullptr) {
    append_text(plain, &used, ",", 1);
    append_text(plain, &used, second, second_length);
  }
  append_text(plain, &used, "\n", 1);
  return length;
}

// Stores the plain line of first (and ",second"), flushing the buffer first
// when full.
bool store(database_writer *writer, const char *first, const char *second) {
  char plain[PLAIN_LINE_MAX];
  const size_t length = plain_line(first, second, plain);
  if (length == 0) {
    std::snprintf(writer->error, sizeof writer->error, "an entry is longer than %d characters",
                  PLAIN_LINE_MAX - 1);
    return refuse(writer);
  }
  if (writer->used + STORED_LINE_MAX > sizeof writer->bytes && !flush(writer)) return false;
  // The line is measured already: no NUL, and no scan for its line feed.
  size_t size = 0;
  if (!store_measured_line_into(plain, length, writer->bytes + writer->used,
                                sizeof writer->bytes - writer->used, &size)) {
    std::snprintf(writer->error, sizeof writer->error,
                  "a line of %zu characters is too long to encode", length);
    return refuse(writer);
  }
  writer->used += size;
  return true;
}

bool begin(database_writer *writer, const char *const_line) {
  writer->used = 0;
  writer->error[0] = '\0';
  return const_line[0] == '\0' || store(writer, const_line, nullptr);
}

// Every entry of list (nature 100; null is taken as empty), in chain order.
bool write_list(database_writer *writer, const list_header *list) {
  for (const list_node *node = list_first(list); node != nullptr; node = list_next(node)) {
    if (!write_database_entry(writer, list_name_text(node), list_type_text(node))) return false;
  }
  return true;
}

}  // namespace

bool begin_database(database_writer *writer, file_replacement *file, const char *const_line) {
  writer->file = file;
  writer->kept = nullptr;
  return begin(writer, const_line);
}

bool begin_database_bytes(database_writer *writer, cmn_bytes *bytes, const char *const_line) {
  writer->file = nullptr;
  writer->kept = bytes;
  bytes->clear();
  return begin(writer, const_line);
}

bool write_database_entry(database_writer *writer, const char *key, const char *value) {
  return store(writer, key, value);
}

// The old file is replaced only once the new one is complete on the disk,
// so a failure at any step leaves the old one as it was.
write_status finish_database(database_writer *writer) {
  if (!flush(writer)) return WRITE_FAILED;
  if (writer->file == nullptr) return WRITE_DONE;
  const int committed = file_replace_commit(writer->file);
  if (committed == REPLACE_TARGET_CHANGED) return WRITE_TARGET_CHANGED;
  if (committed == 0) return WRITE_DONE;
  std::memcpy(writer->error, writer->file->error, sizeof writer->error);
  return WRITE_FAILED;
}

write_status write_database_into(file_replacement *file, const char *const_line,
                                 list_header *list) {
  // Its buffer is on the stack of the save, which runs on the main thread:
  // an eighth of the 2 MiB that the Windows build reserves there.
  database_writer writer;
  if (!begin_database(&writer, file, const_line) || !write_list(&writer, list)) {
    std::memcpy(file->error, writer.error, sizeof file->error);
    return WRITE_FAILED;
  }
  const write_status status = finish_database(&writer);
  if (status == WRITE_FAILED) std::memcpy(file->error, writer.error, sizeof file->error);
  return status;
}

write_status write_database_over(const char *target, const file_identity &expected,
                                 const char *const_line, list_header *list, char *reason,
                                 char *warning) {
  file_replacement file;
  reason[0] = '\0';
  warning[0] = '\0';
  write_status status = WRITE_FAILED;
  if (file_replace_begin_at(target, &expected, &file) == 0) {
    status = write_database_into(&file, const_line, list);
  }
  if (status == WRITE_FAILED) std::memcpy(reason, file.error, sizeof file.error);
  if (status == WRITE_DONE) std::memcpy(warning, file.warning, sizeof file.warning);
  return status;
}

bool database_bytes(const char *const_line, list_header *list, cmn_bytes &bytes) {
  database_writer writer;
  return begin_database_bytes(&writer, &bytes, const_line) && write_list(&writer, list) &&
         finish_database(&writer) == WRITE_DONE;
}
