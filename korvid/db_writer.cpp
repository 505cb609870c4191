// The database writer: the constants line and the merged entries, each an
// encoded stored line, saved through a whole-file replacement.
#include <cstdio>
#include <cstring>

#include "db_format.h"
#include "db_io.h"
#include "file_replace.h"
#include "korvid.h"
#include "line_codec.h"

namespace {

// Stored lines are gathered here and handed to the file in large writes.
constexpr size_t WRITE_BUFFER_SIZE = size_t{64} * 1024;
constexpr size_t STORED_LINE_MAX = ENCODED_LINE_MAX + TERMINATOR_SIZE;
static_assert(WRITE_BUFFER_SIZE >= STORED_LINE_MAX, "a stored line must fit the write buffer");

struct write_buffer {
  file_replacement *file;
  unsigned char bytes[WRITE_BUFFER_SIZE];
  size_t used;
};

int flush(write_buffer *buffer) {
  if (buffer->used == 0) return 0;
  const int status = file_replace_write(buffer->file, buffer->bytes, buffer->used);
  buffer->used = 0;
  return status;
}

// Encodes plain (a text ending in its line feed) and appends it with its
// terminator.
int append_stored_line(write_buffer *buffer, const char *plain) {
  unsigned char encoded[ENCODED_LINE_MAX + 1];
  int length = 0;
  if (line_to_binary(plain, encoded, sizeof encoded, &length) != 0) {
    std::snprintf(buffer->file->error, sizeof buffer->file->error,
                  "a line of %zu characters is too long to encode", std::strlen(plain));
    file_replace_abandon(buffer->file);
    return -1;
  }
  const size_t size = static_cast<size_t>(length);
  if (buffer->used + size + TERMINATOR_SIZE > sizeof buffer->bytes && flush(buffer) != 0) {
    return -1;
  }
  std::memcpy(buffer->bytes + buffer->used, encoded, size);
  std::memcpy(buffer->bytes + buffer->used + size, TERMINATOR, TERMINATOR_SIZE);
  buffer->used += size + TERMINATOR_SIZE;
  return 0;
}

// The plain line of text plus a line feed. The list keeps keys and values
// of at most TEXT_MAX characters, so a line always fits PLAIN_LINE_MAX; a
// line that would not is refused rather than cut.
int append_text(write_buffer *buffer, const char *first, const char *second) {
  char plain[PLAIN_LINE_MAX + 1];
  const int length = second == nullptr
                         ? std::snprintf(plain, sizeof plain, "%s\n", first)
                         : std::snprintf(plain, sizeof plain, "%s,%s\n", first, second);
  if (length < 0 || static_cast<size_t>(length) >= sizeof plain) {
    std::snprintf(buffer->file->error, sizeof buffer->file->error,
                  "an entry is longer than %d characters", PLAIN_LINE_MAX - 1);
    file_replace_abandon(buffer->file);
    return -1;
  }
  return append_stored_line(buffer, plain);
}

int write_content(write_buffer *buffer, const char *const_line, list_header *list) {
  if (const_line[0] != '\0' && append_text(buffer, const_line, nullptr) != 0) return -1;
  if (list != nullptr) {
    const list_node *node = list->head;
    for (int i = 0; i < list->num && node != nullptr; ++i, node = node->next) {
      if (append_text(buffer, node->name, node->type) != 0) return -1;
    }
  }
  return flush(buffer);
}

int report_failure(const console &io, const char *path, const file_replacement &file) {
  std::fprintf(io.out, "\n ERROR: could not save the merged file %s: %s\n", path, file.error);
  return -1;
}

// Writes and commits; the fresh file is already made.
int save(const console &io, const char *path, const char *const_line, list_header *list,
         file_replacement &file) {
  write_buffer buffer;
  buffer.file = &file;
  buffer.used = 0;
  // The old file is replaced only once the new one is complete on the disk,
  // so a failure at any step leaves the old one as it was.
  if (write_content(&buffer, const_line, list) != 0) return report_failure(io, path, file);
  const int committed = file_replace_commit(&file);
  if (committed == REPLACE_TARGET_CHANGED) return WRITE_TARGET_CHANGED;
  if (committed != 0) return report_failure(io, path, file);
  return 0;
}

}  // namespace

int write_database(const console &io, const char *path, const char *const_line, list_header *list) {
  file_replacement file;
  if (file_replace_begin(path, &file) != 0) return report_failure(io, path, file);
  return save(io, path, const_line, list, file);
}

int write_database_over(const console &io, const char *name, const char *target,
                        const file_identity &expected, const char *const_line, list_header *list) {
  file_replacement file;
  if (file_replace_begin_at(target, &expected, &file) != 0) return report_failure(io, name, file);
  return save(io, name, const_line, list, file);
}

int kv_crypt_list_to_binary(const char *path, list_header *list) {
  return write_database(standard_console(), path, haystack_const_line, list);
}
