// The header constants reader: the constants text of a file's first
// stored line, never cut.
#include "const_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "db_entry_points.h"
#include "db_format.h"
#include "db_test_support.h"

namespace {

using ConstReaderTest = DatabaseFiles;

const std::string CONSTANTS = "0.010000,0.010000,0.010000,0.010000,0.010000";

TEST_F(ConstReaderTest, GetConstReturnsTheTextAfterTheFirstComma) {
  struct const_case {
    std::vector<std::string> lines;
    std::string constants;  // with the trailing spaces of decoding
  };
  const const_case cases[] = {
      // 63 characters: one space of padding comes back.
      {{"HAYSTACK_DEF_CONST," + CONSTANTS, "k1,x,2000-01-02,10:20"}, CONSTANTS + " "},
      {{"HAYSTACK_DEF_CONST,0.02,0.02,0.02,0.02,0.02"}, "0.02,0.02,0.02,0.02,0.02 "},
      // 64 characters: the all-space last group decodes to NULs.
      {{"HAYSTACK_DEF_CONST,0.010000,0.010000,0.010000,0.010000,0.0100000"},
       "0.010000,0.010000,0.010000,0.010000,0.0100000"},
      // Only the first 18 characters are compared.
      {{"HAYSTACK_DEF_CONSTXYZ,1,2"}, "1,2   "},
      {{"HAYSTACK_DEF_CONST,"}, " "},
      // The pair 0A 7D inside a group (" s E") does not end the line.
      {{"HAYSTACK_DEF_CONST,1 s E2"}, "1 s E2   "},
  };
  for (const const_case &c : cases) {
    SCOPED_TRACE(c.lines[0]);
    const std::string name = write_lines("const.bin", c.lines);
    char constants[CONST_LINE_SIZE] = {};
    EXPECT_EQ(kv_crypt_binary_get_const(name.c_str(), constants), 0);
    EXPECT_EQ(std::string(constants), c.constants);
  }
}

TEST_F(ConstReaderTest, GetConstFailsWithoutAConstantsLineFirst) {
  const bytes_t torn{0x03, 0x60, 0x8F, 0x46, 0x0A, 0x7D};
  struct no_const_case {
    const char *what;
    std::string name;
  };
  const no_const_case cases[] = {
      {"missing", path("missing.bin")},
      {"empty", write("empty.bin", {})},
      {"keyword alone", write_lines("bare.bin", {"HAYSTACK_DEF_CONST"})},
      {"entry first", write_lines("late.bin", {"k1,x,1,2", "HAYSTACK_DEF_CONST," + CONSTANTS})},
      {"lower case", write_lines("lower.bin", {"haystack_def_const," + CONSTANTS})},
      {"first line torn", write("torn.bin", torn)},
      // Four spaces on a group boundary end the decoded text before the comma.
      {"comma after NULs", write_lines("nul.bin", {"HAYSTACK_DEF_CONST      ,1"})},
      {"not a database", write("text.bin", {'H', 'A', 'Y', '\n'})},
  };
  for (const no_const_case &c : cases) {
    char constants[CONST_LINE_SIZE];
    std::memset(constants, 'X', sizeof constants);
    EXPECT_EQ(kv_crypt_binary_get_const(c.name.c_str(), constants), -1) << c.what;
    EXPECT_EQ(constants[0], '\0') << c.what;
  }
}

TEST_F(ConstReaderTest, GetConstKeepsAConstantsLineOf255CharactersAndNeverCutsOne) {
  // Keyword and comma are 19 characters. Up to 236 more make a line of at
  // most 255, which the merged file keeps whole; what comes back holds the
  // spaces decoding pads the line with (234 come back as 237).
  struct fitting_case {
    size_t length;
    size_t padding;
  };
  for (const fitting_case &c : {fitting_case{233, 0}, {234, 3}, {235, 2}, {236, 1}}) {
    const std::string text(c.length, '1');
    char constants[CONST_LINE_SIZE] = {};
    const std::string name = "fits" + std::to_string(c.length) + ".bin";
    ASSERT_EQ(kv_crypt_binary_get_const(write_lines(name, {"HAYSTACK_DEF_CONST," + text}).c_str(),
                                        constants),
              0)
        << c.length;
    EXPECT_EQ(std::string(constants), text + std::string(c.padding, ' ')) << c.length;
  }

  char constants[CONST_LINE_SIZE] = {};
  const std::vector<std::string> too_long = {
      "HAYSTACK_DEF_CONST," + std::string(237, '1'),
      // Spaces of its own count, but for those padding could have given.
      "HAYSTACK_DEF_CONST," + std::string(236, '1') + "  1",
      "HAYSTACK_DEF_CONST," + std::string(5000, '1'),
      // A first field that goes on for thousands of characters: an entry
      // whose key is too long, and no text that a merged file could keep.
      "HAYSTACK_DEF_CONST" + std::string(5000, 'K') + ",1,2",
  };
  for (const std::string &line : too_long) {
    const std::string bytes = stored(line);
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    EXPECT_EQ(read_constants_bytes(data, bytes.size(), constants), CONSTANTS_TOO_LONG)
        << line.size();
    EXPECT_EQ(constants[0], '\0');
  }
}

TEST_F(ConstReaderTest, ConstantsEndWhereTheLinesTextEnds) {
  // Four spaces on a group boundary, and "{   " packed, end the text as
  // every reader reads it; what follows is no part of the constants.
  const bytes_t spaces = pack({"HAYSTACK_DEF_CONST,0.020    9.99"});
  char constants[CONST_LINE_SIZE] = {};
  ASSERT_EQ(read_constants_bytes(spaces.data(), spaces.size(), constants), CONSTANTS_FOUND);
  EXPECT_EQ(std::string(constants), "0.020");

  bytes_t brace = pack({"HAYSTACK_DEF_CONST,0.020"});  // 24 characters: 6 groups, then 0
  const bytes_t spaces_beyond_radix = {0x04, 0x16, 0x5E, 0xF1};
  brace.insert(brace.begin() + 24, spaces_beyond_radix.begin(), spaces_beyond_radix.end());
  ASSERT_EQ(read_constants_bytes(brace.data(), brace.size(), constants), CONSTANTS_FOUND);
  EXPECT_EQ(std::string(constants), "0.020");
}

TEST_F(ConstReaderTest, ConstantsAreReadFromTheBytesGiven) {
  const bytes_t bytes = pack({"HAYSTACK_DEF_CONST,0.02,0.02,0.02,0.02,0.02", "k,v"});
  char constants[CONST_LINE_SIZE] = {};
  ASSERT_EQ(read_constants_bytes(bytes.data(), bytes.size(), constants), CONSTANTS_FOUND);
  EXPECT_EQ(std::string(constants), "0.02,0.02,0.02,0.02,0.02 ");
  EXPECT_EQ(read_constants_bytes(bytes.data(), 0, constants), CONSTANTS_NONE);
  EXPECT_EQ(constants[0], '\0');
}

}  // namespace
