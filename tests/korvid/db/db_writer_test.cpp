// The database writer: the bytes it writes, round trips through the reader,
// and the whole-file replacement under a failure at every step.
#include "db_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db_entry_points.h"
#include "db_format.h"
#include "db_reader.h"
#include "db_test_seams.h"
#include "db_test_support.h"

namespace {

const char FIVE_CONSTANTS[] = "HAYSTACK_DEF_CONST,0.010000,0.010000,0.010000,0.010000,0.010000";

// The steps of a save, in their order: the data reach the disk before the
// rename makes them the file.
const std::vector<std::string> ALL_STEPS = {
    "creating the new file", "writing", "setting the permissions",
    "syncing to disk",       "closing", "renaming over the old file"};

class WriterTest : public ScratchDir {
 protected:
  void TearDown() override {
    file_replace_fail_operation(0);
    ScratchDir::TearDown();
  }

  // Writes list to name in the scratch directory; gives the status and
  // keeps the reason of a failure in reason_ (empty after a success).
  int write(const std::string &name, const char *const_line, list_header *list) {
    return write_over_name(path(name), const_line, list, &reason_);
  }

  // Reads a written file back into a fresh list.
  entry_list read_back(const std::string &name) {
    const std::string bytes = read_bytes(path(name));
    db_reader reader =
        make_reader(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
    entry_list entries;
    db_entry entry;
    while (read_entry(&reader, &entry) == ENTRY_READ) entries.emplace_back(entry.key, entry.value);
    return entries;
  }

  std::string reason_;

  // Fails each step of a save of a new file in turn, from the first until a
  // save goes through: each time -1 must come back with the reason naming
  // the step, and no file remain. steps gets the names of the steps in the
  // order they came.
  void fail_every_step(const std::string &name, list_header *list, std::vector<std::string> *steps,
                       int *operations) {
    int which = 1;
    for (;; ++which) {
      SCOPED_TRACE(which);
      ASSERT_LT(which, 100) << "the save never went through";
      file_replace_fail_operation(which);
      const int status = write(name, FIVE_CONSTANTS, list);
      if (!file_replace_fault_fired()) {
        EXPECT_EQ(status, 0);
        break;
      }
      EXPECT_EQ(status, -1);
      const std::string suffix = ": injected fault";
      ASSERT_GT(reason_.size(), suffix.size()) << reason_;
      ASSERT_EQ(reason_.substr(reason_.size() - suffix.size()), suffix) << reason_;
      const std::string step = reason_.substr(0, reason_.size() - suffix.size());
      if (steps->empty() || steps->back() != step) steps->push_back(step);
      EXPECT_TRUE(entries().empty());
    }
    *operations = which - 1;
  }
};

TEST_F(WriterTest, EntryLineGoldenBytes) {
  ScopedList list(entry_list{{"k1", "x,2000-01-02,10:20"}});
  ASSERT_EQ(write("out.bin", "", list.get()), 0);
  const unsigned char expected[] = {0x03, 0x60, 0x8F, 0x46, 0x00, 0x8C, 0x47, 0xA6, 0x00,
                                    0xB9, 0xA4, 0x76, 0x00, 0x97, 0x87, 0x49, 0x00, 0xC5,
                                    0x88, 0xB3, 0x00, 0xB7, 0xFA, 0x30, 0x0A, 0x7D, 0x0A};
  EXPECT_EQ(read_bytes(path("out.bin")),
            std::string(reinterpret_cast<const char *>(expected), sizeof expected));
  EXPECT_EQ(reason_, "");
}

TEST_F(WriterTest, ConstantsLineComesFirstThenEntriesInListOrder) {
  ScopedList list(entry_list{{"zz", "b,2001-01-01,00:00"}, {"aa", "a,2001-01-01,00:00"}});
  ASSERT_EQ(write("out.bin", FIVE_CONSTANTS, list.get()), 0);
  const std::string bytes = read_bytes(path("out.bin"));
  // 63 characters: 16 groups and the terminator.
  ASSERT_GE(bytes.size(), 67u);
  EXPECT_EQ(bytes.substr(0, 67), stored(FIVE_CONSTANTS));
  EXPECT_EQ(bytes.substr(67), stored("zz,b,2001-01-01,00:00") + stored("aa,a,2001-01-01,00:00"));
}

TEST_F(WriterTest, EmptyListOrEmptyConstantsLine) {
  ScopedList empty;
  ASSERT_EQ(write("only_constants.bin", FIVE_CONSTANTS, empty.get()), 0);
  EXPECT_EQ(read_bytes(path("only_constants.bin")), stored(FIVE_CONSTANTS));
  ASSERT_EQ(write("nothing.bin", "", empty.get()), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "nothing.bin"));
  EXPECT_EQ(read_bytes(path("nothing.bin")), "");
  ASSERT_EQ(write("no_list.bin", FIVE_CONSTANTS, nullptr), 0);
  EXPECT_EQ(read_bytes(path("no_list.bin")), stored(FIVE_CONSTANTS));
}

TEST_F(WriterTest, LongestEntriesRoundTripWhole) {
  const std::string key(255, 'k');
  const std::string value = "l," + std::string(251, '5') + ",t";
  // 249 characters that decode to 252: written again they need 64 groups.
  const std::string decoded_252 = "q," + std::string(247, 'w') + "   ";
  ScopedList list(entry_list{{key, value}, {"short", "s"}, {"q", decoded_252.substr(2)}});
  ASSERT_EQ(write("out.bin", FIVE_CONSTANTS, list.get()), 0);
  const std::string bytes = read_bytes(path("out.bin"));
  EXPECT_NE(bytes.find(stored(key + "," + value)), std::string::npos);
  EXPECT_NE(bytes.find(stored(decoded_252)), std::string::npos);
  EXPECT_EQ(stored(decoded_252).size(), 64u * GROUP_SIZE + TERMINATOR_SIZE);
  const entry_list expected = {{key, value}, {"short", "s "}, {"q", decoded_252.substr(2)}};
  EXPECT_EQ(read_back("out.bin"), expected);

  // Once read and written, a file stays the same through later merges.
  ScopedList again(expected);
  ASSERT_EQ(write("again.bin", FIVE_CONSTANTS, again.get()), 0);
  EXPECT_EQ(read_back("again.bin"), expected);
  ScopedList third(read_back("again.bin"));
  ASSERT_EQ(write("third.bin", FIVE_CONSTANTS, third.get()), 0);
  EXPECT_EQ(read_bytes(path("third.bin")), read_bytes(path("again.bin")));
}

// The longest line the writer stores is PLAIN_LINE_MAX characters with its
// line feed; one character more is refused whole, the old file kept.
TEST_F(WriterTest, LineAtTheLimitIsStoredAndOneLongerRefused) {
  ScopedList list(entry_list{{"k1", "x,2000-01-02,10:20"}});
  const std::string longest(PLAIN_LINE_MAX - 1, 'c');
  ASSERT_EQ(write("out.bin", longest.c_str(), list.get()), 0);
  const std::string old_content = stored(longest) + stored("k1,x,2000-01-02,10:20");
  EXPECT_EQ(read_bytes(path("out.bin")), old_content);

  const std::string too_long = longest + "c";
  EXPECT_EQ(write("out.bin", too_long.c_str(), list.get()), -1);
  EXPECT_EQ(reason_,
            "an entry is longer than " + std::to_string(PLAIN_LINE_MAX - 1) + " characters");
  EXPECT_EQ(read_bytes(path("out.bin")), old_content);
  EXPECT_EQ(entries(), std::vector<std::string>{"out.bin"});
}

TEST_F(WriterTest, ReplacesAnExistingFileAndLeavesNothingElse) {
  write_bytes(path("out.bin"), "old content that is longer than the new one");
  ScopedList list(entry_list{{"k1", "x,2000-01-02,10:20"}});
  ASSERT_EQ(write("out.bin", "", list.get()), 0);
  EXPECT_EQ(read_bytes(path("out.bin")), stored("k1,x,2000-01-02,10:20"));
  EXPECT_EQ(entries(), std::vector<std::string>{"out.bin"});
}

TEST_F(WriterTest, MissingDirectoryIsReportedAndCreatesNothing) {
  ScopedList list(entry_list{{"k1", "v"}});
  const std::string name = (std::filesystem::path("no_such_dir") / "out.bin").string();
  EXPECT_EQ(write(name, FIVE_CONSTANTS, list.get()), -1);
  EXPECT_EQ(reason_.rfind("creating the new file: ", 0), 0U) << reason_;
  EXPECT_TRUE(entries().empty());
}

TEST_F(WriterTest, FailureAtEveryStepOfANewFileLeavesNoFile) {
  ScopedList list(entry_list{{"k1", "x,2000-01-02,10:20"}});
  std::vector<std::string> steps;
  int operations = 0;
  fail_every_step("new.bin", list.get(), &steps, &operations);
  EXPECT_EQ(steps, ALL_STEPS);
  EXPECT_EQ(operations, static_cast<int>(ALL_STEPS.size()));
  EXPECT_EQ(read_bytes(path("new.bin")), stored(FIVE_CONSTANTS) + stored("k1,x,2000-01-02,10:20"));
}

}  // namespace
