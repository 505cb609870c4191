// The database reader: the stored lines of a database file held in memory,
// decoded and split into entries, one at a time.
#include "db_reader.h"

#include <algorithm>
#include <cstring>

#include "line_codec.h"

namespace {

constexpr size_t DECODED_TEXT_SIZE = sizeof db_reader::line_text;

// A value longer than the list can hold only by the spaces that decoding
// appended is whole without them: the writer wrote it at TEXT_MAX or less.
size_t value_length(const char *value) {
  size_t length = std::strlen(value);
  if (length <= TEXT_MAX || length > TEXT_MAX + static_cast<size_t>(DECODE_PADDING_MAX)) {
    return length;
  }
  for (size_t i = TEXT_MAX; i < length; ++i) {
    if (value[i] != ' ') return length;
  }
  return TEXT_MAX;
}

entry_result damaged(db_reader *reader, line_damage damage, size_t offset) {
  reader->damage = damage;
  reader->damage_offset = offset;
  return ENTRY_DAMAGED;
}

// Splits a decoded line into key and value at its first comma. whole is
// false when only the start of a longer line was decoded.
entry_result split_entry(db_reader *reader, bool whole, entry_text *out) {
  const char *text = reader->line_text;
  const char *comma = std::strchr(text, ',');
  if (comma == text) return damaged(reader, DAMAGE_NO_KEY, reader->line_start);
  const size_t key_length = comma == nullptr ? 0 : static_cast<size_t>(comma - text);
  // The constants line is never an entry, whatever its length.
  if (comma != nullptr && is_constants_key(text, key_length)) return ENTRY_CONSTANTS;
  if (!whole) return ENTRY_TOO_LONG;
  if (comma == nullptr) return damaged(reader, DAMAGE_NO_COMMA, reader->line_start);
  const char *value = comma + 1;
  const size_t length = value_length(value);
  // The list would cut a longer text, and a cut key names another entry.
  if (key_length > TEXT_MAX || length > TEXT_MAX) return ENTRY_TOO_LONG;
  *out = entry_text{text, key_length, value, length};
  return ENTRY_READ;
}

// Decodes the text of a stored line into the reader and splits it. A line
// of more groups than an entry can fill is decoded only as far as that.
entry_result read_line_entry(db_reader *reader, const stored_line &line, entry_text *entry) {
  const group_check groups = check_line_groups(line.data, line.size);
  reader->text_size = groups.text_size;
  reader->hidden_text = groups.hidden_text;
  if (groups.fault != GROUPS_SOUND) {
    return damaged(reader, DAMAGE_GROUP_LEAD, reader->line_start + groups.offset);
  }
  const size_t decoded_size = std::min(groups.text_size, DECODE_BYTES_MAX);
  size_t length = 0;
  if (line_to_ascii(line.data, decoded_size, reader->line_text, DECODED_TEXT_SIZE, &length) != 0) {
    return ENTRY_TOO_LONG;  // cannot happen: decoded_size fits the text
  }
  return split_entry(reader, groups.text_size == decoded_size, entry);
}

}  // namespace

const char *line_damage_text(line_damage damage) {
  switch (damage) {
    case DAMAGE_NONE:
      break;
    case DAMAGE_GROUP_LEAD:
      return "a group begins with a byte above 4, which no encoder writes";
    case DAMAGE_NO_COMMA:
      return "a stored line without a comma";
    case DAMAGE_NO_KEY:
      return "a stored line that begins with a comma, without a key";
  }
  return "no damage";
}

db_reader make_reader(const unsigned char *bytes, size_t size) {
  db_reader reader;
  reader.bytes = bytes;
  reader.size = size;
  reader.offset = 0;
  reader.line_start = 0;
  reader.damage = DAMAGE_NONE;
  reader.damage_offset = 0;
  reader.line = stored_line{bytes, 0};
  reader.text_size = 0;
  reader.hidden_text = false;
  reader.line_text[0] = '\0';
  return reader;
}

entry_result read_stored_entry(db_reader *reader, entry_text *entry) {
  reader->damage = DAMAGE_NONE;
  const size_t start = reader->offset;
  stored_line line;
  if (read_stored_line(reader->bytes, reader->size, &reader->offset, &line) != STORED_LINE_FOUND) {
    return ENTRY_END;
  }
  reader->line_start = start;
  reader->line = line;
  return read_line_entry(reader, line, entry);
}
