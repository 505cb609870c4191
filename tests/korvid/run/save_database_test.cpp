// The program's one save, save_database, over an output claimed as a run
// claims it: a failure at any step leaves the old file byte for byte (or no
// file, when there was none) and says which step failed, and a file another
// program replaced meanwhile is left as that program left it. The entry
// point write_database takes the output and saves on the same path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db_test_seams.h"
#include "merge_pass.h"
#include "output_file.h"
#include "run_entry_points.h"
#include "run_test_support.h"

namespace {

const char CONSTANTS[] = "HAYSTACK_DEF_CONST,0.010000,0.010000,0.010000,0.010000,0.010000";

// The steps of a save after the output was claimed (its name resolved
// then), in their order: the data reach the disk before the rename makes
// them the file.
const std::vector<std::string> SAVE_STEPS = {
    "creating the new file", "writing", "setting the permissions",
    "syncing to disk",       "closing", "renaming over the old file"};

// A list that fills several writes of the writer's buffer.
entry_list many_entries() {
  entry_list result;
  for (int i = 0; i < 24000; ++i) {
    result.emplace_back("key" + std::to_string(i),
                        "location " + std::to_string(i) + ",2001-03-02,10:20:" + std::to_string(i));
  }
  return result;
}

class SaveDatabaseTest : public ScratchDir {
 protected:
  void TearDown() override {
    file_replace_fail_operation(0);
    ScratchDir::TearDown();
  }

  // Claims the output name, saves CONSTANTS and list over it with the
  // save's operation number fail_at failing (none for 0), and releases it.
  // What the save said goes to said_.
  write_status save(const std::string &name, list_header *list, int fail_at = 0) {
    write_status status = WRITE_FAILED;
    {
      ScriptedConsole console(dir_, "");
      output_file output;
      EXPECT_EQ(claim_output(path(name).c_str(), &output), OUTPUT_TAKEN);
      file_replace_fail_operation(fail_at);
      status = save_database(path(name).c_str(), output, CONSTANTS, list, console.io());
      file_replace_fail_operation(0);
      release_output(&output);
      said_ = console.output();
    }
    return status;
  }

  // Fails each operation of a save in turn, from the first until a save
  // goes through: each time the old file must stay byte for byte (or stay
  // missing), the failed step be named, and nothing be left beside it.
  // Gives the steps named, in the order they came.
  std::vector<std::string> fail_every_step(const std::string &name, const std::string *old,
                                           list_header *list) {
    std::vector<std::string> steps;
    const std::string head = "\n ERROR: could not save the merged file " + path(name) + ": ";
    const std::string tail = ": injected fault\n";
    for (int which = 1;; ++which) {
      SCOPED_TRACE(which);
      EXPECT_LT(which, 100) << "the save never went through";
      if (which >= 100) break;
      const write_status status = save(name, list, which);
      if (status == WRITE_DONE) break;
      EXPECT_EQ(status, WRITE_FAILED);
      EXPECT_EQ(said_.rfind(head, 0), 0U) << said_;
      EXPECT_GT(said_.size(), head.size() + tail.size()) << said_;
      EXPECT_EQ(said_.substr(said_.size() - tail.size()), tail) << said_;
      if (said_.size() < head.size() + tail.size()) break;
      const std::string step = said_.substr(head.size(), said_.size() - head.size() - tail.size());
      if (steps.empty() || steps.back() != step) steps.push_back(step);
      if (old != nullptr) {
        EXPECT_EQ(read_bytes(path(name)), *old);
        EXPECT_EQ(entries(), std::vector<std::string>{name});
      } else {
        EXPECT_TRUE(entries().empty());
      }
    }
    return steps;
  }

  std::string said_;
};

TEST_F(SaveDatabaseTest, FailureAtEveryStepLeavesTheOldFileAsItWas) {
  const std::string old = stored_lines({CONSTANTS, "old,1,2000-01-01,00:00"});
  write_bytes(path("out.bin"), old);
  const entry_list written = many_entries();
  ScopedList list(written);
  EXPECT_EQ(fail_every_step("out.bin", &old, list.get()), SAVE_STEPS);
  EXPECT_EQ(said_, "");
  std::vector<std::string> lines{CONSTANTS};
  for (const auto &[key, value] : written) lines.push_back(key + "," + value);
  EXPECT_EQ(read_bytes(path("out.bin")), stored_lines(lines));
  EXPECT_EQ(entries(), std::vector<std::string>{"out.bin"});
}

TEST_F(SaveDatabaseTest, FailureAtEveryStepOfANewFileLeavesNoFile) {
  ScopedList list(entry_list{{"k1", "x,2000-01-02,10:20"}});
  EXPECT_EQ(fail_every_step("new.bin", nullptr, list.get()), SAVE_STEPS);
  EXPECT_EQ(read_bytes(path("new.bin")), stored_lines({CONSTANTS, "k1,x,2000-01-02,10:20"}));
}

// Another program put a file of its own in the output's place after the
// run claimed it: the save leaves that file, and says so.
TEST_F(SaveDatabaseTest, AnOutputReplacedByAnotherProgramIsLeftAsThatProgramLeftIt) {
  write_bytes(path("out.bin"), stored("old,1,2000-01-01,00:00"));
  ScopedList list(entry_list{{"k1", "x,2000-01-02,10:20"}});
  ScriptedConsole console(dir_, "");
  output_file output;
  ASSERT_EQ(claim_output(path("out.bin").c_str(), &output), OUTPUT_TAKEN);
  write_bytes(path("theirs.bin"), "another program's file");
  std::filesystem::rename(path("theirs.bin"), path("out.bin"));
  EXPECT_EQ(save_database(path("out.bin").c_str(), output, CONSTANTS, list.get(), console.io()),
            WRITE_TARGET_CHANGED);
  release_output(&output);
  EXPECT_EQ(console.output(), "\n\nERROR: output file " + path("out.bin") +
                                  " was changed by another program during the merge; it was "
                                  "not replaced.\n");
  EXPECT_EQ(read_bytes(path("out.bin")), "another program's file");
}

TEST_F(SaveDatabaseTest, WriteDatabaseTakesTheOutputAndSavesOrSaysWhyNot) {
  ScopedList list(entry_list{{"k1", "x,2000-01-02,10:20"}});
  const std::string old = stored("old,1,2000-01-01,00:00");
  const std::string saved = stored(CONSTANTS) + stored("k1,x,2000-01-02,10:20");
  char reason[REPLACE_ERROR_SIZE];
  char warning[REPLACE_ERROR_SIZE];
  const auto write = [&](const std::string &name) {
    return write_database(path(name).c_str(), CONSTANTS, list.get(), reason, warning);
  };

  write_bytes(path("out.bin"), old);
  ASSERT_EQ(write("out.bin"), WRITE_DONE) << reason;
  EXPECT_EQ(read_bytes(path("out.bin")), saved);
  EXPECT_STREQ(warning, "");
  EXPECT_EQ(entries(), std::vector<std::string>{"out.bin"}) << "no lock or new file stays";

  // Another run holds the output: nothing is written, and the lock stays
  // that run's.
  write_bytes(path("out.bin"), old);
  output_file held;
  ASSERT_EQ(claim_output(path("out.bin").c_str(), &held), OUTPUT_TAKEN);
  EXPECT_EQ(write("out.bin"), WRITE_FAILED);
  EXPECT_STREQ(reason, "the file is being merged by another run");
  EXPECT_EQ(read_bytes(path("out.bin")), old);
  EXPECT_EQ(entries(), (std::vector<std::string>{".out.bin.kvlock", "out.bin"}));
  release_output(&held);

  std::filesystem::create_directory(dir_ / "folder.bin");
  EXPECT_EQ(write("folder.bin"), WRITE_FAILED);
  EXPECT_STREQ(reason, "the file is a directory");
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "folder.bin"));
}

}  // namespace
