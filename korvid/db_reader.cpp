// The database reader: the stored lines of a database file held in memory,
// decoded and split into entries, one at a time.
#include "db_reader.h"

#include <cstring>

#include "line_codec.h"

namespace {

// Inside the reader only: a line that is the constants line, which
// read_entry passes over.
constexpr auto ENTRY_CONSTANTS = static_cast<entry_result>(ENTRY_END - 1);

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

// Splits a decoded line into key and value. The key is the first run of
// characters other than commas; the value is all that follows the first
// comma (so a leading comma puts the key into the value too).
entry_result split_entry(const char *text, entry_text *out) {
  const char *key = text + std::strspn(text, ",");
  const size_t key_length = std::strcspn(key, ",");
  if (key_length == 0) return ENTRY_DAMAGED;
  // Without leading commas the key ends at the first comma, if any.
  const char *comma = key == text ? key + key_length : text;
  if (*comma != ',') return ENTRY_DAMAGED;
  // The constants line is never an entry, whatever its length.
  if (is_constants_key(key, key_length)) return ENTRY_CONSTANTS;
  const char *value = comma + 1;
  const size_t length = value_length(value);
  // The list would cut a longer text, and a cut key names another entry.
  if (key_length > TEXT_MAX || length > TEXT_MAX) return ENTRY_TOO_LONG;
  *out = entry_text{key, key_length, value, length};
  return ENTRY_READ;
}

// Decodes a stored line into text (DECODED_TEXT_SIZE bytes). A line of more
// groups than an entry can fill is decoded only as far as that: decoded
// text ends at its first NUL (an all-space group), so the line is only too
// long when the text runs through the whole decoded part.
entry_result decode_line(const stored_line &line, char *text) {
  const size_t decoded_size = line.size < DECODE_BYTES_MAX ? line.size : DECODE_BYTES_MAX;
  size_t length = 0;
  if (line_to_ascii(line.data, decoded_size, text, DECODED_TEXT_SIZE, &length) != 0) {
    return ENTRY_DAMAGED;
  }
  if (line.size > decoded_size && std::strlen(text) == length) return ENTRY_TOO_LONG;
  return ENTRY_READ;
}

// One stored line read as an entry, or what else it is.
entry_result read_line_entry(const stored_line &line, char *text, entry_text *entry) {
  const entry_result result = decode_line(line, text);
  return result == ENTRY_READ ? split_entry(text, entry) : result;
}

}  // namespace

db_reader make_reader(const unsigned char *bytes, size_t size) {
  db_reader reader;
  reader.bytes = bytes;
  reader.size = size;
  reader.offset = 0;
  reader.line_text[0] = '\0';
  return reader;
}

entry_result read_entry_text(db_reader *reader, entry_text *entry) {
  stored_line line;
  while (read_stored_line(reader->bytes, reader->size, &reader->offset, &line) ==
         STORED_LINE_FOUND) {
    const entry_result result = read_line_entry(line, reader->line_text, entry);
    if (result != ENTRY_CONSTANTS) return result;
  }
  return ENTRY_END;
}

entry_result read_entry(db_reader *reader, db_entry *entry) {
  entry_text text;
  const entry_result result = read_entry_text(reader, &text);
  if (result != ENTRY_READ) return result;
  std::memcpy(entry->key, text.key, text.key_length);
  entry->key[text.key_length] = '\0';
  std::memcpy(entry->value, text.value, text.value_length);
  entry->value[text.value_length] = '\0';
  return ENTRY_READ;
}

bool reader_left_a_tail(const db_reader &reader) {
  return reader.offset != reader.size;
}
