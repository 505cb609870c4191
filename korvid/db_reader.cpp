// The database reader: the stored lines of one file, decoded into entries
// of the merged list, duplicates settled by the dialogue.
#include <cstdio>
#include <cstring>
#include <vector>

#include "db_format.h"
#include "db_io.h"
#include "db_reader.h"
#include "dup_dialogue.h"
#include "file_load.h"
#include "korvid.h"
#include "line_codec.h"
#include "stored_line.h"

namespace {

// The longest line that can hold an entry the list can keep: a key and a
// value of TEXT_MAX characters and the comma between them. Decoding stops a
// little beyond it, so any longer line is known to be too long without
// decoding it all.
constexpr size_t ENTRY_TEXT_MAX = TEXT_MAX + 1 + TEXT_MAX;
constexpr size_t DECODE_GROUPS_MAX = ENTRY_TEXT_MAX / GROUP_SIZE + 1;
constexpr size_t DECODE_BYTES_MAX = DECODE_GROUPS_MAX * GROUP_SIZE;
constexpr size_t DECODED_TEXT_SIZE = DECODE_BYTES_MAX + 1;

// Decoding turns the line feed and the padding of the last group into up to
// three spaces at the end of the line, that is of the value.
constexpr size_t DECODE_PADDING_MAX = GROUP_SIZE - 1;

// A value longer than the list can hold only by the spaces that decoding
// appended is whole without them: the writer wrote it at TEXT_MAX or less.
size_t value_length(const char *value) {
  size_t length = std::strlen(value);
  if (length <= TEXT_MAX || length > TEXT_MAX + DECODE_PADDING_MAX) return length;
  for (size_t i = TEXT_MAX; i < length; ++i) {
    if (value[i] != ' ') return length;
  }
  return TEXT_MAX;
}

// Splits a decoded line into key and value. The key is the first run of
// characters other than commas; the value is all that follows the first
// comma (so a leading comma puts the key into the value too).
entry_result split_entry(const char *text, db_entry *out) {
  const char *key = text + std::strspn(text, ",");
  const size_t key_length = std::strcspn(key, ",");
  if (key_length == 0) return ENTRY_NONE;
  const char *comma = std::strchr(text, ',');
  if (comma == nullptr) return ENTRY_NONE;
  // The constants line is never an entry, whatever its length.
  if (key_length == static_cast<size_t>(CONST_KEYWORD_LENGTH) &&
      std::strncmp(key, CONST_KEYWORD, key_length) == 0) {
    return ENTRY_CONSTANTS;
  }
  const char *value = comma + 1;
  const size_t length = value_length(value);
  // The list would cut a longer text, and a cut key names another entry.
  if (key_length > TEXT_MAX || length > TEXT_MAX) return ENTRY_TOO_LONG;
  std::memcpy(out->key, key, key_length);
  out->key[key_length] = '\0';
  std::memcpy(out->value, value, length);
  out->value[length] = '\0';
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
    return ENTRY_NONE;
  }
  if (line.size > decoded_size && std::strlen(text) == length) return ENTRY_TOO_LONG;
  return ENTRY_READ;
}

void report_too_long(const console &io, const char *name) {
  std::fprintf(io.out,
               "\n ERROR: an entry of %s has a key or value longer than %d characters.\n"
               "    -> SKIPPING this entry.\n",
               name, TEXT_MAX);
}

// false when the list could not take the entry: memory ran out.
bool merge_entry(const console &io, list_header *list, const db_entry &entry) {
  char found[LIST_SLOT_SIZE] = {};
  if (list_search(list, NATURE_STR_STR, entry.key, found) == 0) {
    return list_append(list, NATURE_STR_STR, entry.key, entry.value) != 0;
  }
  // An identical repeat (from another file, or within this one) is silent.
  if (std::strcmp(found, entry.value) == 0) return true;
  return resolve_duplicate(io, list, entry.key, found, entry.value);
}

}  // namespace

entry_result read_entry(const stored_line &line, db_entry *entry) {
  char text[DECODED_TEXT_SIZE];
  const entry_result result = decode_line(line, text);
  return result == ENTRY_READ ? split_entry(text, entry) : result;
}

int read_database_bytes(const console &io, const char *name, const unsigned char *bytes,
                        size_t size, list_header *list) {
  db_entry entry;
  size_t offset = 0;
  stored_line line;
  while (read_stored_line(bytes, size, &offset, &line) == STORED_LINE_FOUND) {
    const entry_result result = read_entry(line, &entry);
    if (result == ENTRY_TOO_LONG) report_too_long(io, name);
    // Without memory the merge cannot be whole; the caller must not save it.
    if (result == ENTRY_READ && !merge_entry(io, list, entry)) return READ_OUT_OF_MEMORY;
  }
  return 0;
}

int kv_crypt_binary_to_list(const char *path, list_header *list) {
  // The whole file is read first: a file that cannot be read to its end
  // adds nothing, as one that cannot be opened. One buffer serves every
  // file of the run, so that memory touched for one is not faulted in anew
  // for the next.
  static std::vector<unsigned char> bytes;
  const file_load_status loaded = load_file(path, bytes);
  if (loaded == FILE_NO_MEMORY) return READ_OUT_OF_MEMORY;
  if (loaded != FILE_LOADED) return -1;
  return read_database_bytes(standard_console(), path, bytes.data(), bytes.size(), list);
}
