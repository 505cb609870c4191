// Finding stored lines in a buffer: groups of four bytes up to a terminator
// that stands on a group boundary.
#include "stored_line.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "db_format.h"
#include "group_codec.h"
#include "line_codec.h"

namespace {

bool terminator_at(const unsigned char *bytes, size_t size, size_t pos) {
  return size - pos >= static_cast<size_t>(TERMINATOR_SIZE) && bytes[pos] == TERMINATOR[0] &&
         bytes[pos + 1] == TERMINATOR[1] && bytes[pos + 2] == TERMINATOR[2];
}

}  // namespace

stored_line_status read_stored_line(const unsigned char *bytes, size_t size, size_t *offset,
                                    stored_line *line) {
  const size_t start = *offset;
  if (start >= size) return STORED_LINE_END;
  // The terminator is looked for only where a group would begin, and never
  // at the start: every group the encoder writes begins with a byte of 0..4,
  // so a 0x0A there can only begin the terminator, while the pair 0x0A 0x7D
  // does occur inside groups (" s E" packs to 00 0A 7D 00) and must not end
  // the line there. This reads every file the writer produces, unchanged.
  //
  // If the bytes run out before a terminator, the rest is a torn tail: the
  // last line of a file whose writing was cut short (a crash, a full disk).
  // It is reported as the end, not as damage: the format has no length or
  // check to tell what the missing part held, and a partial entry read as a
  // whole one would be merged and written back in its damaged form. The
  // lines before it are complete and are kept.
  for (size_t pos = start + GROUP_SIZE;
       pos < size && size - pos >= static_cast<size_t>(TERMINATOR_SIZE); pos += GROUP_SIZE) {
    if (terminator_at(bytes, size, pos)) {
      line->data = bytes + start;
      line->size = pos - start;
      *offset = pos + TERMINATOR_SIZE;
      return STORED_LINE_FOUND;
    }
  }
  return STORED_LINE_END;
}

group_check check_line_groups(const unsigned char *data, size_t size) {
  // The packed value of "{   ", the one value below 2^27 other than 0 that
  // decodes to four spaces.
  constexpr uint32_t SPACES_BEYOND_RADIX = RADIX_POW4;
  const unsigned char *const end = data + size / GROUP_SIZE * GROUP_SIZE;
  const unsigned char *group = data;
  // Nearly every group is one the encoder writes for text: 0 < value < 91^4.
  // One comparison passes it; the rest are looked at one by one.
  for (; group < end; group += GROUP_SIZE) {
    const uint32_t value =
        static_cast<uint32_t>(bytes_to_packed(group[0], group[1], group[2], group[3]));
    if (value - 1 < SPACES_BEYOND_RADIX - 1) continue;
    const auto at = static_cast<size_t>(group - data);
    if (group[0] > MAX_GROUP_LEAD) return group_check{GROUPS_LEAD_ABOVE_MAX, at, at, false};
    if (value == 0 || value == SPACES_BEYOND_RADIX) break;  // the text ends here
  }
  const auto text_size = static_cast<size_t>(group - data);
  unsigned char hidden = 0;
  for (; group < end; group += GROUP_SIZE) {
    if (group[0] > MAX_GROUP_LEAD) {
      return group_check{GROUPS_LEAD_ABOVE_MAX, static_cast<size_t>(group - data), text_size,
                         false};
    }
    hidden |= group[0] | group[1] | group[2] | group[3];
  }
  return group_check{GROUPS_SOUND, size, text_size, hidden != 0};
}

stored_line_form check_stored_line_start(const unsigned char *bytes, size_t size) {
  size_t pos = 0;
  while (pos < size) {
    if (bytes[pos] <= MAX_GROUP_LEAD) {
      pos += GROUP_SIZE;  // a group; its other three bytes may hold anything
      continue;
    }
    if (pos == 0 || bytes[pos] != TERMINATOR[0]) return LINE_MALFORMED;
    if (size - pos < static_cast<size_t>(TERMINATOR_SIZE)) {
      // What there is matches the start of the terminator so far.
      for (size_t k = 1; k < size - pos; ++k) {
        if (bytes[pos + k] != TERMINATOR[k]) return LINE_MALFORMED;
      }
      return LINE_INCOMPLETE;
    }
    return terminator_at(bytes, size, pos) ? LINE_WELL_FORMED : LINE_MALFORMED;
  }
  return LINE_INCOMPLETE;
}

bool store_measured_line_into(const char *plain, size_t length, unsigned char *out, size_t capacity,
                              size_t *size) {
  *size = 0;
  if (length == 0 || plain[length - 1] != '\n') return false;
  const size_t encoded_size = encoded_text_size(length);
  if (capacity < static_cast<size_t>(TERMINATOR_SIZE) ||
      capacity - TERMINATOR_SIZE < encoded_size) {
    return false;
  }
  encode_text(plain, length, out);
  std::memcpy(out + encoded_size, TERMINATOR, TERMINATOR_SIZE);
  *size = encoded_size + TERMINATOR_SIZE;
  return true;
}

bool store_line_into(const char *plain, unsigned char *out, size_t capacity, size_t *size) {
  // The line ends at its last line feed; what follows it is not stored.
  const char *last_feed = std::strrchr(plain, '\n');
  if (last_feed == nullptr) {
    *size = 0;
    return false;
  }
  return store_measured_line_into(plain, static_cast<size_t>(last_feed - plain) + 1, out, capacity,
                                  size);
}
