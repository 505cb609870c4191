// Whole-file reading of database files.
#include "file_load.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "db_test_seams.h"
#include "file_load_platform.h"

namespace {

constexpr size_t LOAD_BLOCK_MIN = size_t{64} * 1024;
constexpr size_t LOAD_BLOCK_MAX = size_t{16} * 1024 * 1024;
#ifdef KORVID_TEST_SEAMS
long long readable_bytes = -1;  // bytes before reads fail (load_fail_reads_after); -1 off

// load_read under the test hook: a read that would pass the readable bytes
// fails as an I/O error would.
long long read_some(intptr_t handle, void *data, size_t size, size_t already_read) {
  if (readable_bytes >= 0) {
    const auto readable = static_cast<size_t>(readable_bytes);
    const size_t left = readable > already_read ? readable - already_read : 0;
    if (left == 0) {
      errno = EIO;
      return -1;
    }
    size = std::min(size, left);
  }
  return load_read(handle, data, size);
}
#else
long long read_some(intptr_t handle, void *data, size_t size, size_t) {
  return load_read(handle, data, size);
}
#endif

bool grow(file_bytes &bytes, size_t size) {
  try {
    bytes.resize(size);
  } catch (const std::bad_alloc &) {
    return false;
  } catch (const std::length_error &) {
    return false;
  }
  return true;
}

file_load_status read_all(intptr_t handle, long long size_hint, file_bytes &bytes) {
  // One byte more than the file system reports, so that a file that keeps
  // its size is read, end included, into one allocation.
  size_t block = LOAD_BLOCK_MIN;
  if (size_hint >= 0 && static_cast<unsigned long long>(size_hint) < SIZE_MAX / 2) {
    block = static_cast<size_t>(size_hint) + 1;
  }
  size_t have = 0;
  for (;;) {
    if (!grow(bytes, have + block)) {
      errno = ENOMEM;
      return FILE_NO_MEMORY;
    }
    // A read may return less than asked for before the end: fill the block.
    size_t filled = 0;
    while (filled < block) {
      const long long got =
          read_some(handle, bytes.data() + have + filled, block - filled, have + filled);
      if (got < 0) return FILE_NOT_READ;
      if (got == 0) {
        bytes.resize(have + filled);
        return FILE_LOADED;
      }
      filled += static_cast<size_t>(got);
    }
    have += filled;
    // The file outgrew its hint: blocks grow with what came, up to
    // LOAD_BLOCK_MAX, so that a large file takes few reads.
    block = std::clamp(have, LOAD_BLOCK_MIN, LOAD_BLOCK_MAX);
  }
}

// read_all, then the handle closed. On failure bytes is empty, and errno
// says why the read failed, not what closing did.
file_load_status read_all_and_close(intptr_t handle, long long size_hint, file_bytes &bytes) {
  const file_load_status status = read_all(handle, size_hint, bytes);
  const int read_error = errno;
  load_close(handle);
  if (status != FILE_LOADED) {
    bytes.clear();
    errno = read_error;
  }
  return status;
}

}  // namespace

bool same_identity(const file_identity &a, const file_identity &b) {
  if (a.exists != b.exists) return false;
  return !a.exists || (a.device == b.device && a.object == b.object && a.size == b.size &&
                       a.modified == b.modified && a.changed == b.changed);
}

file_load_status load_file_identified(const char *path, file_bytes &bytes,
                                      file_identity *identity) {
  // Emptied with its memory kept: a file that fits is read straight into the
  // memory a former file left, untouched before the read, and a buffer that
  // must grow copies none of the former file's bytes.
  bytes.clear();
  intptr_t handle = 0;
  const file_load_status status = load_open(path, &handle, identity);
  if (status != FILE_LOADED) return status;
  return read_all_and_close(handle, identity->size, bytes);
}

file_load_status load_standard_input(file_bytes &bytes) {
  bytes.clear();
  const file_load_status status = read_all(load_standard_input_handle(), -1, bytes);
  if (status != FILE_LOADED) bytes.clear();
  return status;
}

// A pipe is opened as a pipe from the first: opened without waiting and
// closed again, as load_file looks at what it opens, it would let its
// writer go on into a pipe that no one reads.
file_load_status load_file_or_pipe(const char *path, file_bytes &bytes) {
  bytes.clear();
  intptr_t handle = 0;
  if (load_open_pipe(path, &handle) != FILE_LOADED) return load_file(path, bytes);
  return read_all_and_close(handle, -1, bytes);
}

file_load_status load_file(const char *path, file_bytes &bytes) {
  file_identity ignored;
  return load_file_identified(path, bytes, &ignored);
}

file_load_status open_text_lines(const char *path, text_lines *lines) {
  lines->start = 0;
  lines->end = 0;
  lines->ended = false;
  lines->total = 0;
  file_identity identity;
  return load_open(path, &lines->handle, &identity);
}

text_line_status read_text_line(text_lines *lines, char *line, size_t room, size_t *length) {
  size_t used = 0;
  *length = 0;
  for (;;) {
    const unsigned char *from = lines->buffer + lines->start;
    const size_t have = lines->end - lines->start;
    const void *feed = std::memchr(from, '\n', have);
    const size_t taken = feed == nullptr
                             ? have
                             : static_cast<size_t>(static_cast<const unsigned char *>(feed) - from);
    // One byte beyond the room may be the carriage return before a line
    // feed; anything more is too long at once.
    if (used + taken > room + 1) {
      std::memcpy(line + used, from, room + 1 - used);
      line[room + 1] = '\0';
      *length = room + 1;
      return TEXT_LINE_TOO_LONG;
    }
    std::memcpy(line + used, from, taken);
    used += taken;
    lines->start += taken;
    if (feed != nullptr) {
      ++lines->start;
      if (used > 0 && line[used - 1] == '\r') --used;
      break;
    }
    if (lines->ended) {
      if (used == 0) return TEXT_LINES_END;
      break;
    }
    lines->start = lines->end = 0;
    const long long got =
        read_some(lines->handle, lines->buffer, sizeof lines->buffer, lines->total);
    if (got < 0) return TEXT_LINES_FAILED;
    if (got == 0) lines->ended = true;
    lines->end = static_cast<size_t>(got);
    lines->total += lines->end;
  }
  line[used] = '\0';
  if (used > room) {
    *length = used;
    return TEXT_LINE_TOO_LONG;
  }
  *length = used;
  return TEXT_LINE_READ;
}

void close_text_lines(text_lines *lines) {
  load_close(lines->handle);
}

#ifdef KORVID_TEST_SEAMS
void load_fail_reads_after(long long bytes) {
  readable_bytes = bytes;
}
#endif
