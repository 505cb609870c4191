// Text files read a line at a time, a UTF-16 one converted to UTF-8.
#include "text_lines.h"

#include <cerrno>
#include <cstring>

#include "db_faults.h"
#include "disk.h"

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
  const long long got = read_or_fault(lines->handle, lines->raw + lines->raw_kept,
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
