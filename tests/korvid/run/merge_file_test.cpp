// Merging the entries of a database file into the list: the entries a file
// adds and those it cannot, what else it holds noted once, a file of many
// batches, and the whole-file entry point.
#include "merge_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db_format.h"
#include "korvid.h"
#include "run_entry_points.h"
#include "run_test_seams.h"
#include "run_test_support.h"

namespace {

class FileMergeTest : public ScriptedMergeTest {
 protected:
  // Merges each piece in turn into list, all over one console with the
  // given answers; gives what went to the console.
  std::string merge_pieces(const std::vector<std::string> &pieces, list_header *list,
                           const std::string &answers) {
    ScriptedConsole console(dir_, answers);
    EXPECT_TRUE(console.ready());
    merge_tally tally{};
    for (const std::string &piece : pieces) {
      EXPECT_EQ(merge_database_bytes(console.io(), "in.bin",
                                     reinterpret_cast<const unsigned char *>(piece.data()),
                                     piece.size(), list, &tally),
                MERGE_DONE);
    }
    return console.output();
  }
};

// --- Entries ---------------------------------------------------------------

TEST_F(FileMergeTest, AddsEntriesInFileOrderAndSkipsTheConstantsLine) {
  ScopedList list;
  const std::string bytes = stored_lines({
      "HAYSTACK_DEF_CONST,0.010000,0.010000,0.010000,0.010000,0.010000",
      "k1,x,2000-01-02,10:20",
      "b2,loc,2001-03-02,09:05:07",
      "HAYSTACK_DEF_CONST,1,2,3,4,5",  // skipped wherever it stands
      "a3,y,2002-01-01,00:00",
  });
  EXPECT_EQ(merge(bytes, list.get()), "");
  EXPECT_EQ(entries_of(list.get()), (entry_list{
                                        {"k1", "x,2000-01-02,10:20   "},
                                        {"b2", "loc,2001-03-02,09:05:07  "},
                                        {"a3", "y,2002-01-01,00:00   "},
                                    }));
}

TEST_F(FileMergeTest, KeyIsTheFirstRunOfNonCommasAndValueFollowsTheFirstComma) {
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
    EXPECT_EQ(merge(stored(c.text), list.get()), "");
    EXPECT_EQ(entries_of(list.get()), c.entries);
  }
}

TEST_F(FileMergeTest, IdenticalRepeatIsSilentAcrossFilesAndWithinOne) {
  ScopedList list;
  const std::string bytes = stored_lines({"k1,x,2000-01-02,10:20", "k1,x,2000-01-02,10:20"});
  EXPECT_EQ(merge(bytes, list.get()), "");
  EXPECT_EQ(merge(bytes, list.get(), "", "other.bin"), "");
  EXPECT_EQ(entries_of(list.get()), (entry_list{{"k1", "x,2000-01-02,10:20   "}}));
  EXPECT_EQ(dup_set, 0);
}

TEST_F(FileMergeTest, TornTailAndTrailingBytesAddNothing) {
  ScopedList list;
  std::string bytes = stored("k1,x,2000-01-02,10:20") + stored("k2,y,2000-01-02,10:20");
  bytes.resize(bytes.size() - 1);  // the last terminator cut short
  EXPECT_EQ(merge(bytes, list.get()), "");
  EXPECT_EQ(entries_of(list.get()), (entry_list{{"k1", "x,2000-01-02,10:20   "}}));
}

TEST_F(FileMergeTest, EmptyFileAddsNothing) {
  ScopedList list;
  EXPECT_EQ(merge("", list.get()), "");
  EXPECT_EQ(list.get()->num, 0);
}

// --- Long entries ----------------------------------------------------------

const std::string TOO_LONG =
    "\n ERROR: an entry of long.bin has a key or value longer than 255 characters.\n"
    "    -> SKIPPING this entry.\n";

TEST_F(FileMergeTest, EntriesBeyondTheListsLimitsAreSkippedWithAMessage) {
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
    EXPECT_EQ(merge(bytes, list.get(), "", "long.bin"), TOO_LONG);
    EXPECT_EQ(entries_of(list.get()), (entry_list{{"ok", "1,2000-01-01,00:00   "}}));
  }
}

TEST_F(FileMergeTest, EntriesAtTheLimitsAreReadWhole) {
  const std::string key(255, 'k');
  const std::string value(255, 'v');
  ScopedList list;
  // 511 characters decode with one padding space after the value; the space
  // is padding, not part of a 256-character value.
  EXPECT_EQ(merge(stored(key + "," + value), list.get()), "");
  EXPECT_EQ(entries_of(list.get()), (entry_list{{key, value}}));

  // The same line as korvid-cat prints it, padding and all, packed again:
  // 512 characters, then the all-space group of its line feed.
  ScopedList printed;
  const std::string padded = std::string(253, 'v') + "   ";
  EXPECT_EQ(merge(stored(key + "," + padded), printed.get()), "");
  EXPECT_EQ(entries_of(printed.get()), (entry_list{{key, padded.substr(0, TEXT_MAX)}}));

  // A line's text ends at its first all-space group, as every reader reads
  // it: what follows no reader sees, however long the stored line is.
  ScopedList short_text;
  EXPECT_EQ(merge(stored("k,vv    " + std::string(3000, 'x')), short_text.get()), "");
  EXPECT_EQ(entries_of(short_text.get()), (entry_list{{"k", "vv"}}));
}

TEST_F(FileMergeTest, WhatAFileHoldsBesidesEntriesIsNotedOnceOnStandardError) {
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
    merge(c.bytes, list.get());
    EXPECT_EQ(notes_, c.notes);
    EXPECT_EQ(entries_of(list.get()), (entry_list{{"k1", "x"}}));
  }
}

// Bytes without a single stored line (a text file, noise named .bin) are no
// database file: said so, in the words korvid-cat uses too, and merged as
// nothing. An empty file is a database of no entries.
TEST_F(FileMergeTest, BytesWithoutAStoredLineAreNoDatabaseFile) {
  struct no_database_case {
    const char *what;
    std::string bytes;
  };
  const no_database_case cases[] = {
      {"text", "my notes, no database\n"},
      {"noise", std::string("\xff\x00\xff\x00\x01\x02", 6)},
      {"a stored line cut short", stored("k1,x").substr(0, 10)},
  };
  for (const no_database_case &c : cases) {
    SCOPED_TRACE(c.what);
    ScopedList list(entry_list{{"k", "v"}});
    ScriptedConsole console(dir_, "");
    merge_tally tally{};
    EXPECT_EQ(merge_database_bytes(console.io(), "in.bin",
                                   reinterpret_cast<const unsigned char *>(c.bytes.data()),
                                   c.bytes.size(), list.get(), &tally),
              MERGE_NOT_DATABASE);
    EXPECT_EQ(console.notes(), "korvid: in.bin is not a database file; passed over\n");
    EXPECT_EQ(entries_of(list.get()), (entry_list{{"k", "v"}}));
  }
  ScopedList list;
  EXPECT_EQ(merge("", list.get()), "");
  EXPECT_EQ(notes_, "");
}

// --- A file of many batches ------------------------------------------------

// Keys repeat with other dates, so that the dialogue asks, answered one
// question at a time and then by a standing choice, in batches decoded
// before the entries ahead of them were merged.
TEST_F(FileMergeTest, ALargeFileMergesAsItsLinesDoInSmallPieces) {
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
  const std::string whole_output = merge_pieces({whole}, whole_list.get(), answers);
  dup_dialogue_restart();
  ScopedList pieces_list;
  const std::string pieces_output = merge_pieces(pieces, pieces_list.get(), answers);

  EXPECT_NE(whole_output.find("Duplicate entries found for st_5"), std::string::npos);
  EXPECT_EQ(whole_output, pieces_output);
  EXPECT_EQ(entries_of(whole_list.get()), entries_of(pieces_list.get()));
  EXPECT_EQ(whole_list.get()->num, 30000 - 8);  // eight lines repeat st_5
}

// --- The whole-file entry point ---------------------------------------------

TEST_F(FileMergeTest, FilesThatCannotBeReadGiveMinusOneAndLeaveTheListAlone) {
  ScopedList list(entry_list{{"k", "v"}});
  EXPECT_EQ(kv_crypt_binary_to_list(path("missing.bin").c_str(), list.get()), -1);
  EXPECT_EQ(kv_crypt_binary_to_list(dir_.string().c_str(), list.get()), -1);  // a directory
  EXPECT_EQ(entries_of(list.get()), (entry_list{{"k", "v"}}));
}

TEST_F(FileMergeTest, AFileWithoutAStoredLineReadsAsOneWithoutEntries) {
  write_bytes(path("notes.bin"), "my notes\n");
  ScopedList list(entry_list{{"k", "v"}});
  EXPECT_EQ(kv_crypt_binary_to_list(path("notes.bin").c_str(), list.get()), 0);
  EXPECT_EQ(entries_of(list.get()), (entry_list{{"k", "v"}}));
}

TEST_F(FileMergeTest, ReadsAFileFromDisk) {
  write_bytes(path("in.bin"),
              stored_lines({"HAYSTACK_DEF_CONST,1,2,3,4,5", "k1,x,2000-01-02,10:20"}));
  ScopedList list;
  EXPECT_EQ(kv_crypt_binary_to_list(path("in.bin").c_str(), list.get()), 0);
  EXPECT_EQ(entries_of(list.get()), (entry_list{{"k1", "x,2000-01-02,10:20   "}}));
}

}  // namespace
