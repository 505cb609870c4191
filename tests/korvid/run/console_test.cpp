// The console's answers: one line of input is one answer, however long it
// is up to a bound, and nothing of one line comes back as the answer to the
// next question. What is shown on the console shows no control character.
#include "console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_test_seams.h"
#include "run_test_support.h"

namespace {

using namespace std::string_literals;

std::string repeat(const std::string &text, size_t count) {
  std::string result;
  for (size_t i = 0; i < count; ++i) result += text;
  return result;
}

class ConsoleTest : public ScratchDir {
 protected:
  // Every answer that console_read_line gives for input, until it reports
  // the end (at most a thousand, so that a fault cannot loop for ever).
  std::vector<std::string> answers(const std::string &input) {
    console_restart();
    ScriptedConsole console(dir_, input);
    EXPECT_TRUE(console.ready());
    std::vector<std::string> result;
    char answer[ANSWER_SIZE];
    while (result.size() < 1000 && console_read_line(console.io(), answer)) {
      EXPECT_EQ(answer[ANSWER_SIZE - 1], '\0');
      result.emplace_back(answer);
    }
    return result;
  }
};

TEST_F(ConsoleTest, OneLineIsOneAnswerWhateverItsLengthAndNulBytesEndLines) {
  struct answer_case {
    const char *what;
    std::string input;
    std::vector<std::string> answers;
  };
  const std::string x255(255, 'x');
  const answer_case cases[] = {
      {"short lines", "12\n3\n", {"12", "3"}},
      {"empty lines", "\n\n", {"", ""}},
      {"no input", "", {}},
      {"255 characters fit whole", x255 + "\n2\n", {x255, "2"}},
      {"256 characters: the last one is dropped", x255 + "y\n2\n", {x255, "2"}},
      {"60,000 digits: the rest is dropped",
       "1" + std::string(59999, '9') + "\n2\n",
       {"1" + std::string(254, '9'), "2"}},
      {"the longest line read",
       std::string(ANSWER_LINE_MAX, '9') + "\n2\n",
       {std::string(255, '9'), "2"}},
      // A line that runs on, as from `yes | tr -d '\\n'`: input has ended,
      // and stays ended for every later question of the run.
      {"one character more: input counts as ended",
       "1\n" + std::string(ANSWER_LINE_MAX + 1, '9') + "\n2\n3\n",
       {"1"}},
      {"a last line without a line feed", "1\n7", {"1", "7"}},
      {"a long last line without a line feed", x255 + "zzz", {x255}},
      {"a carriage return is text", "1\r\n", {"1\r"}},
      // A NUL byte ends a line as a line feed does, so that a stream of
      // them ends.
      {"a NUL within a line", "ab\0cd\n"s, {"ab", "cd"}},
      {"NULs alone, without line feeds", "\0\0\0"s, {"", "", ""}},
      {"a NUL past the first 255 characters", x255 + "yy" + '\0' + "3\n", {x255, "3"}},
      {"more than 255 NULs", std::string(300, '\0'), std::vector<std::string>(300, "")},
      // Input saved by a Windows editor or shell.
      {"a UTF-8 byte order mark is no part of the first answer",
       "\xEF\xBB\xBF"
       "1\n2\n",
       {"1", "2"}},
      {"a UTF-8 byte order mark alone", "\xEF\xBB\xBF", {}},
      {"a byte order mark later is text",
       "1\n\xEF\xBB\xBF"
       "2\n",
       {"1",
        "\xEF\xBB\xBF"
        "2"}},
      {"the first bytes of a mark, then text",
       "\xEF\xBB"
       "1\n",
       {"\xEF\xBB"
        "1"}},
      {"one byte of a mark", "\xEF", {"\xEF"}},
      {"UTF-16's first byte, then text",
       "\xFF"
       "1\n",
       {"\xFF"
        "1"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(answers(c.input), c.answers);
  }
}

TEST(Shown, ControlCharactersShowVisibly) {
  struct shown_case {
    std::string text;
    std::string shown;
  };
  const shown_case cases[] = {
      {"plain.bin", "plain.bin"},
      {"\x1b[2J\x1b[Hfake prompt", "^[[2J^[[Hfake prompt"},
      {"tab\there, bell\a, DEL\x7f", "tab^Ihere, bell^G, DEL^?"},
      {"\x01\x1f", "^A^_"},
      {"caf\xc3\xa9.bin", "caf\xc3\xa9.bin"},  // UTF-8 passes as it is
      // C1 controls, a byte alone or in UTF-8, show as cat -v shows them;
      // continuation bytes in the same range (\xc3\x9f is sharp s) do not.
      {"a\x9b"
       "2Jb",
       "aM-^[2Jb"},
      {"a\xc2\x9b"
       "2Jb\xc2\x80",
       "aM-^[2JbM-^@"},
      {"stra\xc3\x9f"
       "e \xe2\x82\xac \xf0\x9f\x98\x80",
       "stra\xc3\x9f"
       "e \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"\xc2\xa0 \xc2", "\xc2\xa0 \xc2"},  // no-break space; a lead byte at the end
      {"\xe2\x9b", "\xe2M-^["},            // a character cut short
      {std::string(SHOWN_TEXT_MAX, '\x9b'), repeat("M-^[", SHOWN_TEXT_MAX)},
      {std::string(SHOWN_TEXT_MAX, 'n'), std::string(SHOWN_TEXT_MAX, 'n')},
      {std::string(SHOWN_TEXT_MAX + 1, 'n'), std::string(SHOWN_TEXT_MAX, 'n') + "..."},
      {std::string(SHOWN_TEXT_MAX, '\x1b'), repeat("^[", SHOWN_TEXT_MAX)},
  };
  for (const auto &c : cases) EXPECT_EQ(shown(c.text.c_str()).text, c.shown) << c.text.size();
}

// A name from inside a file is shown whole, NUL bytes included, and no byte
// of it raw; a character cut short by the text's end is not read past it.
TEST(Shown, ATextFromInsideAFileShowsEveryByte) {
  struct shown_case {
    std::string text;
    std::string shown;
  };
  const shown_case cases[] = {
      {"key\0x"s, "key^@x"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"\xff\xfek\xe4y", "M-^?M-~kM-dy"},
      {"a\xc2\x9b", "aM-^["},
      {"\xc3", "M-C"},
      {"\xe2\x82", "M-bM-^B"},
      {std::string(SHOWN_TEXT_MAX, '\xff'), repeat("M-^?", SHOWN_TEXT_MAX)},
      {std::string(SHOWN_TEXT_MAX + 1, '\0'), repeat("^@", SHOWN_TEXT_MAX) + "..."},
  };
  for (const auto &c : cases) {
    // Measured: the bytes after the text are never looked at.
    const std::string after = c.text + "\xa9\xa9\xa9";
    EXPECT_EQ(shown_inside(after.data(), c.text.size()).text, c.shown) << c.text.size();
  }
}

// Input in UTF-16 (as Windows PowerShell 5 writes a file with ">") holds a
// NUL in every other byte: it is no answers at all, and the note says why.
TEST_F(ConsoleTest, UTF16InputIsNoAnswers) {
  struct utf16_case {
    const char *what;
    std::string input;
    const char *order;
  };
  const utf16_case cases[] = {
      {"little-endian",
       "\xFF\xFE"
       "1\0\r\0\n\0"s,
       "little-endian"},
      {"big-endian",
       "\xFE\xFF\0"
       "1\0\r\0\n"s,
       "big-endian"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    console_restart();
    ScriptedConsole console(dir_, c.input);
    ASSERT_TRUE(console.ready());
    char answer[ANSWER_SIZE];
    EXPECT_FALSE(console_read_line(console.io(), answer));
    EXPECT_FALSE(console_read_line(console.io(), answer)) << "input stays ended";
    EXPECT_EQ(console.notes(), "korvid: standard input is UTF-16 text (it begins with a UTF-16 "s +
                                   c.order +
                                   " byte order mark); answers are read as UTF-8 or ASCII text, "
                                   "so none was taken\n");
  }
}

}  // namespace
