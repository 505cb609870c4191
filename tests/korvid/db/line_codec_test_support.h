// Plain lines through the line codec, for the tests of the line codec and
// of stored lines: a line encoded as the writer encodes it, and the data of a
// line decoded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db_entry_points.h"
#include "db_format.h"
#include "line_codec.h"

using bytes_t = std::vector<unsigned char>;

// The encoded data of text, up to and including its last line feed.
inline bytes_t encode(const std::string &text) {
  unsigned char encoded[ENCODED_LINE_MAX * 4 + 1];
  int length = -1;
  EXPECT_EQ(line_to_binary(text.c_str(), encoded, sizeof encoded, &length), 0);
  EXPECT_EQ(encoded[length], 0) << "a NUL follows the data";
  return bytes_t(encoded, encoded + length);
}

// Every character that data decodes to, the NULs of all-space groups
// included.
inline std::string decode(const bytes_t &data) {
  std::vector<char> text(data.size() + 1, 'X');
  size_t length = 99;
  EXPECT_EQ(line_to_ascii(data.data(), data.size(), text.data(), text.size(), &length), 0);
  EXPECT_EQ(text[length], '\0');
  return std::string(text.data(), length);
}
