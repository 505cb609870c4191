// The numbers of the database file format, shared by the codec, the reader
// and the writer.
//
// A database file is a sequence of stored lines and nothing else. A stored
// line is g >= 1 groups of four bytes (each the base-91 packed value of four
// text characters, most significant byte first, so its first byte is 0..4)
// followed by the terminator 0x0A 0x7D 0x0A.
#pragma once

#include <cstddef>

constexpr int GROUP_SIZE = 4;      // characters per text group, bytes per byte group
constexpr int RADIX = 91;          // digits of a packed value
constexpr int CHAR_OFFSET = 32;    // the character of digit 0 (a space)
constexpr int HIGHEST_CHAR = 127;  // characters above are stored as spaces
constexpr int MAX_GROUP_LEAD = 4;  // largest first byte the encoder writes

constexpr unsigned char TERMINATOR[] = {0x0A, 0x7D, 0x0A};
constexpr int TERMINATOR_SIZE = 3;

constexpr int TEXT_MAX = 255;  // characters of a key, a value or a name
constexpr char CONST_KEYWORD[] = "HAYSTACK_DEF_CONST";
constexpr int CONST_KEYWORD_LENGTH = 18;

// The longest plain line the writer encodes: key, comma, value, line feed.
constexpr int PLAIN_LINE_MAX = TEXT_MAX + 1 + TEXT_MAX + 1;
constexpr int ENCODED_LINE_MAX = (PLAIN_LINE_MAX / GROUP_SIZE + 1) * GROUP_SIZE;
