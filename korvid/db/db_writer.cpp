// The database writer: stored lines gathered in a buffer and handed to a
// whole-file replacement in large writes.
#include "db_writer.h"

#include <cstring>
#include <new>

#include "db_format.h"
#include "file_replace.h"
#include "stored_line.h"

namespace {

// Large writes: a merged file of tens of megabytes was written and synced
// measurably faster in writes of 256 KiB than of 64 KiB, while a buffer of
// megabytes no longer stays in the cache that encoding fills it from. The
// buffer lives on the stack of the save, which runs on the main thread: an
// eighth of the 2 MiB that the Windows build reserves there.
constexpr size_t WRITE_BUFFER_SIZE = size_t{256} * 1024;
static_assert(WRITE_BUFFER_SIZE >= STORED_LINE_MAX, "a stored line must fit the write buffer");

struct write_buffer {
  file_replacement *file;
  unsigned char bytes[WRITE_BUFFER_SIZE];
  size_t used;
  char error[REPLACE_ERROR_SIZE];  // why the content could not be written
};

bool flush(write_buffer *buffer) {
  if (buffer->used == 0) return true;
  const int status = file_replace_write(buffer->file, buffer->bytes, buffer->used);
  buffer->used = 0;
  if (status == 0) return true;
  std::memcpy(buffer->error, buffer->file->error, sizeof buffer->error);
  return false;
}

// A line the writer cannot store: the new file goes, the old one stays.
bool refuse(write_buffer *buffer) {
  file_replace_abandon(buffer->file);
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

// Gives store the plain line of the constants line (when not empty) and of
// every entry of list, in order; stops at the first it refuses.
template <typename line_store>
bool for_each_line(const char *const_line, list_header *list, line_store store) {
  char plain[PLAIN_LINE_MAX];
  if (const_line[0] != '\0' && !store(plain, plain_line(const_line, nullptr, plain))) {
    return false;
  }
  if (list == nullptr) return true;
  const list_node *node = list->head;
  for (int i = 0; i < list->num && node != nullptr; ++i, node = node->next) {
    if (!store(plain, plain_line(node->name, node->type, plain))) return false;
  }
  return true;
}

// Stores a plain line of length characters in the buffer, flushing it
// first when full.
bool append_line(write_buffer *buffer, const char *plain, size_t length) {
  if (length == 0) {
    std::snprintf(buffer->error, sizeof buffer->error, "an entry is longer than %d characters",
                  PLAIN_LINE_MAX - 1);
    return refuse(buffer);
  }
  if (buffer->used + STORED_LINE_MAX > sizeof buffer->bytes && !flush(buffer)) return false;
  // The line is measured already: no NUL, and no scan for its line feed.
  size_t size = 0;
  if (!store_measured_line_into(plain, length, buffer->bytes + buffer->used,
                                sizeof buffer->bytes - buffer->used, &size)) {
    std::snprintf(buffer->error, sizeof buffer->error,
                  "a line of %zu characters is too long to encode", length);
    return refuse(buffer);
  }
  buffer->used += size;
  return true;
}

bool write_content(write_buffer *buffer, const char *const_line, list_header *list) {
  return for_each_line(const_line, list,
                       [buffer](const char *plain, size_t length) {
                         return append_line(buffer, plain, length);
                       }) &&
         flush(buffer);
}

write_status report_failure(FILE *messages, const char *name, const char *why) {
  std::fprintf(messages, "\n ERROR: could not save the merged file %s: %s\n", name, why);
  return WRITE_FAILED;
}

// Writes and commits into a replacement already begun. The old file is
// replaced only once the new one is complete on the disk, so a failure at
// any step leaves the old one as it was.
write_status save(FILE *messages, const char *name, const char *const_line, list_header *list,
                  file_replacement &file) {
  write_buffer buffer;
  buffer.file = &file;
  buffer.used = 0;
  buffer.error[0] = '\0';
  if (!write_content(&buffer, const_line, list))
    return report_failure(messages, name, buffer.error);
  const int committed = file_replace_commit(&file);
  if (committed == REPLACE_TARGET_CHANGED) return WRITE_TARGET_CHANGED;
  if (committed != 0) return report_failure(messages, name, file.error);
  return WRITE_DONE;
}

}  // namespace

write_status write_database(FILE *messages, const char *path, const char *const_line,
                            list_header *list) {
  file_replacement file;
  if (file_replace_begin(path, &file) != 0) return report_failure(messages, path, file.error);
  return save(messages, path, const_line, list, file);
}

write_status write_database_over(FILE *messages, const char *name, const char *target,
                                 const file_identity &expected, const char *const_line,
                                 list_header *list, char *warning) {
  file_replacement file;
  warning[0] = '\0';
  if (file_replace_begin_at(target, &expected, &file) != 0) {
    return report_failure(messages, name, file.error);
  }
  const write_status status = save(messages, name, const_line, list, file);
  if (status == WRITE_DONE) std::memcpy(warning, file.warning, sizeof file.warning);
  return status;
}

bool database_bytes(const char *const_line, list_header *list, std::vector<unsigned char> &bytes) {
  bytes.clear();
  try {
    return for_each_line(const_line, list, [&bytes](const char *plain, size_t length) {
      unsigned char stored[STORED_LINE_MAX];
      size_t size = 0;
      if (length == 0 || !store_measured_line_into(plain, length, stored, sizeof stored, &size)) {
        return false;
      }
      bytes.insert(bytes.end(), stored, stored + size);
      return true;
    });
  } catch (const std::bad_alloc &) {
    return false;
  }
}
