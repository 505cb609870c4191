// The one judgement of a database file: what korvid takes whole as its
// output, and the first problem of what it would not, with its offset.
#include "db_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db_format.h"
#include "db_test_support.h"

namespace {

// With the keyword and comma this text makes a line of 63 characters. The encoder pads that to 64
// characters, 16 groups of four bytes, and adds a 3-byte terminator, so the stored line is 67
// bytes.
const std::string CONSTANTS = "0.010000,0.010000,0.010000,0.010000,0.010000";

// Wraps judge_database so that the cases can be written as bytes_t values; the verdict is read
// only through the fields the tests check.
database_verdict judge(const bytes_t &bytes) {
  return judge_database(bytes.data(), bytes.size());
}

// Cuts the terminator from a packed line so that raw groups can be appended and the line closed
// again by groups(); the line must hold at least TERMINATOR_SIZE bytes.
bytes_t without_terminator(bytes_t line) {
  line.resize(line.size() - TERMINATOR_SIZE);
  return line;
}

// A stored line of raw groups, as no encoder writes them.
bytes_t groups(const bytes_t &data) {
  // The appended 0A 7D 0A only closes a line when data is a whole number of four-byte groups: the
  // malformed case "terminator off the boundary" is refused.
  return data + bytes_t{0x0A, 0x7D, 0x0A};
}

// lines counts every stored line walked. hidden_text_lines counts lines whose text ends at four
// aligned spaces, or at "{   " packed, before their bytes end. later_constants_lines counts
// constants lines after the first line. A sound verdict has no problems.
TEST(Judgement, AcceptsWhatAMergeKeepsAsReadersReadIt) {
  const std::string constants = "HAYSTACK_DEF_CONST," + CONSTANTS;
  const bytes_t abc = {0x02, 0xF3, 0xD7, 0x26};                  // "abc "
  const bytes_t key = {0x03, 0x60, 0x8F, 0x46};                  // "k1,x"
  const bytes_t spaces_beyond_radix = {0x04, 0x16, 0x5E, 0xF1};  // "{   "
  struct sound_case {
    const char *what;
    bytes_t bytes;
    size_t lines;
    size_t hidden_text_lines;
    size_t later_constants_lines;
  };
  // In "value of 253 and its padding", key, comma and value make 255 + 1 + 253 = 509 characters,
  // and the encoder pads them to 512. The three padding spaces do not make the value too long,
  // while a value of 256 below is refused.
  const sound_case cases[] = {
      {"empty", {}, 0, 0, 0},
      {"constants alone", pack({constants}), 1, 0, 0},
      {"constants and entries", pack({constants, "k1,x,2000-01-02,10:20", "k2,y,,"}), 3, 0, 0},
      {"no constants line", pack({"k1,x,2000-01-02,10:20"}), 1, 0, 0},
      {"key and value of 255", pack({std::string(255, 'k') + "," + std::string(255, 'v')}), 1, 0,
       0},
      {"value of 253 and its padding", pack({std::string(255, 'k') + "," + std::string(253, 'v')}),
       1, 0, 0},
      {"the pair 0A 7D in a group", pack({"k, s E"}), 1, 0, 0},
      {"an empty value", pack({"k,"}), 1, 0, 0},
      {"a key that only begins like the keyword", pack({"HAYSTACK_DEF_CONSTX,1", "k,v"}), 2, 0, 0},
      {"a constants line of 255 characters", pack({"HAYSTACK_DEF_CONST," + std::string(236, '1')}),
       1, 0, 0},
      // The encoder's all-space last group, and more of them, end the text.
      {"all-space groups at the end", groups(without_terminator(pack({"k,ab"})) + bytes_t(8, 0)), 1,
       0, 0},
      // Readers end the text at four spaces on a group boundary; what follows
      // them no reader sees.
      {"text after four aligned spaces",
       pack({constants, "k1,a    rest,2001-01-01,1", "k2,b    c"}), 3, 2, 0},
      {"text after \"{   \" packed", groups(key + spaces_beyond_radix + abc), 1, 1, 0},
      {"\"{   \" packed at the end", groups(key + spaces_beyond_radix), 1, 1, 0},
      {"four aligned spaces in the constants line", pack({constants + "     9.99", "k1,x"}), 2, 1,
       0},
      // Only the first line gives the constants: two files one after the other.
      {"a second constants line", pack({constants, "k1,x", constants, "k2,y"}), 4, 0, 1},
      {"a constants line not first", pack({"k1,x", "HAYSTACK_DEF_CONST,1"}), 2, 0, 1},
  };
  for (const sound_case &c : cases) {
    const database_verdict verdict = judge(c.bytes);
    // The verdict's reason is printed so that a case judged unsound shows why.
    EXPECT_EQ(verdict.status, DATABASE_SOUND) << c.what << ": " << verdict.reason;
    EXPECT_EQ(verdict.problems, 0U) << c.what;
    EXPECT_EQ(verdict.lines, c.lines) << c.what;
    EXPECT_EQ(verdict.hidden_text_lines, c.hidden_text_lines) << c.what;
    EXPECT_EQ(verdict.later_constants_lines, c.later_constants_lines) << c.what;
  }
}

TEST(Judgement, FindsTheFirstLineAMergeWouldDropOrChange) {
  const bytes_t good = pack({"HAYSTACK_DEF_CONST," + CONSTANTS, "k1,x,2000-01-02,10:20"});
  const size_t end = good.size();                // 67 + 27 bytes
  const bytes_t abc = {0x02, 0xF3, 0xD7, 0x26};  // "abc "
  struct damaged_case {
    const char *what;
    bytes_t bytes;
    size_t offset;
    const char *reason;
  };
  // In "constants that would shift", ",a" ends at character 20, so the spaces stand at 21 to 24,
  // off the group boundaries. Written back after the 19-character "HAYSTACK_DEF_CONST,", they
  // would stand at 20 to 23, on a boundary, and end the text. In "a group above four after the
  // text's end", 4 bytes of "abc " and 4 zero bytes come first, so the bad group starts at end +
  // 8.
  const damaged_case cases[] = {
      {"torn last line", good + bytes_t{0x03, 0x60, 0x8F, 0x46, 0x0A, 0x7D}, end,
       "bytes after the last stored line"},
      {"one stray byte", good + bytes_t{0x00}, end, "bytes after the last stored line"},
      {"a line without a comma", good + pack({"lonely"}), end, "a stored line without a comma"},
      {"an empty line", good + pack({""}), end, "a stored line without a comma"},
      {"four spaces before the first comma", good + pack({"abcd    ,x"}), end,
       "a stored line without a comma"},
      {"a line of commas", good + pack({",,,,"}), end,
       "a stored line that begins with a comma, without a key"},
      {"a leading comma", good + pack({",ab,xy    z"}), end,
       "a stored line that begins with a comma, without a key"},
      {"the keyword without a comma", good + pack({"HAYSTACK_DEF_CONST"}), end,
       "a stored line without a comma"},
      {"a key too long", good + pack({std::string(256, 'k') + ",v"}), end,
       "an entry with a key or value longer than 255 characters"},
      {"a value too long", good + pack({"k," + std::string(256, 'v')}), end,
       "an entry with a key or value longer than 255 characters"},
      {"a group above four", good + groups(bytes_t{0x80, 0, 0, 0x1B} + abc), end,
       "a group begins with a byte above 4, which no encoder writes"},
      // Readers that look for the terminator a byte at a time cannot agree
      // on where such a line ends, whether or not its text ended before.
      {"a group above four after the text's end",
       good + groups(abc + bytes_t{0, 0, 0, 0} + bytes_t{0x0A, 0x7D, 0x00, 0x00}), end + 8,
       "a group begins with a byte above 4, which no encoder writes"},
      {"a constants text too long", pack({"HAYSTACK_DEF_CONST," + std::string(237, '1')}), 0,
       "a constants line too long to keep whole"},
      // After the longer key its text would stand on other group
      // boundaries: four spaces there end the line.
      {"constants that would shift", pack({"HAYSTACK_DEF_CONSTX,a    b"}), 0,
       "a constants line that would not be written back as it reads"},
      {"damage before good lines", pack({"k1,x", "nocomma", "k2,y"}), 11,
       "a stored line without a comma"},
  };
  for (const damaged_case &c : cases) {
    const database_verdict verdict = judge(c.bytes);
    EXPECT_EQ(verdict.status, DATABASE_DAMAGED) << c.what;
    // The offset is the byte offset at which the first problem line starts.
    EXPECT_EQ(verdict.offset, c.offset) << c.what;
    EXPECT_STREQ(verdict.reason, c.reason) << c.what;
  }
}

TEST(Judgement, CountsEveryProblemAndWalksEveryLine) {
  // The file has five lines and two stray bytes, so there are three problems: "nocomma", ",lead"
  // and the tail. "k1,x" has 4 characters, so it packs to its group plus the encoder's all-space
  // group, 8 bytes, and with the terminator 11 bytes; "nocomma" therefore starts at offset 11.
  const bytes_t bytes = pack({"k1,x", "nocomma", "k2,y", ",lead", "k3,z"}) + bytes_t{0x00, 0x01};
  const database_verdict verdict = judge(bytes);
  EXPECT_EQ(verdict.problems, 3U);
  EXPECT_EQ(verdict.offset, 11U);

  // The walk reads past each problem: the lines after damage are there.
  database_walk walk = start_database_walk(bytes.data(), bytes.size());
  judged_line line;
  std::vector<std::string> problems;
  size_t readable = 0;
  while (walk_next_line(&walk, &line)) {
    // readable is true for all five lines, including the two with problems; only the stray bytes
    // are not read as a line.
    readable += line.readable ? 1 : 0;
    if (line.problem != nullptr) problems.emplace_back(line.problem);
  }
  EXPECT_EQ(readable, 5U);
  EXPECT_EQ(problems, (std::vector<std::string>{"a stored line without a comma",
                                                "a stored line that begins with a comma, without "
                                                "a key"}));
  // The two stray bytes are reported as the tail; they are the third problem, the one no line
  // carries.
  EXPECT_EQ(walk_tail_size(walk), 2U);
}

// Every case fails before any line can be trusted, so there is no offset to check, only the status
// and reason. The 20000 zero bytes never meet a terminator.
TEST(Judgement, RefusesBytesThatAreNoDatabase) {
  struct malformed_case {
    const char *what;
    bytes_t bytes;
  };
  const malformed_case cases[] = {
      {"text", {'a', 'b', 'c', '\n'}},
      {"torn first line", {0x02, 0xF3, 0xD7, 0x26, 0x0A, 0x7D}},
      {"terminator alone", {0x0A, 0x7D, 0x0A}},
      {"lead above four", {0x05, 0x00, 0x00, 0x00, 0x0A, 0x7D, 0x0A}},
      {"terminator off the boundary", {0x00, 0x00, 0x0A, 0x7D, 0x0A}},
      {"zeros without terminator", bytes_t(20000, 0x00)},
  };
  for (const malformed_case &c : cases) {
    const database_verdict verdict = judge(c.bytes);
    EXPECT_EQ(verdict.status, DATABASE_MALFORMED) << c.what;
    EXPECT_STREQ(verdict.reason, "not a database file") << c.what;
  }
}

}  // namespace
