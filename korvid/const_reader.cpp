// The header constants reader: the constants text of a database file's first
// stored line.
#include "const_reader.h"

#include <cstring>
#include <new>
#include <vector>

#include "db_format.h"
#include "file_load.h"
#include "korvid.h"
#include "line_codec.h"
#include "stored_line.h"

int read_constants_bytes(const unsigned char *bytes, size_t size, char *constants) {
  constants[0] = '\0';
  size_t offset = 0;
  stored_line line;
  if (read_stored_line(bytes, size, &offset, &line) != STORED_LINE_FOUND) return -1;

  std::vector<char> text;
  try {
    text.resize(line.size + 1);
  } catch (const std::bad_alloc &) {
    return -1;
  }
  size_t length = 0;
  if (line_to_ascii(line.data, line.size, text.data(), text.size(), &length) != 0) return -1;
  // The decoded text ends at its first NUL: an all-space group ends the line.
  // Only the keyword's characters are compared, whatever follows them.
  if (std::strncmp(text.data(), CONST_KEYWORD, CONST_KEYWORD_LENGTH) != 0) return -1;
  const char *comma = std::strchr(text.data(), ',');
  if (comma == nullptr) return -1;
  const size_t length_after = std::strlen(comma + 1);
  // The caller's buffer holds CONST_LINE_SIZE - 1 characters; a longer
  // constants text cannot be a line the writer wrote, and cut short it would
  // be written back changed.
  if (length_after >= static_cast<size_t>(CONST_LINE_SIZE)) return -1;
  std::memcpy(constants, comma + 1, length_after + 1);
  return 0;
}

int kv_crypt_binary_get_const(const char *path, char *constants) {
  constants[0] = '\0';
  file_bytes bytes;
  if (load_file(path, bytes) != FILE_LOADED) return -1;
  return read_constants_bytes(bytes.data(), bytes.size(), constants);
}
