// Whole-file reading of database files.
#include "file_load.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "db_faults.h"
#include "disk.h"
#include "file_names.h"

namespace {

constexpr size_t LOAD_BLOCK_MIN = size_t{64} * 1024;
constexpr size_t LOAD_BLOCK_MAX = size_t{16} * 1024 * 1024;
// A read that the tests' fault may fail, or cut short, as an I/O error would.
long long read_some(intptr_t handle, void *data, size_t size, size_t already_read) {
  if (load_read_fails(&size, already_read)) return -1;
  return disk_read(handle, data, size);
}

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
  disk_close_read(handle);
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
  const file_load_status status = disk_open_to_read(path, &handle, identity);
  if (status != FILE_LOADED) return status;
  return read_all_and_close(handle, identity->size, bytes);
}

file_load_status load_standard_input(file_bytes &bytes) {
  bytes.clear();
  const file_load_status status = read_all(disk_standard_input(), -1, bytes);
  if (status != FILE_LOADED) bytes.clear();
  return status;
}

// A pipe is opened as a pipe from the first: opened without waiting and
// closed again, as load_file looks at what it opens, it would let its
// writer go on into a pipe that no one reads.
file_load_status load_file_or_pipe(const char *path, file_bytes &bytes) {
  bytes.clear();
  intptr_t handle = 0;
  if (disk_open_pipe(path, &handle) != FILE_LOADED) return load_file(path, bytes);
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
  lines->encoding = TEXT_UNDECIDED;
  lines->raw_kept = 0;
  lines->undecodable = false;
  file_identity identity;
  return disk_open_to_read(path, &lines->handle, &identity);
}

namespace {

constexpr unsigned char UTF8_BOM[] = {0xEF, 0xBB, 0xBF};
constexpr unsigned char UTF16_LE_BOM[] = {0xFF, 0xFE};
constexpr unsigned char UTF16_BE_BOM[] = {0xFE, 0xFF};

template <size_t N>
bool begins_with(const unsigned char *bytes, size_t size, const unsigned char (&mark)[N]) {
  return size >= N && std::memcmp(bytes, mark, N) == 0;
}

// Reads more of the file into raw after what it keeps. -1 on a read error.
long long read_raw(text_lines *lines) {
  const long long got = read_some(lines->handle, lines->raw + lines->raw_kept,
                                  sizeof lines->raw - lines->raw_kept, lines->total);
  if (got < 0) return -1;
  if (got == 0) lines->ended = true;
  lines->raw_kept += static_cast<size_t>(got);
  lines->total += static_cast<size_t>(got);
  return got;
}

unsigned unit_at(const unsigned char *bytes, text_encoding encoding) {
  return encoding == TEXT_UTF16_BE ? (unsigned{bytes[0]} << 8) | bytes[1]
                                   : bytes[0] | (unsigned{bytes[1]} << 8);
}

size_t put_utf8(unsigned code, unsigned char *out) {
  if (code < 0x80) {
    out[0] = static_cast<unsigned char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (code >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | (code >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<unsigned char>(0xF0 | (code >> 18));
  out[1] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
  out[3] = static_cast<unsigned char>(0x80 | (code & 0x3F));
  return 4;
}

// The UTF-16 text in raw as UTF-8 in buffer, as far as it goes: a
// character whose last bytes are not read yet stays in raw for the next
// read, and at the first unit that is no UTF-16 text the rest stays there,
// marked undecodable, so that the lines before it still come out.
void decode_utf16(text_lines *lines) {
  constexpr unsigned HIGH_FIRST = 0xD800;
  constexpr unsigned LOW_FIRST = 0xDC00;
  constexpr unsigned LOW_LAST = 0xDFFF;
  const unsigned char *raw = lines->raw;
  const size_t size = lines->raw_kept;
  size_t at = 0;
  size_t out = 0;
  while (at + 2 <= size) {
    const unsigned unit = unit_at(raw + at, lines->encoding);
    unsigned code = unit;
    size_t used = 2;
    if (unit >= LOW_FIRST && unit <= LOW_LAST) {
      lines->undecodable = true;
      break;
    }
    if (unit >= HIGH_FIRST && unit < LOW_FIRST) {
      if (at + 4 > size) break;  // its pair comes with the next read
      const unsigned low = unit_at(raw + at + 2, lines->encoding);
      if (low < LOW_FIRST || low > LOW_LAST) {
        lines->undecodable = true;
        break;
      }
      code = 0x10000 + ((unit - HIGH_FIRST) << 10) + (low - LOW_FIRST);
      used = 4;
    }
    out += put_utf8(code, lines->buffer + out);
    at += used;
  }
  std::memmove(lines->raw, raw + at, size - at);
  lines->raw_kept = size - at;
  lines->start = 0;
  lines->end = out;
}

// The file's first bytes, until they tell its encoding: a byte order mark
// or the first three bytes (or the whole of a shorter file).
text_line_status decide_encoding(text_lines *lines) {
  while (lines->raw_kept < sizeof UTF8_BOM && !lines->ended) {
    if (read_raw(lines) < 0) return TEXT_LINES_FAILED;
  }
  size_t mark = 0;
  if (begins_with(lines->raw, lines->raw_kept, UTF16_LE_BOM)) {
    lines->encoding = TEXT_UTF16_LE;
    mark = sizeof UTF16_LE_BOM;
  } else if (begins_with(lines->raw, lines->raw_kept, UTF16_BE_BOM)) {
    lines->encoding = TEXT_UTF16_BE;
    mark = sizeof UTF16_BE_BOM;
  } else {
    lines->encoding = TEXT_AS_IS;
    if (begins_with(lines->raw, lines->raw_kept, UTF8_BOM)) mark = sizeof UTF8_BOM;
  }
  lines->raw_kept -= mark;
  std::memmove(lines->raw, lines->raw + mark, lines->raw_kept);
  return TEXT_LINE_READ;
}

// The next bytes of text into buffer, which has been taken whole. An
// empty buffer with ended set is the end.
text_line_status refill(text_lines *lines) {
  lines->start = lines->end = 0;
  if (lines->encoding == TEXT_UNDECIDED) {
    if (const text_line_status decided = decide_encoding(lines); decided != TEXT_LINE_READ) {
      return decided;
    }
  } else if (lines->undecodable) {
    return TEXT_LINE_NOT_UTF16;
  } else if (read_raw(lines) < 0) {
    return TEXT_LINES_FAILED;
  }
  if (lines->encoding == TEXT_AS_IS) {
    std::memcpy(lines->buffer, lines->raw, lines->raw_kept);
    lines->end = lines->raw_kept;
    lines->raw_kept = 0;
    return TEXT_LINE_READ;
  }
  decode_utf16(lines);
  // A character cut off by the end of the file is no text either.
  if (lines->ended && lines->raw_kept > 0) lines->undecodable = true;
  return TEXT_LINE_READ;
}

}  // namespace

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
      if (lines->undecodable) return TEXT_LINE_NOT_UTF16;
      if (used == 0) return TEXT_LINES_END;
      break;
    }
    if (const text_line_status filled = refill(lines); filled != TEXT_LINE_READ) return filled;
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
  disk_close_read(lines->handle);
}

const char *why_not_read(const char *path, int error) {
  if (is_device_name(path)) return "is a Windows device name, not a file";
  switch (error) {
    case EISDIR:
      return "is a directory";
    case ENODEV:
      return "is not a regular file (a FIFO, a device or a socket)";
    case ENOENT:
    case ENOTDIR:
      return "no such file";
    default:
      return std::strerror(error);
  }
}
