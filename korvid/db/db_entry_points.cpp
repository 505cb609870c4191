// The database layer's entry points under the program's old names, each on
// the path the program takes.
#include "db_entry_points.h"

#include <climits>
#include <cstring>
#include <new>

#include "const_reader.h"
#include "file_load.h"
#include "file_replace.h"
#include "group_codec.h"
#include "line_codec.h"
#include "stored_line.h"

int *byte_to_binary(const int *chars, int *bytes) {
  unsigned char group[GROUP_SIZE];
  packed_to_bytes(pack_text_group(chars[0], chars[1], chars[2], chars[3]), group);
  for (int k = 0; k < GROUP_SIZE; ++k) bytes[k] = group[k];
  bytes[GROUP_SIZE] = 0;
  return bytes;
}

int *byte_to_ascii(const int *bytes, int *chars) {
  return getasc(bytes_to_packed(static_cast<unsigned>(bytes[0]), static_cast<unsigned>(bytes[1]),
                                static_cast<unsigned>(bytes[2]), static_cast<unsigned>(bytes[3])),
                chars);
}

int *getasc(int value, int *chars) {
  packed_to_chars(value, chars);
  // The end mark is set for a zero value too, so that every output array
  // holds five defined elements.
  chars[GROUP_SIZE] = 0;
  return chars;
}

int line_to_binary(const char *text, unsigned char *encoded, size_t capacity, int *length) {
  *length = 0;
  const char *last_feed = std::strrchr(text, '\n');
  if (last_feed == nullptr) {
    std::fputs("NULL PTR", stdout);
    if (capacity > 0) encoded[0] = 0;
    return 0;
  }
  // Everything up to and including the last line feed is encoded, the last
  // group padded with spaces; what follows the last line feed is dropped.
  const size_t size = static_cast<size_t>(last_feed - text) + 1;
  const size_t encoded_size = encoded_text_size(size);
  // The data and its NUL must fit, and the length must fit an int.
  if (encoded_size >= capacity || encoded_size > static_cast<size_t>(INT_MAX)) return -1;
  encode_text(text, size, encoded);
  encoded[encoded_size] = 0;
  *length = static_cast<int>(encoded_size);
  return 0;
}

int print_binary_line(FILE *file, const unsigned char *encoded, int length) {
  if (length < 0) return -1;
  const size_t size = static_cast<size_t>(length);
  // One block write: the data holds NUL bytes, so no string output here.
  if (size > 0 && std::fwrite(encoded, 1, size, file) != size) return -1;
  const size_t terminator_size = TERMINATOR_SIZE;
  if (std::fwrite(TERMINATOR, 1, terminator_size, file) != terminator_size) return -1;
  return 0;
}

int kv_crypt_binary_get_const(const char *path, char *constants) {
  constants[0] = '\0';
  file_bytes bytes;
  if (load_file(path, bytes) != FILE_LOADED) return -1;
  return read_constants_bytes(bytes.data(), bytes.size(), constants) == CONSTANTS_FOUND ? 0 : -1;
}

entry_result read_entry(db_reader *reader, db_entry *entry) {
  entry_text text;
  entry_result result = ENTRY_CONSTANTS;
  while (result == ENTRY_CONSTANTS) result = read_stored_entry(reader, &text);
  if (result != ENTRY_READ) return result;
  std::memcpy(entry->key, text.key, text.key_length);
  entry->key[text.key_length] = '\0';
  std::memcpy(entry->value, text.value, text.value_length);
  entry->value[text.value_length] = '\0';
  return ENTRY_READ;
}

bool store_line(const char *plain, cmn_bytes &bytes) {
  const size_t have = bytes.size();
  const size_t most = (std::strlen(plain) / GROUP_SIZE + 1) * GROUP_SIZE + TERMINATOR_SIZE;
  try {
    bytes.resize(have + most);
  } catch (const std::bad_alloc &) {
    return false;
  }
  size_t size = 0;
  const bool stored = store_line_into(plain, bytes.data() + have, most, &size);
  bytes.resize(have + size);
  return stored;
}
