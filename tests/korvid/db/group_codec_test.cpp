// The group codec: four characters to four bytes and back, golden groups,
// round trips of every character, and the bounds of what a group decodes
// to.
#include "group_codec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "db_entry_points.h"
#include "db_format.h"

namespace {

using bytes_t = std::vector<unsigned char>;

std::string text_of(const std::vector<int> &chars, size_t count) {
  std::string text;
  for (size_t k = 0; k < count; ++k) text.push_back(static_cast<char>(chars[k]));
  return text;
}

struct group_case {
  std::vector<int> chars;  // four character values, as signed 8-bit
  bytes_t bytes;           // the byte group
  std::string decoded;     // four characters
};

const group_case GROUP_CASES[] = {
    {{'a', 'b', 'c', '\n'}, {0x02, 0xF3, 0xD7, 0x26}, "abc "},
    // Characters above z carry into the digit before.
    {{'a', 'b', '{', 'd'}, {0x02, 0xF3, 0xDF, 0xF2}, "ac d"},
    {{'{', ' ', ' ', ' '}, {0x04, 0x16, 0x5E, 0xF1}, "    "},
    // Control characters and bytes 128..255 (negative) are spaces.
    {{'a', '\t', 'b', '\n'}, {0x02, 0xEB, 0x7F, 0xD9}, "a b "},
    {{'a', -56, 'b', -1}, {0x02, 0xEB, 0x7F, 0xD9}, "a b "},
    {{'a', 0, 'b', 31}, {0x02, 0xEB, 0x7F, 0xD9}, "a b "},
    // Four spaces pack to zero and come back as NULs.
    {{' ', ' ', ' ', ' '}, {0x00, 0x00, 0x00, 0x00}, std::string(4, '\0')},
    // The pair 0A 7D inside a group.
    {{' ', 's', ' ', 'E'}, {0x00, 0x0A, 0x7D, 0x00}, " s E"},
    {{' ', 's', ' ', 'O'}, {0x00, 0x0A, 0x7D, 0x0A}, " s O"},
    {{'z', 'z', 'z', 'z'}, {0x04, 0x16, 0x5E, 0xF0}, "zzzz"},
    {{127, 127, 127, 127}, {0x04, 0x50, 0x80, 0xA8}, "%%%$"},
};

TEST(GroupCodec, PacksAndUnpacksGoldenGroups) {
  for (const group_case &c : GROUP_CASES) {
    SCOPED_TRACE(text_of(c.chars, 4));
    int bytes[GROUP_SIZE + 1] = {9, 9, 9, 9, 9};
    EXPECT_EQ(byte_to_binary(c.chars.data(), bytes), bytes);
    EXPECT_EQ(bytes_t(bytes, bytes + GROUP_SIZE), c.bytes);
    EXPECT_EQ(bytes[GROUP_SIZE], 0);

    const int in[GROUP_SIZE] = {c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]};
    int chars[GROUP_SIZE + 1] = {9, 9, 9, 9, 9};
    EXPECT_EQ(byte_to_ascii(in, chars), chars);
    EXPECT_EQ(text_of(std::vector<int>(chars, chars + GROUP_SIZE), GROUP_SIZE), c.decoded);
    EXPECT_EQ(chars[GROUP_SIZE], 0);
  }
}

TEST(GroupCodec, EveryCharacterFromSpaceToZRoundTripsInEveryPosition) {
  for (int position = 0; position < GROUP_SIZE; ++position) {
    for (int c = ' '; c <= 'z'; ++c) {
      for (int other : {' ', 'A', 'z'}) {
        int chars[GROUP_SIZE] = {other, other, other, other};
        chars[position] = c;
        int bytes[GROUP_SIZE + 1];
        int back[GROUP_SIZE + 1];
        byte_to_ascii(byte_to_binary(chars, bytes), back);
        const bool all_spaces = c == ' ' && other == ' ';
        for (int k = 0; k < GROUP_SIZE; ++k) {
          EXPECT_EQ(back[k], all_spaces ? 0 : chars[k]) << "position " << position << " char " << c;
        }
      }
    }
  }
}

TEST(GroupCodec, FirstByteNeverAboveFourForAnyCharacters) {
  // The lead byte grows with the first two digits; the others add at most
  // 95 * 92 to the value. Every character value a char can hold:
  for (int c0 = -128; c0 <= 127; ++c0) {
    for (int c1 = -128; c1 <= 127; ++c1) {
      const int chars[GROUP_SIZE] = {c0, c1, 127, 127};
      int bytes[GROUP_SIZE + 1];
      byte_to_binary(chars, bytes);
      ASSERT_LE(bytes[0], MAX_GROUP_LEAD) << c0 << "," << c1;
    }
  }
}

TEST(GroupCodec, NegativePackedValuesDecodeToNothingAboveSpace) {
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    const int bytes[GROUP_SIZE] = {
        static_cast<int>(0x80 + random() % 0x80), static_cast<int>(random() % 256),
        static_cast<int>(random() % 256), static_cast<int>(random() % 256)};
    int chars[GROUP_SIZE + 1];
    byte_to_ascii(bytes, chars);
    for (int k = 0; k < GROUP_SIZE; ++k) ASSERT_LE(chars[k], ' ');
  }
  const int lowest[GROUP_SIZE] = {0x80, 0, 0, 0};  // INT32_MIN
  int chars[GROUP_SIZE + 1];
  byte_to_ascii(lowest, chars);
  // -2147483648 % 91^4 = -21659857, whose digits are -28, -67, -55, -37.
  EXPECT_EQ(std::vector<int>(chars, chars + GROUP_SIZE), (std::vector<int>{4, -35, -23, -5}));
}

TEST(GroupCodec, GetascSplitsAPackedValue) {
  int chars[GROUP_SIZE + 1] = {9, 9, 9, 9, 9};
  EXPECT_EQ(getasc(0x02F3D726, chars), chars);
  EXPECT_EQ(text_of(std::vector<int>(chars, chars + 5), 5), std::string("abc \0", 5));
  getasc(68574961, chars);  // 91^4 wraps to zero digits: spaces, not NULs
  EXPECT_EQ(text_of(std::vector<int>(chars, chars + 4), 4), "    ");
  getasc(0, chars);
  EXPECT_EQ(std::vector<int>(chars, chars + 5), (std::vector<int>{0, 0, 0, 0, 0}));
}

}  // namespace
