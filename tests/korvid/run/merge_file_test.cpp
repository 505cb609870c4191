// The database reader and the duplicate dialogue: the entries a file adds,
// the texts of the dialogue, the answers it takes and the list it leaves.
#include "merge_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db_format.h"
#include "db_writer.h"
#include "dup_dialogue.h"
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
const std::string PROMPT = "\n\n Please select 1 or 2 (3 for other options):\n";
const std::string KEPT_FIRST = "  Database updated with first entry.\n";
const std::string TOOK_SECOND = "  Database updated with second entry.\n";
const std::string LATEST = "\n  Database updated with latest entry.\n";
const std::string EARLIEST = "\n  Database updated with earliest entry.\n";
const std::string INPUT_ENDED =
    "\n  No more answers on standard input: keeping the first entry of every remaining "
    "duplicate.\n";

std::string header(const std::string &key) {
  return "\n\nDuplicate entries found for " + key + ":";
}

std::string choices(const std::string &first_location, const std::string &first_date,
                    const std::string &first_time, const std::string &second_location,
                    const std::string &second_date, const std::string &second_time) {
  return "\n   1. location " + first_location + "\n      date: " + first_date +
         "\n      time: " + first_time + "\n   2. location " + second_location +
         "\n      date: " + second_date + "\n      time: " + second_time + PROMPT;
}

class ReaderTest : public DialogueScratchDir {
 protected:
  // Reads the database bytes into list with the given answers on standard
  // input; gives what went to standard output. What went to standard error
  // is left in notes_.
  std::string read(const std::string &bytes, list_header *list, const std::string &answers = "",
                   const char *name = "in.bin") {
    ScriptedConsole console(dir_, answers);
    EXPECT_TRUE(console.ready());
    EXPECT_EQ(merge_database_bytes(console.io(), name,
                                   reinterpret_cast<const unsigned char *>(bytes.data()),
                                   bytes.size(), list),
              0);
    notes_ = console.notes();
    return console.output();
  }

  std::string notes_;
};

// --- Entries ---------------------------------------------------------------

TEST_F(ReaderTest, AddsEntriesInFileOrderAndSkipsTheConstantsLine) {
  ScopedList list;
  const std::string bytes = stored_lines({
      "HAYSTACK_DEF_CONST,0.010000,0.010000,0.010000,0.010000,0.010000",
      "k1,x,2000-01-02,10:20",
      "b2,loc,2001-03-02,09:05:07",
      "HAYSTACK_DEF_CONST,1,2,3,4,5",  // skipped wherever it stands
      "a3,y,2002-01-01,00:00",
  });
  EXPECT_EQ(read(bytes, list.get()), "");
  EXPECT_EQ(entries_of(list.get()), (entry_list{
                                        {"k1", "x,2000-01-02,10:20   "},
                                        {"b2", "loc,2001-03-02,09:05:07  "},
                                        {"a3", "y,2002-01-01,00:00   "},
                                    }));
}

TEST_F(ReaderTest, KeyIsTheFirstRunOfNonCommasAndValueFollowsTheFirstComma) {
  struct split_case {
    const char *text;
    entry_list entries;
  };
  const split_case cases[] = {
      {"abc", {}},   // no comma
      {",,,,", {}},  // no key
      {",,,", {}},
      {"", {}},  // empty line
      // A leading comma: no key. (Read as the key ab and the value
      // "ab,xy    z", it would be written back as a line of other groups,
      // where the four spaces end it.)
      {",k1,v", {}},
      {",ab,xy    z", {}},
      {"   ,x", {{"   ", "x   "}}},                   // a key of spaces is a key
      {"k2,", {{"k2", " "}}},                         // empty value but for decoding's space
      {"k3,,2001-01-01", {{"k3", ",2001-01-01  "}}},  // empty location
      {"HAYSTACK_DEF_CONSTX,1", {{"HAYSTACK_DEF_CONSTX", "1   "}}},  // not the keyword
      {"HAYSTACK_DEF_CONST", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    ScopedList list;
    EXPECT_EQ(read(stored(c.text), list.get()), "");
    EXPECT_EQ(entries_of(list.get()), c.entries);
  }
}

TEST_F(ReaderTest, IdenticalRepeatIsSilentAcrossFilesAndWithinOne) {
  ScopedList list;
  const std::string bytes = stored_lines({"k1,x,2000-01-02,10:20", "k1,x,2000-01-02,10:20"});
  EXPECT_EQ(read(bytes, list.get()), "");
  EXPECT_EQ(read(bytes, list.get(), "", "other.bin"), "");
  EXPECT_EQ(entries_of(list.get()), (entry_list{{"k1", "x,2000-01-02,10:20   "}}));
  EXPECT_EQ(dup_set, 0);
}

TEST_F(ReaderTest, TornTailAndTrailingBytesAddNothing) {
  ScopedList list;
  std::string bytes = stored("k1,x,2000-01-02,10:20") + stored("k2,y,2000-01-02,10:20");
  bytes.resize(bytes.size() - 1);  // the last terminator cut short
  EXPECT_EQ(read(bytes, list.get()), "");
  EXPECT_EQ(entries_of(list.get()), (entry_list{{"k1", "x,2000-01-02,10:20   "}}));
}

TEST_F(ReaderTest, EmptyFileAddsNothing) {
  ScopedList list;
  EXPECT_EQ(read("", list.get()), "");
  EXPECT_EQ(list.get()->num, 0);
}

// --- Long entries ----------------------------------------------------------

const std::string TOO_LONG =
    "\n ERROR: an entry of long.bin has a key or value longer than 255 characters.\n"
    "    -> SKIPPING this entry.\n";

TEST_F(ReaderTest, EntriesBeyondTheListsLimitsAreSkippedWithAMessage) {
  struct long_case {
    const char *what;
    std::string text;
  };
  const long_case cases[] = {
      {"key of 256", std::string(256, 'k') + ",v"},
      {"value of 256", "k," + std::string(256, 'v')},
      {"value of 255 and a space", "k," + std::string(255, 'v') + " x"},
      {"value of 400", "k," + std::string(400, 'v')},
      {"line of 5000", "k," + std::string(4998, 'v')},
      {"line of 5000 without a comma", std::string(5000, 'k')},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ScopedList list;
    const std::string bytes = stored(c.text) + stored("ok,1,2000-01-01,00:00");
    EXPECT_EQ(read(bytes, list.get(), "", "long.bin"), TOO_LONG);
    EXPECT_EQ(entries_of(list.get()), (entry_list{{"ok", "1,2000-01-01,00:00   "}}));
  }
}

TEST_F(ReaderTest, EntriesAtTheLimitsAreReadWhole) {
  const std::string key(255, 'k');
  const std::string value(255, 'v');
  ScopedList list;
  // 511 characters decode with one padding space after the value; the space
  // is padding, not part of a 256-character value.
  EXPECT_EQ(read(stored(key + "," + value), list.get()), "");
  EXPECT_EQ(entries_of(list.get()), (entry_list{{key, value}}));

  // The same line as korvid-cat prints it, padding and all, packed again:
  // 512 characters, then the all-space group of its line feed.
  ScopedList printed;
  const std::string padded = std::string(253, 'v') + "   ";
  EXPECT_EQ(read(stored(key + "," + padded), printed.get()), "");
  EXPECT_EQ(entries_of(printed.get()), (entry_list{{key, padded.substr(0, TEXT_MAX)}}));

  // A line's text ends at its first all-space group, as every reader reads
  // it: what follows no reader sees, however long the stored line is.
  ScopedList short_text;
  EXPECT_EQ(read(stored("k,vv    " + std::string(3000, 'x')), short_text.get()), "");
  EXPECT_EQ(entries_of(short_text.get()), (entry_list{{"k", "vv"}}));
}

TEST_F(ReaderTest, WhatAFileHoldsBesidesEntriesIsNotedOnceOnStandardError) {
  const std::string sound = stored("k1,x");  // 11 bytes
  struct note_case {
    const char *what;
    std::string bytes;
    std::string notes;
  };
  const note_case cases[] = {
      {"nothing passed over", stored("HAYSTACK_DEF_CONST,1") + sound, ""},
      {"text after four aligned spaces is no part of the entry", stored("k1,x    hidden"), ""},
      {"a constants line after the first line", sound + stored("HAYSTACK_DEF_CONST,1"),
       "korvid: in.bin: passed over 1 constants line after the first line\n"},
      {"one damaged line", sound + stored("lonely"),
       "korvid: in.bin: passed over 1 damaged stored line (byte 11: a stored line without a "
       "comma)\n"},
      {"damaged lines, a long entry, constants lines and a tail",
       sound + stored(",k,v") + stored("k2," + std::string(300, 'v')) + stored("x") +
           stored("HAYSTACK_DEF_CONST,1") + stored("HAYSTACK_DEF_CONST,2") + "\x02\x0A",
       "korvid: in.bin: passed over 2 damaged stored lines (the first at byte 11: a stored line "
       "that begins with a comma, without a key), 1 entry too long to keep, 2 constants lines "
       "after the first line and 2 bytes after the last stored line\n"},
      {"a tail alone", sound + "\x02",
       "korvid: in.bin: passed over 1 byte after the last stored line\n"},
  };
  for (const note_case &c : cases) {
    SCOPED_TRACE(c.what);
    ScopedList list;
    read(c.bytes, list.get());
    EXPECT_EQ(notes_, c.notes);
    EXPECT_EQ(entries_of(list.get()), (entry_list{{"k1", "x"}}));
  }
}

// --- The dialogue ----------------------------------------------------------

// The list holds k with the first value; the file brings the second. The
// second date is later than the first.
const char FIRST_VALUE[] = "a,2001-03-02,10:00";
const std::string SECOND_LINE = "k,b,2001-03-05,11:00";  // 20 characters: decodes unpadded
const char SECOND_VALUE[] = "b,2001-03-05,11:00";
const std::string ASK = choices("a", "2001-03-02", "10:00", "b", "2001-03-05", "11:00");

struct dialogue_case {
  const char *what;
  int standing_choice;  // dup_set before
  const char *answers;  // standard input
  std::string expected_output;
  const char *expected_value;
  int expected_choice;  // dup_set after
  bool input_ended;
};

class DialogueTest : public ReaderTest, public ::testing::WithParamInterface<dialogue_case> {};

TEST_P(DialogueTest, TextsAnswersAndResult) {
  const dialogue_case &c = GetParam();
  ScopedList list(entry_list{{"k", FIRST_VALUE}});
  dup_set = c.standing_choice;
  EXPECT_EQ(read(stored(SECOND_LINE), list.get(), c.answers), c.expected_output);
  EXPECT_EQ(entries_of(list.get()), (entry_list{{"k", c.expected_value}}));
  EXPECT_EQ(dup_set, c.expected_choice);
  EXPECT_EQ(dup_answers_ended(), c.input_ended);
}

const std::string H = header("k");

INSTANTIATE_TEST_SUITE_P(
    Menu, DialogueTest,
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

INSTANTIATE_TEST_SUITE_P(
    Selection, DialogueTest,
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

INSTANTIATE_TEST_SUITE_P(StandingChoice, DialogueTest,
                         ::testing::Values(dialogue_case{"1 takes the later second entry", 1, "",
                                                         H + LATEST, SECOND_VALUE, 1, false},
                                           dialogue_case{"2 keeps the earlier first entry", 2, "",
                                                         H + EARLIEST, FIRST_VALUE, 2, false},
                                           dialogue_case{"9 falls back to the menu", 9, "2\n",
                                                         H + MENU + H + EARLIEST, FIRST_VALUE, 2,
                                                         false}));

INSTANTIATE_TEST_SUITE_P(
    EndOfInput, DialogueTest,
    ::testing::Values(dialogue_case{"at the menu", 0, "", MENU + INPUT_ENDED, FIRST_VALUE, 0, true},
                      dialogue_case{"at the selection", 0, "3\n", MENU + H + ASK + INPUT_ENDED,
                                    FIRST_VALUE, 3, true},
                      dialogue_case{"after a menu that came back", 0, "3\n3\n",
                                    MENU + H + ASK + MENU + INPUT_ENDED, FIRST_VALUE, 0, true},
                      dialogue_case{"after an unoffered number", 0, "5\n",
                                    MENU + H + MENU + INPUT_ENDED, FIRST_VALUE, 0, true}));

std::string repeated(const std::string &text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

// A hundred answers in a row that settle nothing count as the end of input:
// the hundredth may still be read, the hundred-and-first is not.
const std::string FOURS_THEN_ONE_99 = repeated("4\n", 99) + "1\n";
const std::string FOURS_THEN_ONE_100 = repeated("4\n", 100) + "1\n";
const std::string THREES_THEN_TWO_99 = repeated("3\n", 99) + "2\n";
const std::string THREES_THEN_TWO_100 = repeated("3\n", 100) + "2\n";

INSTANTIATE_TEST_SUITE_P(
    UnsettledAnswers, DialogueTest,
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

TEST_F(ReaderTest, UnsettledAnswersAreCountedAfreshForEveryDuplicate) {
  ScopedList list(entry_list{{"k", FIRST_VALUE}, {"m", FIRST_VALUE}});
  const std::string bytes = stored_lines({SECOND_LINE, "m,b,2001-03-05,11:00"});
  // k: 99 threes, then selection 1 as the hundredth answer. m, with the
  // standing ask: 99 threes again, then 1 at the menu as its hundredth.
  const std::string answers = repeated("3\n", 99) + "1\n" + repeated("3\n", 99) + "1\n";
  EXPECT_EQ(read(bytes, list.get(), answers), repeated(MENU + H + ASK, 50) + KEPT_FIRST +
                                                  repeated(header("m") + ASK + MENU, 50) +
                                                  header("m") + LATEST);
  EXPECT_EQ(entries_of(list.get()), (entry_list{{"k", FIRST_VALUE}, {"m", SECOND_VALUE}}));
  EXPECT_FALSE(dup_answers_ended());
  EXPECT_EQ(dup_set, 1);
}

TEST_F(ReaderTest, EndOfInputKeepsFirstEntriesForTheRestOfTheRun) {
  ScopedList list(entry_list{{"k", FIRST_VALUE}, {"m", "a,2001-03-02,10:00"}});
  const std::string later = "\n  Kept the first entry: no more answers on standard input.\n";
  EXPECT_EQ(read(stored(SECOND_LINE), list.get(), ""), MENU + INPUT_ENDED);
  // A later file of the same run: nothing is asked, nothing more is read.
  const std::string bytes = stored_lines({"m,b,2001-03-05,11:00", "k,c,2009-01-01,11:00"});
  EXPECT_EQ(read(bytes, list.get(), "1\n"), header("m") + later + header("k") + later);
  EXPECT_EQ(entries_of(list.get()), (entry_list{{"k", FIRST_VALUE}, {"m", "a,2001-03-02,10:00"}}));
}

TEST_F(ReaderTest, StandingChoiceHoldsForLaterFiles) {
  ScopedList list(entry_list{{"k", FIRST_VALUE}, {"m", "a,2001-03-02,10:00"}});
  EXPECT_EQ(read(stored(SECOND_LINE), list.get(), "2\n", "one.bin"), MENU + H + EARLIEST);
  EXPECT_EQ(read(stored("m,z,1999-12-31,11:00"), list.get(), "", "two.bin"),
            header("m") + EARLIEST);
  EXPECT_EQ(entries_of(list.get()), (entry_list{{"k", FIRST_VALUE}, {"m", "z,1999-12-31,11:00"}}));
  EXPECT_EQ(dup_set, 2);
}

TEST_F(ReaderTest, SelectionThreeSwitchesToAStandingChoiceMidFile) {
  ScopedList list(entry_list{{"k", FIRST_VALUE}, {"m", "a,2001-03-02,10:00"}});
  const std::string bytes = stored_lines({SECOND_LINE, "m,b,2001-03-05,11:00"});
  EXPECT_EQ(read(bytes, list.get(), "3\n3\n1\n"),
            MENU + H + ASK + MENU + H + LATEST + header("m") + LATEST);
  EXPECT_EQ(entries_of(list.get()), (entry_list{{"k", SECOND_VALUE}, {"m", SECOND_VALUE}}));
}

TEST_F(ReaderTest, EqualDatesKeepTheFirstEntryUnderEitherChoice) {
  for (int choice : {1, 2}) {
    SCOPED_TRACE(choice);
    dup_set = choice;
    ScopedList list(entry_list{{"k", FIRST_VALUE}});
    const std::string output = read(stored("k,other,2001-03-02,23:59"), list.get());
    EXPECT_EQ(output, H + (choice == 1 ? LATEST : EARLIEST));
    EXPECT_EQ(entries_of(list.get()), (entry_list{{"k", FIRST_VALUE}}));
  }
}

TEST_F(ReaderTest, DatesCompareAsTheirDateNumbers) {
  // 03-02-2001 reads as 3022001, below 20000101, so the latest choice takes
  // the entry dated 2000.
  dup_set = 1;
  ScopedList list(entry_list{{"k", "a,03-02-2001,10:00"}});
  EXPECT_EQ(read(stored("k,b,2000-01-01,11:00"), list.get()), H + LATEST);
  EXPECT_EQ(entries_of(list.get()), (entry_list{{"k", "b,2000-01-01,11:00"}}));
}

TEST_F(ReaderTest, SelectionShowsFieldsWholeWithDecodingSpaces) {
  dup_set = 3;
  const std::string long_date = "2001-03-02" + std::string(90, 'd');
  const std::string long_time(120, 't');
  ScopedList list(entry_list{{"k", ",loc," + long_date + "," + long_time + ",extra"}});
  // The second entry's time keeps the spaces that decoding adds.
  const std::string output = read(stored("k,b,2001-03-05,1:00"), list.get(), "1\n");
  EXPECT_EQ(output,
            H + choices("loc", long_date, long_time, "b", "2001-03-05", "1:00 ") + KEPT_FIRST);
}

// --- The whole-file entry point ---------------------------------------------

TEST_F(ReaderTest, FilesThatCannotBeReadGiveMinusOneAndLeaveTheListAlone) {
  ScopedList list(entry_list{{"k", "v"}});
  EXPECT_EQ(kv_crypt_binary_to_list(path("missing.bin").c_str(), list.get()), -1);
  EXPECT_EQ(kv_crypt_binary_to_list(dir_.string().c_str(), list.get()), -1);  // a directory
  EXPECT_EQ(entries_of(list.get()), (entry_list{{"k", "v"}}));
}

TEST_F(ReaderTest, ReadsAFileFromDisk) {
  write_bytes(path("in.bin"),
              stored_lines({"HAYSTACK_DEF_CONST,1,2,3,4,5", "k1,x,2000-01-02,10:20"}));
  ScopedList list;
  EXPECT_EQ(kv_crypt_binary_to_list(path("in.bin").c_str(), list.get()), 0);
  EXPECT_EQ(entries_of(list.get()), (entry_list{{"k1", "x,2000-01-02,10:20   "}}));
}

// --- A file of many batches ------------------------------------------------

class BatchMergeTest : public DialogueScratchDir {
 protected:
  // Merges each piece in turn into list with the given answers; gives what
  // went to the console.
  std::string merge(const std::vector<std::string> &pieces, list_header *list,
                    const std::string &answers) {
    ScriptedConsole console(dir_, answers);
    EXPECT_TRUE(console.ready());
    for (const std::string &piece : pieces) {
      EXPECT_EQ(merge_database_bytes(console.io(), "in.bin",
                                     reinterpret_cast<const unsigned char *>(piece.data()),
                                     piece.size(), list),
                MERGE_DONE);
    }
    return console.output();
  }
};

// Keys repeat with other dates, so that the dialogue asks, answered one
// question at a time and then by a standing choice, in batches decoded
// before the entries ahead of them were merged.
TEST_F(BatchMergeTest, ALargeFileMergesAsItsLinesDoInSmallPieces) {
  std::vector<std::string> lines;
  for (int i = 0; i < 30000; ++i) {
    const int key = i % 4000 == 17 ? 5 : i;
    lines.push_back("st_" + std::to_string(key) + ",Place " + std::to_string(i) + ",20" +
                    std::to_string(10 + i % 13) + "-01-01,00:00");
    if (i % 997 == 0) lines.push_back(std::string(TEXT_MAX + 5, 'x') + ",too long");
  }
  std::string whole;
  std::vector<std::string> pieces(1);
  for (const std::string &line : lines) {
    const std::string one = stored(line);
    whole += one;
    if (pieces.back().size() > 10000) pieces.emplace_back();
    pieces.back() += one;
  }
  ASSERT_GT(whole.size(), size_t{1} << 20);
  const std::string answers = "3\n1\n2\n1\n";

  ScopedList whole_list;
  const std::string whole_output = merge({whole}, whole_list.get(), answers);
  dup_dialogue_restart();
  ScopedList pieces_list;
  const std::string pieces_output = merge(pieces, pieces_list.get(), answers);

  EXPECT_NE(whole_output.find("Duplicate entries found for st_5"), std::string::npos);
  EXPECT_EQ(whole_output, pieces_output);
  EXPECT_EQ(entries_of(whole_list.get()), entries_of(pieces_list.get()));
  EXPECT_EQ(whole_list.get()->num, 30000 - 8);  // eight lines repeat st_5
}

}  // namespace
