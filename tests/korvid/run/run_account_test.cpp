// The account of a run: counts grouped by thousands the same whatever the
// locale, and its words in the singular where a count is one.
#include "run_account.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <string>

#include "run_test_support.h"

namespace {

TEST(CountText, GroupsThreeDigitsWithCommasWhateverTheLocale) {
  struct count_case {
    long count;
    const char *text;
  };
  const count_case cases[] = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {1204, "1,204"},
      {100000, "100,000"},
      {1234567, "1,234,567"},
      {-1204, "-1,204"},
      {LONG_MAX, LONG_MAX == 9223372036854775807L ? "9,223,372,036,854,775,807" : "2,147,483,647"},
      {LONG_MIN,
       LONG_MIN == -9223372036854775807L - 1 ? "-9,223,372,036,854,775,808" : "-2,147,483,648"},
  };
  // A locale that groups otherwise, where the system has one, changes nothing.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  // If the system lacks this locale, setlocale returns null and the previous locale stays, so the
  // cases still run.
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  for (const count_case &c : cases) {
    char text[32];
    // count_text fills the 32-byte buffer and returns it; the longest case,
    // "-9,223,372,036,854,775,808", needs 26 characters plus the terminator.
    EXPECT_STREQ(count_text(c.count, text), c.text) << c.count;
  }
  // Restores the saved locale so that later tests in the process are not run under the German one.
  std::setlocale(LC_ALL, before.c_str());
}

class AccountTest : public ScratchDir {
 protected:
  std::string account_of(const run_account &account, long entries_after) {
    // No answers are scripted, since a report only writes.
    ScriptedConsole console(dir_, "");
    report_account(console.io(), "out.bin", account, entries_after);
    // The report goes to the console's error stream, which notes() reads back.
    return console.notes();
  }
};

TEST_F(AccountTest, CountsOfOneAreSaidInTheSingular) {
  run_account account{};
  account.held_before = 1;
  account_input(&account, "a.bin", merge_tally{});
  // With a.bin, these make ACCOUNT_INPUTS_NAMED named inputs (five, by the expected text), so
  // last.bin is folded into "1 more input".
  for (int i = 0; i < ACCOUNT_INPUTS_NAMED - 1; ++i) account_input(&account, "b.bin", {});
  account_input(&account, "last.bin", merge_tally{1, 0, 1, 0, 0, 1, 0, 2});
  EXPECT_EQ(account_of(account, 2),
            "korvid: out.bin: 2 entries (was 1): a.bin +0, b.bin +0, b.bin +0, b.bin +0, b.bin "
            "+0 and 1 more input +1; 1 duplicate: 0 identical, 1 kept, 0 replaced; 1 by standing "
            "choice 2 (earliest date)\n");

  run_account none{};
  none.held_before = 1;
  // With no input accounted, the report takes its other form, and a held count of one gives "1
  // entry".
  EXPECT_EQ(account_of(none, 1), "korvid: no input was read; out.bin keeps its own 1 entry\n");
}

}  // namespace
