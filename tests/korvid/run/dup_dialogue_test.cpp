// The duplicate dialogue: its texts word for word, the answers it takes,
// the standing choice it keeps through a run and the entry it leaves in the
// list.
#include "dup_dialogue.h"

#include <gtest/gtest.h>

#include <string>

#include "korvid.h"
#include "run_test_support.h"

namespace {

// The dialogue's texts, word for word.
const std::string MENU =
    "\n\nChoose option for duplicate entries:"
    "\n  1. Always use entry with latest date."
    "\n  2. Always use entry with earliest date."
    "\n  3. Always ask which entry to use."
    "\nSelect: ";
// Closes every selection text, after both entries' fields; it offers 1 and 2 and names 3, which
// the Selection cases show leads back to the menu.
const std::string PROMPT = "\n\n Please select 1 or 2 (3 for other options):\n";
// KEPT_FIRST and TOOK_SECOND follow an answer at the selection and start without a line feed,
// while LATEST and EARLIEST, printed when a menu answer or a standing choice settles, start with
// one.
const std::string KEPT_FIRST = "  Database updated with first entry.\n";
const std::string TOOK_SECOND = "  Database updated with second entry.\n";
const std::string LATEST = "\n  Database updated with latest entry.\n";
const std::string EARLIEST = "\n  Database updated with earliest entry.\n";
// Printed once, where the first answer cannot be read; the duplicate then keeps the first entry.
const std::string INPUT_ENDED =
    "\n  No more answers on standard input: keeping the first entry of every remaining "
    "duplicate.\n";

// Opens each showing of a duplicate; when the menu comes back over the same duplicate the header
// is printed again, as in MENU + H + MENU + H.
std::string header(const std::string &key) {
  return "\n\nDuplicate entries found for " + key + ":";
}

// The selection text for two entries: each one's location, date and time as the dialogue shows
// them, then PROMPT.
std::string choices(const std::string &first_location, const std::string &first_date,
                    const std::string &first_time, const std::string &second_location,
                    const std::string &second_date, const std::string &second_time) {
  return "\n   1. location " + first_location + "\n      date: " + first_date +
         "\n      time: " + first_time + "\n   2. location " + second_location +
         "\n      date: " + second_date + "\n      time: " + second_time + PROMPT;
}

// Duplicates met by merges of database bytes over a scripted console.
class DuplicateDialogueTest : public ScriptedMergeTest {};

// The list holds k with the first value; the file brings the second. The
// second date is later than the first.
const char FIRST_VALUE[] = "a,2001-03-02,10:00";
// Shares the key k with the list's entry, so merging it always meets a duplicate.
const std::string SECOND_LINE = "k,b,2001-03-05,11:00";  // 20 characters: decodes unpadded
const char SECOND_VALUE[] = "b,2001-03-05,11:00";
// The list's entry is offered as 1 and the file's as 2.
const std::string ASK = choices("a", "2001-03-02", "10:00", "b", "2001-03-05", "11:00");

// One duplicate's dialogue: the standing choice going in, the scripted answers, and everything the
// merge should leave behind.
struct dialogue_case {
  const char *what;
  int standing_choice;  // dup_set before
  const char *answers;  // standard input
  std::string expected_output;
  const char *expected_value;
  int expected_choice;  // dup_set after
  // What dup_answers_ended reports after the merge.
  bool input_ended;
};

// The dialogue over one duplicate, a case at a time.
class DuplicateDialogueTable : public DuplicateDialogueTest,
                               public ::testing::WithParamInterface<dialogue_case> {};

// Each case starts from a list holding only k with FIRST_VALUE and merges one stored line with the
// same key.
TEST_P(DuplicateDialogueTable, TextsAnswersAndResult) {
  const dialogue_case &c = GetParam();
  ScopedList list(entry_list{{"k", FIRST_VALUE}});
  // dup_set is shared state that the merge reads, so it has to be set before the merge for a
  // standing choice to apply.
  dup_set = c.standing_choice;
  EXPECT_EQ(merge(stored(SECOND_LINE), list.get(), c.answers), c.expected_output);
  // Still exactly one entry for k: a duplicate is kept or replaced, never added.
  EXPECT_EQ(entries_of(list.get()), (entry_list{{"k", c.expected_value}}));
  EXPECT_EQ(dup_set, c.expected_choice);
  EXPECT_EQ(dup_answers_ended(), c.input_ended);
}

const std::string H = header("k");

// dup_set 0 shows the menu first. 1 and 2 settle the duplicate and stand. 3, an empty answer or a
// non-numeric one goes on to the selection and leaves dup_set at 3. "  +2xyz" reads as 2. 4 and -1
// show the menu and header again.
INSTANTIATE_TEST_SUITE_P(
    Menu, DuplicateDialogueTable,
    ::testing::Values(
        dialogue_case{"1 latest", 0, "1\n", MENU + H + LATEST, SECOND_VALUE, 1, false},
        dialogue_case{"2 earliest", 0, "2\n", MENU + H + EARLIEST, FIRST_VALUE, 2, false},
        dialogue_case{"3 ask, select 1", 0, "3\n1\n", MENU + H + ASK + KEPT_FIRST, FIRST_VALUE, 3,
                      false},
        dialogue_case{"3 ask, select 2", 0, "3\n2\n", MENU + H + ASK + TOOK_SECOND, SECOND_VALUE, 3,
                      false},
        dialogue_case{"empty answer asks", 0, "\n2\n", MENU + H + ASK + TOOK_SECOND, SECOND_VALUE,
                      3, false},
        dialogue_case{"non-numeric answer asks", 0, "abc\n1\n", MENU + H + ASK + KEPT_FIRST,
                      FIRST_VALUE, 3, false},
        dialogue_case{"leading blanks and sign", 0, "  +2xyz\n", MENU + H + EARLIEST, FIRST_VALUE,
                      2, false},
        dialogue_case{"4 shows the menu again", 0, "4\n1\n", MENU + H + MENU + H + LATEST,
                      SECOND_VALUE, 1, false},
        dialogue_case{"-1 shows the menu again", 0, "-1\n2\n", MENU + H + MENU + H + EARLIEST,
                      FIRST_VALUE, 2, false},
        dialogue_case{"answer without a line feed", 0, "1", MENU + H + LATEST, SECOND_VALUE, 1,
                      false}));

// dup_set 3 skips the menu and starts at the selection. 3, 7 or an empty answer there brings the
// menu back, and a menu answer then sets the new choice.
INSTANTIATE_TEST_SUITE_P(
    Selection, DuplicateDialogueTable,
    ::testing::Values(dialogue_case{"standing ask, select 1", 3, "1\n", H + ASK + KEPT_FIRST,
                                    FIRST_VALUE, 3, false},
                      dialogue_case{"standing ask, select 2", 3, "2\n", H + ASK + TOOK_SECOND,
                                    SECOND_VALUE, 3, false},
                      dialogue_case{"select 3 brings the menu back", 3, "3\n1\n",
                                    H + ASK + MENU + H + LATEST, SECOND_VALUE, 1, false},
                      dialogue_case{"select 7 brings the menu back", 3, "7\n2\n",
                                    H + ASK + MENU + H + EARLIEST, FIRST_VALUE, 2, false},
                      dialogue_case{"select empty brings the menu back", 3, "\n3\n2\n",
                                    H + ASK + MENU + H + ASK + TOOK_SECOND, SECOND_VALUE, 3,
                                    false}));

// A standing 1 or 2 settles the duplicate without reading input, which is why those answers are
// empty; 9 is no choice, so the menu is shown.
INSTANTIATE_TEST_SUITE_P(StandingChoice, DuplicateDialogueTable,
                         ::testing::Values(dialogue_case{"1 takes the later second entry", 1, "",
                                                         H + LATEST, SECOND_VALUE, 1, false},
                                           dialogue_case{"2 keeps the earlier first entry", 2, "",
                                                         H + EARLIEST, FIRST_VALUE, 2, false},
                                           dialogue_case{"9 falls back to the menu", 9, "2\n",
                                                         H + MENU + H + EARLIEST, FIRST_VALUE, 2,
                                                         false}));

// dup_set is left where the answers ran out: 0 at the menu, 3 at the selection. "3\n3\n" ends at 0
// because a 3 at the selection returns to the menu.
INSTANTIATE_TEST_SUITE_P(
    EndOfInput, DuplicateDialogueTable,
    ::testing::Values(dialogue_case{"at the menu", 0, "", MENU + INPUT_ENDED, FIRST_VALUE, 0, true},
                      dialogue_case{"at the selection", 0, "3\n", MENU + H + ASK + INPUT_ENDED,
                                    FIRST_VALUE, 3, true},
                      dialogue_case{"after a menu that came back", 0, "3\n3\n",
                                    MENU + H + ASK + MENU + INPUT_ENDED, FIRST_VALUE, 0, true},
                      dialogue_case{"after an unoffered number", 0, "5\n",
                                    MENU + H + MENU + INPUT_ENDED, FIRST_VALUE, 0, true}));

// Concatenates text times times; zero or fewer gives an empty string.
std::string repeated(const std::string &text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

// A hundred answers in a row that settle nothing count as the end of input:
// the hundredth may still be read, the hundred-and-first is not.
const std::string FOURS_THEN_ONE_99 = repeated("4\n", 99) + "1\n";
// A hundred fours each bring the menu back, so the trailing 1 would be the hundred-and-first
// answer; it is never read, and input ends.
const std::string FOURS_THEN_ONE_100 = repeated("4\n", 100) + "1\n";
// Threes alternate menu and selection: of 99, 50 are read at the menu and 49 at the selection, so
// the 2 is read at the selection as the hundredth answer and dup_set stays 3.
const std::string THREES_THEN_TWO_99 = repeated("3\n", 99) + "2\n";
// The hundredth three is read at the selection, which brings the menu back and sets dup_set to 0;
// the 2 after it goes unread.
const std::string THREES_THEN_TWO_100 = repeated("3\n", 100) + "2\n";

INSTANTIATE_TEST_SUITE_P(
    UnsettledAnswers, DuplicateDialogueTable,
    ::testing::Values(
        dialogue_case{"99 unoffered numbers, then 1", 0, FOURS_THEN_ONE_99.c_str(),
                      MENU + repeated(H + MENU, 99) + H + LATEST, SECOND_VALUE, 1, false},
        dialogue_case{"100 unoffered numbers end the answers", 0, FOURS_THEN_ONE_100.c_str(),
                      repeated(MENU + H, 100) + MENU + INPUT_ENDED, FIRST_VALUE, 0, true},
        dialogue_case{"99 threes at menu and selection, then 2", 0, THREES_THEN_TWO_99.c_str(),
                      MENU + repeated(H + ASK + MENU, 49) + H + ASK + TOOK_SECOND, SECOND_VALUE, 3,
                      false},
        dialogue_case{"100 threes at menu and selection end the answers", 0,
                      THREES_THEN_TWO_100.c_str(),
                      MENU + repeated(H + ASK + MENU, 50) + INPUT_ENDED, FIRST_VALUE, 0, true}));

// Together the two duplicates read 200 answers, so the count has to start over for m, or m's
// answers would pass a hundred and end input.
TEST_F(DuplicateDialogueTest, UnsettledAnswersAreCountedAfreshForEveryDuplicate) {
  ScopedList list(entry_list{{"k", FIRST_VALUE}, {"m", FIRST_VALUE}});
  const std::string bytes = stored_lines({SECOND_LINE, "m,b,2001-03-05,11:00"});
  // k: 99 threes, then selection 1 as the hundredth answer. m, with the
  // standing ask: 99 threes again, then 1 at the menu as its hundredth.
  const std::string answers = repeated("3\n", 99) + "1\n" + repeated("3\n", 99) + "1\n";
  // m starts at the selection because k left dup_set at 3, so its 99 threes end at the menu (50
  // selections and 49 menus) and the 1 there sets the standing choice to latest.
  EXPECT_EQ(merge(bytes, list.get(), answers), repeated(MENU + H + ASK, 50) + KEPT_FIRST +
                                                   repeated(header("m") + ASK + MENU, 50) +
                                                   header("m") + LATEST);
  EXPECT_EQ(entries_of(list.get()), (entry_list{{"k", FIRST_VALUE}, {"m", SECOND_VALUE}}));
  EXPECT_FALSE(dup_answers_ended());
  EXPECT_EQ(dup_set, 1);
}

TEST_F(DuplicateDialogueTest, EndOfInputKeepsFirstEntriesForTheRestOfTheRun) {
  ScopedList list(entry_list{{"k", FIRST_VALUE}, {"m", "a,2001-03-02,10:00"}});
  // The shorter note each later duplicate gets once input has ended, in place of INPUT_ENDED.
  const std::string later = "\n  Kept the first entry: no more answers on standard input.\n";
  EXPECT_EQ(merge(stored(SECOND_LINE), list.get(), ""), MENU + INPUT_ENDED);
  // A later file of the same run: nothing is asked, nothing more is read.
  const std::string bytes = stored_lines({"m,b,2001-03-05,11:00", "k,c,2009-01-01,11:00"});
  // The "1\n" waiting on input is never read. k's 2009 entry is later than its first, yet the
  // first entry stays.
  EXPECT_EQ(merge(bytes, list.get(), "1\n"), header("m") + later + header("k") + later);
  EXPECT_EQ(entries_of(list.get()), (entry_list{{"k", FIRST_VALUE}, {"m", "a,2001-03-02,10:00"}}));
}

TEST_F(DuplicateDialogueTest, StandingChoiceHoldsForLaterFiles) {
  ScopedList list(entry_list{{"k", FIRST_VALUE}, {"m", "a,2001-03-02,10:00"}});
  // The fourth argument names the file; dup_set, set to 2 here, carries over to the next file.
  EXPECT_EQ(merge(stored(SECOND_LINE), list.get(), "2\n", "one.bin"), MENU + H + EARLIEST);
  EXPECT_EQ(merge(stored("m,z,1999-12-31,11:00"), list.get(), "", "two.bin"),
            header("m") + EARLIEST);
  // With the standing choice "earliest", m takes z's 1999 entry over a's 2001 one, and k keeps its
  // first entry.
  EXPECT_EQ(entries_of(list.get()), (entry_list{{"k", FIRST_VALUE}, {"m", "z,1999-12-31,11:00"}}));
  EXPECT_EQ(dup_set, 2);
}

TEST_F(DuplicateDialogueTest, SelectionThreeSwitchesToAStandingChoiceMidFile) {
  ScopedList list(entry_list{{"k", FIRST_VALUE}, {"m", "a,2001-03-02,10:00"}});
  const std::string bytes = stored_lines({SECOND_LINE, "m,b,2001-03-05,11:00"});
  // 3 at the menu, then 3 at the selection, then 1 at the menu that came back: k takes the later
  // entry, and m is settled by the new standing choice without any menu.
  EXPECT_EQ(merge(bytes, list.get(), "3\n3\n1\n"),
            MENU + H + ASK + MENU + H + LATEST + header("m") + LATEST);
  EXPECT_EQ(entries_of(list.get()), (entry_list{{"k", SECOND_VALUE}, {"m", SECOND_VALUE}}));
}

// A standing choice compares the dates as the numbers they read as; equal
// dates keep the first entry under either choice.
TEST_F(DuplicateDialogueTest, StandingChoicesCompareDateNumbersAndKeepTheFirstWhenEqual) {
  struct date_case {
    const char *what;
    int choice;  // dup_set
    const char *first_value;
    const char *second_line;
    std::string output;
    const char *kept_value;
  };
  // With equal dates neither entry counts as later or earlier, so both choices keep FIRST_VALUE.
  const date_case cases[] = {
      {"equal dates, latest", 1, FIRST_VALUE, "k,other,2001-03-02,23:59", H + LATEST, FIRST_VALUE},
      {"equal dates, earliest", 2, FIRST_VALUE, "k,other,2001-03-02,23:59", H + EARLIEST,
       FIRST_VALUE},
      // 03-02-2001 reads as 3022001, below 20000101, so the latest choice
      // takes the entry dated 2000.
      {"a date read as its number", 1, "a,03-02-2001,10:00", "k,b,2000-01-01,11:00", H + LATEST,
       "b,2000-01-01,11:00"},
  };
  for (const date_case &c : cases) {
    SCOPED_TRACE(c.what);
    // Set before each case, since nothing in this loop resets the dialogue.
    dup_set = c.choice;
    ScopedList list(entry_list{{"k", c.first_value}});
    // No answers are passed; a standing choice reads none.
    EXPECT_EQ(merge(stored(c.second_line), list.get()), c.output);
    EXPECT_EQ(entries_of(list.get()), (entry_list{{"k", c.kept_value}}));
  }
}

// What the run's account says of a merge: each entry added, identical, or
// kept or replaced, and each differing one settled by an answer, by the
// standing choice or for want of answers.
TEST_F(DuplicateDialogueTest, HowEachEntryWasSettledIsCounted) {
  struct tally_case {
    const char *what;
    const char *answers;
    merge_tally expected;
  };
  // Three keys whose new entries are later, an identical repeat and a new
  // key, each line of 20 characters, which decode without padding.
  const tally_case cases[] = {
      {"standing choice 1", "1\n", {1, 1, 0, 3, 0, 3, 0, 1}},
      {"standing choice 2", "2\n", {1, 1, 3, 0, 0, 3, 0, 2}},
      {"asked, then no answers left", "3\n1\n2\n", {1, 1, 2, 1, 2, 0, 1, 0}},
      {"asked, then the menu again and a standing choice", "3\n3\n2\n", {1, 1, 3, 0, 0, 3, 0, 2}},
      {"an answer, then the menu, then an answer", "3\n2\n4\n3\n1\n2\n", {1, 1, 1, 2, 3, 0, 0, 0}},
      {"no answers at all", "", {1, 1, 3, 0, 0, 0, 3, 0}},
  };
  // k, m and n bring dates later than the list's FIRST_VALUE, kk repeats its list entry exactly,
  // and new is a key the list lacks.
  const std::string bytes =
      stored_lines({SECOND_LINE, "kk,a,2001-03-02,1:00", "m,b,2001-03-05,11:00",
                    "new,x,2001-01-01,00:00", "n,b,2001-03-05,11:00"});
  // Trace of "3\n1\n2\n": k goes menu 3, then selection 1, and is kept; m starts at the selection
  // and 2 replaces it; n meets ended input and stays unanswered. That gives kept 2, replaced 1,
  // asked 2, unanswered 1.
  for (const tally_case &c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the dialogue state left by the previous case, such as a standing choice or ended
    // input, which would otherwise settle this case's duplicates.
    dup_dialogue_restart();
    ScopedList list(entry_list{
        {"k", FIRST_VALUE}, {"kk", "a,2001-03-02,1:00"}, {"m", FIRST_VALUE}, {"n", FIRST_VALUE}});
    merge(bytes, list.get(), c.answers);
    // The tally that the fixture's merge filled in for this case.
    const merge_tally &t = tally_;
    const merge_tally &e = c.expected;
    EXPECT_EQ(t.added, e.added);
    EXPECT_EQ(t.identical, e.identical);
    EXPECT_EQ(t.kept, e.kept);
    EXPECT_EQ(t.replaced, e.replaced);
    EXPECT_EQ(t.asked, e.asked);
    EXPECT_EQ(t.by_choice, e.by_choice);
    EXPECT_EQ(t.unanswered, e.unanswered);
    EXPECT_EQ(t.choice, e.choice);
    // Four keys to begin with, plus new: replacing an entry adds nothing to the count.
    EXPECT_EQ(list.get()->num, 5);
  }
}

TEST_F(DuplicateDialogueTest, SelectionShowsFieldsWholeWithDecodingSpaces) {
  // dup_set 3 starts straight at the selection, where every field is shown.
  dup_set = 3;
  const std::string long_date = "2001-03-02" + std::string(90, 'd');
  const std::string long_time(120, 't');
  // Shown as location "loc" with the 100-character date and the 120-character time; neither the
  // empty leading field nor "extra" appears in the expected text.
  ScopedList list(entry_list{{"k", ",loc," + long_date + "," + long_time + ",extra"}});
  // The second entry's time keeps the spaces that decoding adds.
  const std::string output = merge(stored("k,b,2001-03-05,1:00"), list.get(), "1\n");
  // "k,b,2001-03-05,1:00" is 19 characters, one short of SECOND_LINE's unpadded 20, so decoding
  // adds a space that stays on the time, "1:00 ".
  EXPECT_EQ(output,
            H + choices("loc", long_date, long_time, "b", "2001-03-05", "1:00 ") + KEPT_FIRST);
}

}  // namespace
