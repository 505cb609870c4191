// The facts of the database file format, shared by the codec, the reader,
// the writer, the constants step and korvid-cat.
//
// A database file is a sequence of stored lines and nothing else. A stored
// line is g >= 1 groups of four bytes (each the base-91 packed value of four
// text characters, most significant byte first, so its first byte is 0..4)
// followed by the terminator 0x0A 0x7D 0x0A. The first stored line is the
// constants line, "HAYSTACK_DEF_CONST," and five numbers; every other line is
// an entry, key and value split at the first comma.
#pragma once

#include <cstddef>
#include <cstring>

#include "list.h"

constexpr int GROUP_SIZE = 4;      // characters per text group, bytes per byte group
constexpr int RADIX = 91;          // digits of a packed value
constexpr int CHAR_OFFSET = 32;    // the character of digit 0 (a space)
constexpr int HIGHEST_CHAR = 127;  // characters above are stored as spaces
constexpr int MAX_GROUP_LEAD = 4;  // largest first byte the encoder writes

constexpr unsigned char TERMINATOR[] = {0x0A, 0x7D, 0x0A};
constexpr int TERMINATOR_SIZE = sizeof TERMINATOR;

// Decoding turns the line feed and the padding of the last group into up to
// three spaces at the end of a line.
constexpr int DECODE_PADDING_MAX = GROUP_SIZE - 1;

// Characters of a key, a value or a name: what a list node holds.
constexpr int TEXT_MAX = 255;
static_assert(TEXT_MAX == LIST_STRING_MAX, "entries are kept whole in list nodes");

// Room for the constants line of a merged file (haystack_const_line) and
// for a constants text, terminator included: at most 255 characters.
constexpr int CONST_LINE_SIZE = 256;

constexpr char CONST_KEYWORD[] = "HAYSTACK_DEF_CONST";
constexpr int CONST_KEYWORD_LENGTH = sizeof CONST_KEYWORD - 1;
constexpr char CONST_PREFIX[] = "HAYSTACK_DEF_CONST,";  // the keyword and its comma
constexpr int CONST_PREFIX_LENGTH = sizeof CONST_PREFIX - 1;
// The longest constants line the program writes, before its line feed: 63
// groups, so that every reader of the format takes it whole.
constexpr int CONST_LINE_MAX = 251;

// The longest plain line the writer encodes: key, comma, value, line feed.
constexpr int PLAIN_LINE_MAX = TEXT_MAX + 1 + TEXT_MAX + 1;
constexpr int ENCODED_LINE_MAX = (PLAIN_LINE_MAX / GROUP_SIZE + 1) * GROUP_SIZE;
constexpr int STORED_LINE_MAX = ENCODED_LINE_MAX + TERMINATOR_SIZE;

// Whether the first field of a decoded line (length characters at key) is
// the constants keyword: the constants line is never an entry.
inline bool is_constants_key(const char *key, size_t length) {
  return length == static_cast<size_t>(CONST_KEYWORD_LENGTH) &&
         std::memcmp(key, CONST_KEYWORD, length) == 0;
}
