// Whether the output file may be read and then replaced by a merge.
#include <cerrno>
#include <vector>

#include "file_load.h"
#include "korvid.h"
#include "stored_line.h"

namespace {

constexpr size_t FIRST_BLOCK = size_t{4} * 1024;

}  // namespace

database_check kv_crypt_binary_check_start(const char *path) {
  file_reader reader;
  if (open_file_reader(path, &reader) != FILE_LOADED) {
    // No such file: the merge creates it. Anything else (no permission, a
    // directory in the Windows build) means a file that would be lost.
    return reader.open_error == ENOENT ? DATABASE_SOUND : DATABASE_UNREADABLE;
  }
  std::vector<unsigned char> bytes;
  size_t block = FIRST_BLOCK;
  database_check result = DATABASE_MALFORMED;
  for (;;) {
    if (read_file_block(&reader, bytes, block) != FILE_LOADED) {
      result = DATABASE_UNREADABLE;
      break;
    }
    if (reader.at_end && bytes.empty()) {
      result = DATABASE_SOUND;
      break;
    }
    // Read only as far as needed: text or other files fail at their first
    // byte, a database file at its first terminator.
    const stored_line_form form = check_stored_line_start(bytes.data(), bytes.size());
    if (form != LINE_INCOMPLETE || reader.at_end) {
      result = form == LINE_WELL_FORMED ? DATABASE_SOUND : DATABASE_MALFORMED;
      break;
    }
    block = bytes.size();
  }
  close_file_reader(&reader);
  return result;
}
