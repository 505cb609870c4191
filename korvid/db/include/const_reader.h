// The header constants reader: the constants text of a database file's first
// stored line.
#pragma once

#include <cstddef>

enum constants_found : int {
  CONSTANTS_FOUND = 0,
  CONSTANTS_NONE = -1,      // the first stored line is no constants line, or there is none
  CONSTANTS_TOO_LONG = -2,  // a constants line whose text would not fit haystack_const_line
};

// The most characters of constants text that the constants line of a
// merged file holds after its keyword and comma.
constexpr size_t CONST_TEXT_ROOM = 236;

// Copies what follows the first comma of the first stored line of
// bytes[0..size) into constants (CONST_LINE_SIZE bytes, db_format.h) when that
// line begins with the constants keyword: decoded, so with the up to three
// trailing spaces of decoding, and ending where the line's text ends.
// Otherwise constants is left empty. A text longer than CONST_TEXT_ROOM
// without those spaces is never cut: CONSTANTS_TOO_LONG. (With them it may
// be CONST_TEXT_ROOM + 1 characters; the line of a merged file keeps the
// first CONST_TEXT_ROOM, which read back the same.)
constants_found read_constants_bytes(const unsigned char *bytes, size_t size, char *constants);

// Whether two constants texts are the same but for their padding: a first
// line whose key goes on after the keyword pads the same constants
// differently from the line a merge writes for them.
bool same_constants(const char *first, const char *second);
