// The line codec: plain lines to the groups of an encoded line and back,
// golden lines, the group codec's groups, the padding decoding adds, and
// the bounds of the buffers given.
#include "line_codec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "db_entry_points.h"
#include "db_format.h"
#include "group_codec.h"
#include "line_codec_test_support.h"

namespace {

struct line_case {
  std::string text;
  bytes_t encoded;
  std::string decoded;  // all decoded characters, NULs included
};

const line_case LINE_CASES[] = {
    {"abc\n", {0x02, 0xF3, 0xD7, 0x26}, "abc "},
    {"abcd\n", {0x02, 0xF3, 0xD7, 0x6A, 0, 0, 0, 0}, std::string("abcd\0\0\0\0", 8)},
    {"\n", {0, 0, 0, 0}, std::string(4, '\0')},
    // Text after the last line feed is dropped; earlier line feeds are spaces.
    {"abc\nmore", {0x02, 0xF3, 0xD7, 0x26}, "abc "},
    {"ab\ncd\n", {0x02, 0xF3, 0xBF, 0x98, 0x03, 0x0D, 0xE7, 0x4C}, "ab cd   "},
    {"k1,x,2000-01-02,10:20\n",
     {0x03, 0x60, 0x8F, 0x46, 0x00, 0x8C, 0x47, 0xA6, 0x00, 0xB9, 0xA4, 0x76,
      0x00, 0x97, 0x87, 0x49, 0x00, 0xC5, 0x88, 0xB3, 0x00, 0xB7, 0xFA, 0x30},
     "k1,x,2000-01-02,10:20   "},
};

TEST(LineCodec, EncodesAndDecodesGoldenLines) {
  for (const line_case &c : LINE_CASES) {
    SCOPED_TRACE(c.text);
    const bytes_t encoded = encode(c.text);
    EXPECT_EQ(encoded, c.encoded);
    EXPECT_EQ(decode(encoded), c.decoded);
  }
}

// The line codec takes its own ways through whole groups; each group must
// still come out as the group codec has it. Every byte value stands in
// every position of a whole group and of the padded last group (but the
// two that end the text encoded); decoding
// meets every first byte, including those no encoder writes.
TEST(LineCodec, GroupsOfALineAreThoseOfTheGroupCodec) {
  for (int byte = 1; byte < 256; ++byte) {
    if (byte == '\n') continue;  // a NUL or a line feed ends the text encoded
    for (int position = 0; position < 7; ++position) {
      std::string text = "abcdefg";
      text[static_cast<size_t>(position)] = static_cast<char>(byte);
      text += '\n';
      SCOPED_TRACE(testing::Message() << "byte " << byte << " at " << position);
      const bytes_t encoded = encode(text.c_str());
      ASSERT_EQ(encoded.size(), 8u);
      for (size_t group = 0; group < 2; ++group) {
        int chars[GROUP_SIZE];
        for (size_t k = 0; k < GROUP_SIZE; ++k) {
          chars[k] = static_cast<signed char>(text[group * GROUP_SIZE + k]);
        }
        int bytes[GROUP_SIZE + 1];
        byte_to_binary(chars, bytes);
        for (size_t k = 0; k < GROUP_SIZE; ++k) {
          EXPECT_EQ(encoded[group * GROUP_SIZE + k], bytes[k]) << "group " << group;
        }
      }
    }
  }
  std::mt19937 random(5);
  for (int first = 0; first < 256; ++first) {
    for (int round = 0; round < 50; ++round) {
      const unsigned char data[GROUP_SIZE] = {
          static_cast<unsigned char>(first), static_cast<unsigned char>(random()),
          static_cast<unsigned char>(random()),
          static_cast<unsigned char>(round == 0 ? 0 : random())};
      char text[GROUP_SIZE + 1];
      size_t length = 0;
      ASSERT_EQ(line_to_ascii(data, GROUP_SIZE, text, sizeof text, &length), 0);
      const int bytes[GROUP_SIZE] = {data[0], data[1], data[2], data[3]};
      int chars[GROUP_SIZE + 1];
      byte_to_ascii(bytes, chars);
      for (size_t k = 0; k < GROUP_SIZE; ++k) {
        EXPECT_EQ(text[k], static_cast<char>(chars[k])) << first << " " << round << " " << k;
      }
    }
  }
}

TEST(LineCodec, DecodedTextFollowsThePaddingRule) {
  // L characters: a multiple of 4 comes back with four NULs after it, else
  // with 4 - L % 4 spaces; unless the last partial group was all spaces.
  std::mt19937 random(11);
  for (size_t l = 0; l <= 40; ++l) {
    std::string text;
    for (size_t i = 0; i < l; ++i) text.push_back(static_cast<char>('!' + random() % ('z' - '!')));
    const std::string decoded = decode(encode(text + "\n"));
    EXPECT_EQ(decoded.size(), (l / 4 + 1) * 4);
    const std::string padding = l % 4 == 0 ? std::string(4, '\0') : std::string(4 - l % 4, ' ');
    EXPECT_EQ(decoded, text + padding) << "L=" << l;
  }
  EXPECT_EQ(decode(encode("abcd  \n")), std::string("abcd\0\0\0\0", 8));
  const std::string aligned_spaces = decode(encode("abcd    efgh\n"));
  EXPECT_STREQ(aligned_spaces.c_str(), "abcd");
  EXPECT_EQ(decode(encode("ab  cd\n")), "ab  cd  ");
}

TEST(LineCodec, WithoutALineFeedPrintsNullPtrAndEncodesNothing) {
  unsigned char encoded[16];
  std::memset(encoded, 0x55, sizeof encoded);
  int length = 7;
  testing::internal::CaptureStdout();
  EXPECT_EQ(line_to_binary("abc", encoded, sizeof encoded, &length), 0);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "NULL PTR");
  EXPECT_EQ(length, 0);
  EXPECT_EQ(encoded[0], 0);
}

TEST(LineCodec, EncoderRefusesABufferTooSmallForDataAndNul) {
  const std::string text = "abcdefg\n";  // two groups: 8 bytes and a NUL
  unsigned char encoded[9];
  int length = 7;
  EXPECT_EQ(line_to_binary(text.c_str(), encoded, 9, &length), 0);
  EXPECT_EQ(length, 8);
  std::memset(encoded, 0x55, sizeof encoded);
  EXPECT_EQ(line_to_binary(text.c_str(), encoded, 8, &length), -1);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(bytes_t(encoded, encoded + 9), bytes_t(9, 0x55)) << "nothing stored";
  EXPECT_EQ(line_to_binary(text.c_str(), encoded, 0, &length), -1);
}

TEST(LineCodec, DecoderIsBoundedByDataAndCapacity) {
  const bytes_t data = encode("abcdefg\n");
  char text[16];
  size_t length = 5;
  // Exactly 8 characters and a NUL fit; one byte less does not.
  EXPECT_EQ(line_to_ascii(data.data(), data.size(), text, 9, &length), 0);
  EXPECT_EQ(length, 8u);
  std::memset(text, 'X', sizeof text);
  EXPECT_EQ(line_to_ascii(data.data(), data.size(), text, 8, &length), -1);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(text[8], 'X') << "no write beyond capacity";
  // A trailing part of a group is not decoded; no data gives an empty text.
  for (size_t size = 4; size < 8; ++size) {
    EXPECT_EQ(line_to_ascii(data.data(), size, text, sizeof text, &length), 0);
    EXPECT_EQ(std::string(text, length), "abcd");
  }
  EXPECT_EQ(line_to_ascii(data.data(), 0, text, 1, &length), 0);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(text[0], '\0');
}

}  // namespace
