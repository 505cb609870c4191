// The group codec, the line codec and stored lines: golden bytes, round
// trips and truncation.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "db_format.h"
#include "group_codec.h"
#include "line_codec.h"
#include "stored_line.h"

namespace {

using bytes_t = std::vector<unsigned char>;

std::string text_of(const std::vector<int> &chars, size_t count) {
  std::string text;
  for (size_t k = 0; k < count; ++k) text.push_back(static_cast<char>(chars[k]));
  return text;
}

// ---------------------------------------------------------------- groups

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

// ---------------------------------------------------------------- lines

bytes_t encode(const std::string &text) {
  unsigned char encoded[ENCODED_LINE_MAX * 4 + 1];
  int length = -1;
  EXPECT_EQ(line_to_binary(text.c_str(), encoded, sizeof encoded, &length), 0);
  EXPECT_EQ(encoded[length], 0) << "a NUL follows the data";
  return bytes_t(encoded, encoded + length);
}

std::string decode(const bytes_t &data) {
  std::vector<char> text(data.size() + 1, 'X');
  size_t length = 99;
  EXPECT_EQ(line_to_ascii(data.data(), data.size(), text.data(), text.size(), &length), 0);
  EXPECT_EQ(text[length], '\0');
  return std::string(text.data(), length);
}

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

// ---------------------------------------------------------------- stored lines

bytes_t stored(const std::string &text) {
  bytes_t out = encode(text);
  out.insert(out.end(), TERMINATOR, TERMINATOR + TERMINATOR_SIZE);
  return out;
}

// Every stored line of bytes, as data.
std::vector<bytes_t> read_all(const bytes_t &bytes) {
  std::vector<bytes_t> lines;
  size_t offset = 0;
  stored_line line{};
  while (read_stored_line(bytes.data(), bytes.size(), &offset, &line) == STORED_LINE_FOUND) {
    EXPECT_EQ(line.size % GROUP_SIZE, 0u);
    EXPECT_GE(line.size, static_cast<size_t>(GROUP_SIZE));
    lines.emplace_back(line.data, line.data + line.size);
    if (lines.size() > bytes.size()) break;
  }
  return lines;
}

TEST(StoredLine, PrintBinaryLineWritesDataThenTerminator) {
  FILE *file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const bytes_t data = encode("abcd\n");  // holds NUL bytes
  EXPECT_EQ(print_binary_line(file, data.data(), static_cast<int>(data.size())), 0);
  std::rewind(file);
  unsigned char back[32];
  const size_t got = std::fread(back, 1, sizeof back, file);
  std::fclose(file);
  EXPECT_EQ(bytes_t(back, back + got),
            (bytes_t{0x02, 0xF3, 0xD7, 0x6A, 0, 0, 0, 0, 0x0A, 0x7D, 0x0A}));
}

TEST(StoredLine, PrintBinaryLineReportsAStreamError) {
  const char *name = "codec_test_read_only.bin";
  FILE *file = std::fopen(name, "wb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  // A stream opened for reading only cannot be written.
  FILE *read_only = std::fopen(name, "rb");
  ASSERT_NE(read_only, nullptr);
  const bytes_t data = encode("abc\n");
  EXPECT_EQ(print_binary_line(read_only, data.data(), static_cast<int>(data.size())), -1);
  EXPECT_EQ(print_binary_line(read_only, data.data(), -1), -1);
  std::fclose(read_only);
  std::remove(name);
}

TEST(StoredLine, ReadsGoldenStoredLines) {
  EXPECT_EQ(stored("abc\n"), (bytes_t{0x02, 0xF3, 0xD7, 0x26, 0x0A, 0x7D, 0x0A}));
  const std::string constants = "HAYSTACK_DEF_CONST,0.010000,0.010000,0.010000,0.010000,0.010000";
  ASSERT_EQ(constants.size(), 63u);
  const bytes_t file = stored(constants + "\n");
  EXPECT_EQ(file.size(), 67u);
  const std::vector<bytes_t> lines = read_all(file);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), 64u);
  EXPECT_EQ(decode(lines[0]), constants + " ");
}

TEST(StoredLine, OffsetsAdvanceOverConsecutiveLines) {
  const bytes_t first = stored("HAYSTACK_DEF_CONST,1,2,3,4,5\n");
  const bytes_t second = stored("k1,x,2000-01-02,10:20\n");
  bytes_t file = first;
  file.insert(file.end(), second.begin(), second.end());
  size_t offset = 0;
  stored_line line{};
  ASSERT_EQ(read_stored_line(file.data(), file.size(), &offset, &line), STORED_LINE_FOUND);
  EXPECT_EQ(line.data, file.data());
  EXPECT_EQ(offset, first.size());
  ASSERT_EQ(read_stored_line(file.data(), file.size(), &offset, &line), STORED_LINE_FOUND);
  EXPECT_EQ(line.data, file.data() + first.size());
  EXPECT_EQ(line.size, 24u);
  EXPECT_EQ(offset, file.size());
  const stored_line before = line;
  EXPECT_EQ(read_stored_line(file.data(), file.size(), &offset, &line), STORED_LINE_END);
  EXPECT_EQ(offset, file.size());
  EXPECT_EQ(line.data, before.data);
}

TEST(StoredLine, TerminatorPairInsideAGroupDoesNotSplitTheLine) {
  // " s E" packs to 00 0A 7D 00 and " s O" to 00 0A 7D 0A: both hold the
  // terminator's bytes off the group boundary.
  for (const std::string text : {"abcd s Eefgh\n", "ab s E\n", "abcd s O\n", " s O s E s O\n"}) {
    SCOPED_TRACE(text);
    const bytes_t file = stored(text);
    const std::vector<bytes_t> lines = read_all(file);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], encode(text));
  }
}

TEST(StoredLine, NoLineInEmptyOrTerminatorOnlyOrMisalignedBytes) {
  const bytes_t cases[] = {
      {},
      {0x0A, 0x7D, 0x0A},                    // no group before the terminator
      {0x0A, 0x7D, 0x0A, 0x0A, 0x7D, 0x0A},  // its second copy stands at 3
      {0x01, 0x02, 0x0A, 0x7D, 0x0A},        // off the group boundary
      {0x01, 0x02, 0x03, 0x04, 0x05, 0x0A, 0x7D, 0x0A},
      {0x01, 0x02, 0x03, 0x04, 0x0A, 0x7D},  // terminator cut short
  };
  for (const bytes_t &bytes : cases) {
    size_t offset = 0;
    stored_line line{};
    EXPECT_EQ(read_stored_line(bytes.data(), bytes.size(), &offset, &line), STORED_LINE_END);
    EXPECT_EQ(offset, 0u);
  }
  // An offset at or past the end.
  const bytes_t file = stored("abc\n");
  for (size_t offset : {file.size(), file.size() + 5}) {
    stored_line line{};
    EXPECT_EQ(read_stored_line(file.data(), file.size(), &offset, &line), STORED_LINE_END);
  }
}

TEST(StoredLine, EveryShorterPrefixOfAStoredLineReadsAsNoLine) {
  for (const std::string text : {"abc\n", "k1,x,2000-01-02,10:20\n", "abcd s Eefgh\n"}) {
    const bytes_t file = stored(text);
    for (size_t size = 0; size < file.size(); ++size) {
      size_t offset = 0;
      stored_line line{};
      EXPECT_EQ(read_stored_line(file.data(), size, &offset, &line), STORED_LINE_END)
          << text << " cut to " << size;
      EXPECT_EQ(offset, 0u);
    }
  }
}

TEST(StoredLine, TornTailAndTrailingBytesEndTheFile) {
  const bytes_t first = stored("HAYSTACK_DEF_CONST,1,2,3,4,5\n");
  const bytes_t second = stored("k1,x,2000-01-02,10:20\n");
  bytes_t file = first;
  file.insert(file.end(), second.begin(), second.end());
  for (size_t size = first.size(); size < file.size(); ++size) {
    const std::vector<bytes_t> lines = read_all(bytes_t(file.begin(), file.begin() + size));
    ASSERT_EQ(lines.size(), 1u) << size;
    EXPECT_EQ(lines[0], bytes_t(first.begin(), first.end() - TERMINATOR_SIZE));
  }
  bytes_t trailing = file;
  trailing.insert(trailing.end(), {0x01, 0x0A, 0x7D, 0x0A, 0x02});
  EXPECT_EQ(read_all(trailing).size(), 2u);
}

TEST(StoredLine, WriterOutputReadsBackUnchanged) {
  // Random lines over every character value, each encoded and stored as the
  // writer stores them, read back group for group.
  std::mt19937 random(3);
  for (int round = 0; round < 200; ++round) {
    bytes_t file;
    std::vector<bytes_t> written;
    const int count = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < count; ++i) {
      std::string text;
      const size_t size = random() % 300;
      for (size_t k = 0; k < size; ++k) {
        // Mostly the characters that produce 0A 7D pairs (" s E" and kin).
        const char pick[] = {' ', 's', 'E', 'O', '\n', '\x7f', '\0'};
        char c = static_cast<char>(random() % 7 < 3 ? pick[random() % 6] : random() % 256);
        if (c == '\0') c = 'x';
        text.push_back(c);
      }
      text.push_back('\n');
      written.push_back(encode(text));
      const bytes_t line = stored(text);
      file.insert(file.end(), line.begin(), line.end());
    }
    ASSERT_EQ(read_all(file), written) << "round " << round;
  }
}

// Runs store(out, size) over a buffer of exactly capacity bytes and a guard
// after it; the bytes stored, or nothing when it refused.
template <typename Store>
bool store_checked(size_t capacity, bytes_t *out, Store store) {
  bytes_t buffer(capacity + GROUP_SIZE, 0x55);
  size_t size = 99;
  const bool stored_ok = store(buffer.data(), &size);
  EXPECT_EQ(bytes_t(buffer.begin() + static_cast<ptrdiff_t>(capacity), buffer.end()),
            bytes_t(GROUP_SIZE, 0x55))
      << "nothing written beyond capacity";
  if (!stored_ok) {
    EXPECT_EQ(size, 0u);
  }
  out->assign(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(size));
  return stored_ok;
}

bool store_into(const std::string &plain, size_t capacity, bytes_t *out) {
  return store_checked(capacity, out, [&](unsigned char *buffer, size_t *size) {
    return store_line_into(plain.c_str(), buffer, capacity, size);
  });
}

// bytes[0..length) of plain, stored measured.
bool store_measured(const std::string &plain, size_t length, size_t capacity, bytes_t *out) {
  return store_checked(capacity, out, [&](unsigned char *buffer, size_t *size) {
    return store_measured_line_into(plain.data(), length, buffer, capacity, size);
  });
}

TEST(StoredLine, StoreLineIsTheEncodedLineAndTheTerminator) {
  for (const std::string text : {"abc\n", "abcd\n", "\n", "abc\nmore", "ab\ncd\n",
                                 "k1,x,2000-01-02,10:20\n", "abcd s Eefgh\n"}) {
    SCOPED_TRACE(text);
    const bytes_t expected = stored(text);
    bytes_t out;
    EXPECT_TRUE(store_into(text, expected.size(), &out));
    EXPECT_EQ(out, expected);
    EXPECT_FALSE(store_into(text, expected.size() - 1, &out));

    bytes_t appended = {0x01, 0x02};
    ASSERT_TRUE(store_line(text.c_str(), appended));
    EXPECT_EQ(bytes_t(appended.begin() + 2, appended.end()), expected);
    EXPECT_EQ(appended[0], 0x01);
  }
  // No line feed: refused quietly, the bytes as they were.
  testing::internal::CaptureStdout();
  bytes_t out;
  EXPECT_FALSE(store_into("abc", 64, &out));
  bytes_t kept = {0x07};
  EXPECT_FALSE(store_line("abc", kept));
  EXPECT_EQ(kept, bytes_t{0x07});
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The writer stores its lines measured; each must come out byte for byte as
// store_line_into has it. Texts of every length modulo the group, characters
// above 127 and below a space, the longest line the writer writes, and
// random lines of every length up to it. What follows the measured length
// (here a second line) must not be read.
TEST(StoredLine, MeasuredLineIsStoredAsStoreLineIntoStoresIt) {
  std::vector<std::string> texts = {"",
                                    "a",
                                    "ab",
                                    "abc",
                                    "abcd",
                                    "abcde",
                                    "abcdef",
                                    "abcdefg",
                                    "abcdefgh",
                                    "abcdefghi",
                                    "    ",
                                    "   ",
                                    "ab\ncd",
                                    "\x80\xff{|}~\x7f",
                                    "\t\r\x01\x1f \xc3\xa9",
                                    "k1,x,2000-01-02,10:20",
                                    std::string(TEXT_MAX, 'k') + "," + std::string(TEXT_MAX, '~')};
  std::mt19937 random(17);
  for (size_t size = 0; size < static_cast<size_t>(PLAIN_LINE_MAX); ++size) {
    std::string text;
    for (size_t k = 0; k < size; ++k) text.push_back(static_cast<char>(1 + random() % 255));
    texts.push_back(text);
  }
  for (const std::string &text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    const std::string line = text + "\n";
    ASSERT_LE(line.size(), static_cast<size_t>(PLAIN_LINE_MAX));
    bytes_t expected;
    ASSERT_TRUE(store_into(line, STORED_LINE_MAX, &expected));
    bytes_t out;
    EXPECT_TRUE(store_measured(line + "tail\n", line.size(), STORED_LINE_MAX, &out));
    EXPECT_EQ(out, expected);
    EXPECT_TRUE(store_measured(line, line.size(), expected.size(), &out));
    EXPECT_EQ(out, expected);
    EXPECT_FALSE(store_measured(line, line.size(), expected.size() - 1, &out));
  }
  // Nothing measured, or a measured line that does not end with its line feed.
  bytes_t out;
  EXPECT_FALSE(store_measured("\n", 0, STORED_LINE_MAX, &out));
  EXPECT_FALSE(store_measured("abc\n", 3, STORED_LINE_MAX, &out));
  EXPECT_FALSE(store_measured("abc\n", 3, 0, &out));
  EXPECT_FALSE(store_measured("\n", 1, TERMINATOR_SIZE, &out));
}

TEST(StoredLine, StartCheckJudgesTheFirstLine) {
  const bytes_t good = stored("k1,x,2000-01-02,10:20\n");
  struct start_case {
    bytes_t bytes;
    stored_line_form form;
  };
  const start_case cases[] = {
      {{}, LINE_INCOMPLETE},
      {good, LINE_WELL_FORMED},
      {{0x04, 0xFF, 0xFF, 0xFF, 0x0A, 0x7D, 0x0A}, LINE_WELL_FORMED},
      {{0x00, 0x0A, 0x7D, 0x00, 0x0A, 0x7D, 0x0A}, LINE_WELL_FORMED},
      {{0x05, 0x00, 0x00, 0x00, 0x0A, 0x7D, 0x0A}, LINE_MALFORMED},
      {{0x00, 0x00, 0x00, 0x00, 0x05}, LINE_MALFORMED},
      {{0x0A, 0x7D, 0x0A}, LINE_MALFORMED},
      {{0x00, 0x00, 0x00, 0x00, 0x0A, 0x7E}, LINE_MALFORMED},
      {{0x00, 0x00, 0x00, 0x00, 0x0A, 0x7D, 0x0B}, LINE_MALFORMED},
      {{'H', 'e', 'l', 'l', 'o'}, LINE_MALFORMED},
      {{0x00, 0x00, 0x00, 0x00, 0x0A, 0x7D}, LINE_INCOMPLETE},
  };
  for (const start_case &c : cases) {
    EXPECT_EQ(check_stored_line_start(c.bytes.data(), c.bytes.size()), c.form)
        << testing::PrintToString(c.bytes);
  }
  for (size_t size = 0; size < good.size(); ++size) {
    EXPECT_EQ(check_stored_line_start(good.data(), size), LINE_INCOMPLETE) << size;
  }
  // What follows the first line does not matter.
  bytes_t more = good;
  more.insert(more.end(), {0xFF, 0xFF});
  EXPECT_EQ(check_stored_line_start(more.data(), more.size()), LINE_WELL_FORMED);
}

}  // namespace
