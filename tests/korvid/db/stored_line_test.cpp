// Stored lines: an encoded line and its terminator, written, found again in
// the bytes of a file, cut short, made from plain lines, and the check of a
// file's first line.
#include "stored_line.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "db_entry_points.h"
#include "db_format.h"
#include "line_codec.h"
#include "line_codec_test_support.h"

namespace {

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
  const char *name = "stored_line_test_read_only.bin";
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

    cmn_bytes appended = {0x01, 0x02};
    ASSERT_TRUE(store_line(text.c_str(), appended));
    EXPECT_EQ(bytes_t(appended.begin() + 2, appended.end()), expected);
    EXPECT_EQ(appended[0], 0x01);
  }
  // No line feed: refused quietly, the bytes as they were.
  testing::internal::CaptureStdout();
  bytes_t out;
  EXPECT_FALSE(store_into("abc", 64, &out));
  cmn_bytes kept = {0x07};
  EXPECT_FALSE(store_line("abc", kept));
  EXPECT_EQ(kept, cmn_bytes{0x07});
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
