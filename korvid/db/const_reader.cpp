// The header constants reader: the constants text of a database file's first
// stored line.
#include "const_reader.h"

#include <algorithm>
#include <cstring>

#include "db_format.h"
#include "file_load.h"
#include "line_codec.h"
#include "stored_line.h"

static_assert(CONST_PREFIX_LENGTH + CONST_TEXT_ROOM == CONST_LINE_SIZE - 1,
              "the keyword, its comma and the text fill haystack_const_line");

namespace {

// Enough of a first line to hold a key of the keyword and up to TEXT_MAX
// characters, its comma and a constants text that fits, and a group more
// to tell a longer text.
constexpr size_t DECODED_ROOM = ((TEXT_MAX + 1 + CONST_TEXT_ROOM) / GROUP_SIZE + 2) * GROUP_SIZE;

// The spaces at the end of text (length characters) that decoding may have
// added: at most DECODE_PADDING_MAX.
size_t padding_spaces(const char *text, size_t length) {
  size_t spaces = 0;
  while (spaces < length && spaces < static_cast<size_t>(DECODE_PADDING_MAX) &&
         text[length - 1 - spaces] == ' ') {
    ++spaces;
  }
  return spaces;
}

}  // namespace

constants_found read_constants_bytes(const unsigned char *bytes, size_t size, char *constants) {
  constants[0] = '\0';
  size_t offset = 0;
  stored_line line;
  if (read_stored_line(bytes, size, &offset, &line) != STORED_LINE_FOUND) return CONSTANTS_NONE;
  // The text ends at the first all-space group, as every reader reads it.
  const group_check groups = check_line_groups(line.data, line.size);
  if (groups.fault != GROUPS_SOUND) return CONSTANTS_NONE;

  char text[DECODED_ROOM + 1];
  const size_t decoded = std::min(groups.text_size, DECODED_ROOM);
  size_t length = 0;
  if (line_to_ascii(line.data, decoded, text, sizeof text, &length) != 0) return CONSTANTS_NONE;
  // Only the keyword's characters are compared, whatever follows them.
  if (std::strncmp(text, CONST_KEYWORD, CONST_KEYWORD_LENGTH) != 0) return CONSTANTS_NONE;
  const char *comma = std::strchr(text, ',');
  const bool whole = groups.text_size == decoded;
  if (comma == nullptr) return whole ? CONSTANTS_NONE : CONSTANTS_TOO_LONG;
  const size_t length_after = std::strlen(comma + 1);
  // Cut short, a constants text would be written back changed. The spaces
  // that decoding pads the line with are not the text's: a line of 255
  // characters comes back with one, and written again comes back the same.
  if (!whole || length_after - padding_spaces(comma + 1, length_after) > CONST_TEXT_ROOM) {
    return CONSTANTS_TOO_LONG;
  }
  std::memcpy(constants, comma + 1, length_after + 1);
  return CONSTANTS_FOUND;
}

bool same_constants(const char *first, const char *second) {
  const size_t length = unpadded_length(first);
  return length == unpadded_length(second) && std::strncmp(first, second, length) == 0;
}
