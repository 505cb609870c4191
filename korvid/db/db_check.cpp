// The one judgement of a database file.
#include "db_check.h"

#include <cstdio>
#include <cstring>

#include "const_reader.h"
#include "db_format.h"
#include "db_reader.h"
#include "line_codec.h"
#include "stored_line.h"

namespace {

database_verdict verdict(database_check status, size_t offset, size_t lines, const char *reason) {
  database_verdict result{status, offset, lines, {}};
  std::snprintf(result.reason, sizeof result.reason, "%s", reason);
  return result;
}

// The length of text without its trailing spaces.
size_t trimmed_length(const char *text) {
  size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

// The first line's constants, as the constants step takes them: the
// merged file begins with the keyword, a comma and this text, so that line
// must read back with the same text, but for the spaces that decoding pads
// it with. (The key of the first line may go on after the keyword; the
// text after its comma then stands at other group boundaries, and may end
// at another length, in the merged file.)
const char *constants_problem(const unsigned char *bytes, size_t size) {
  char constants[CONST_LINE_SIZE];
  switch (read_constants_bytes(bytes, size, constants)) {
    case CONSTANTS_NONE:
      return nullptr;
    case CONSTANTS_TOO_LONG:
      return "a constants line too long to keep whole";
    case CONSTANTS_FOUND:
      break;
  }
  char plain[CONST_PREFIX_LENGTH + CONST_LINE_SIZE + 1];
  std::snprintf(plain, sizeof plain, "%s%s\n", CONST_PREFIX, constants);
  unsigned char written[STORED_LINE_MAX];
  size_t written_size = 0;
  char read_back[CONST_LINE_SIZE];
  if (store_line_into(plain, written, sizeof written, &written_size) &&
      read_constants_bytes(written, written_size, read_back) == CONSTANTS_FOUND &&
      trimmed_length(read_back) == trimmed_length(constants) &&
      std::memcmp(read_back, constants, trimmed_length(constants)) == 0) {
    return nullptr;
  }
  return "a constants line that would not be written back as it reads";
}

}  // namespace

database_verdict judge_database(const unsigned char *bytes, size_t size) {
  if (size == 0) return verdict(DATABASE_SOUND, 0, 0, "");
  // Text and other files fail at their first byte, a database file only at
  // its first terminator.
  if (check_stored_line_start(bytes, size) != LINE_WELL_FORMED) {
    return verdict(DATABASE_MALFORMED, 0, 0, "not a database file");
  }
  // A merge keeps what reads as an entry, and the first line's constants:
  // anything else would be gone once the file is replaced, and a torn tail,
  // which the reader takes as the end, too.
  db_reader reader = make_reader(bytes, size);
  entry_text entry;
  size_t lines = 0;
  for (;; ++lines) {
    const entry_result result = read_stored_entry(&reader, &entry);
    switch (result) {
      case ENTRY_READ:
        continue;
      case ENTRY_CONSTANTS:
        if (lines == 0) continue;
        return verdict(DATABASE_DAMAGED, reader.line_start, lines,
                       "a constants line after the first line");
      case ENTRY_TOO_LONG:
        return verdict(DATABASE_DAMAGED, reader.line_start, lines,
                       "an entry with a key or value longer than 255 characters");
      case ENTRY_DAMAGED:
        return verdict(DATABASE_DAMAGED, reader.damage_offset, lines,
                       line_damage_text(reader.damage));
      case ENTRY_END:
        break;
    }
    break;
  }
  if (reader_left_a_tail(reader)) {
    return verdict(DATABASE_DAMAGED, reader.offset, lines, "bytes after the last stored line");
  }
  if (const char *problem = constants_problem(bytes, size)) {
    return verdict(DATABASE_DAMAGED, 0, lines, problem);
  }
  return verdict(DATABASE_SOUND, 0, lines, "");
}
