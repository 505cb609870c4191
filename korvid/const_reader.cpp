// The header constants reader: the constants text of a database file's first
// stored line.
#include <cstring>
#include <new>
#include <vector>

#include "db_format.h"
#include "file_load.h"
#include "korvid.h"
#include "line_codec.h"
#include "stored_line.h"

namespace {

// The first block is large enough for any first line the writer produces;
// later blocks double, so a long first line is rescanned a bounded number of
// times.
constexpr size_t FIRST_BLOCK = size_t{4} * 1024;

// Reads the file from its start until its first stored line is complete.
// false when the file cannot be opened or read, or ends first.
bool load_first_stored_line(const char *path, std::vector<unsigned char> &bytes,
                            stored_line *line) {
  file_reader reader;
  if (open_file_reader(path, &reader) != FILE_LOADED) return false;
  bool found = false;
  size_t block = FIRST_BLOCK;
  while (!found && !reader.at_end) {
    if (read_file_block(&reader, bytes, block) != FILE_LOADED) break;
    size_t offset = 0;
    found = read_stored_line(bytes.data(), bytes.size(), &offset, line) == STORED_LINE_FOUND;
    block = bytes.size();
  }
  close_file_reader(&reader);
  return found;
}

}  // namespace

int kv_crypt_binary_get_const(const char *path, char *constants) {
  constants[0] = '\0';
  std::vector<unsigned char> bytes;
  stored_line line;
  if (!load_first_stored_line(path, bytes, &line)) return -1;

  std::vector<char> text;
  try {
    text.resize(line.size + 1);
  } catch (const std::bad_alloc &) {
    return -1;
  }
  size_t length = 0;
  if (line_to_ascii(line.data, line.size, text.data(), text.size(), &length) != 0) return -1;
  // The decoded text ends at its first NUL: an all-space group ends the line.
  if (std::strncmp(text.data(), CONST_KEYWORD, CONST_KEYWORD_LENGTH) != 0) return -1;
  const char *comma = std::strchr(text.data(), ',');
  if (comma == nullptr) return -1;
  const size_t size = std::strlen(comma + 1);
  // The caller's buffer holds CONST_LINE_SIZE - 1 characters; a longer
  // constants text cannot be a line the writer wrote, and cut short it would
  // be written back changed.
  if (size >= static_cast<size_t>(CONST_LINE_SIZE)) return -1;
  std::memcpy(constants, comma + 1, size + 1);
  return 0;
}
