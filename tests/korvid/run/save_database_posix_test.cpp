// The program's one save on a POSIX file system: the old file's permission
// bits kept, an output named through symbolic links replaced where the
// links lead, the links left as they are, and an interrupt at any step.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "db_test_seams.h"
#include "merge_pass.h"
#include "output_file.h"
#include "posix_files.h"
#include "run_test_support.h"

namespace {

const char CONSTANTS[] = "HAYSTACK_DEF_CONST,0.010000,0.010000,0.010000,0.010000,0.010000";
const std::string NEW_CONTENT = stored(CONSTANTS) + stored("k1,x,2000-01-02,10:20");

class SaveDatabasePosixTest : public ScratchDir {
 protected:
  // Claims the output name and saves CONSTANTS and one entry over it.
  write_status save(const std::string &name) {
    ScopedList list(entry_list{{"k1", "x,2000-01-02,10:20"}});
    ScriptedConsole console(dir_, "");
    output_file output;
    EXPECT_EQ(claim_output(path(name).c_str(), &output), OUTPUT_TAKEN);
    const write_status status =
        save_database(path(name).c_str(), output, CONSTANTS, list.get(), console.io());
    release_output(&output);
    EXPECT_EQ(console.output(), "");
    EXPECT_EQ(console.notes(), "");
    return status;
  }

  mode_t mode_of(const std::string &name) const { return file_mode(path(name)); }
  bool is_link(const std::string &name) const { return is_symbolic_link(path(name)); }
};

TEST_F(SaveDatabasePosixTest, KeepsThePermissionBitsOfTheOldFile) {
  for (mode_t mode : {0600, 0640, 0755, 0604}) {
    SCOPED_TRACE(mode);
    write_bytes(path("out.bin"), "old");
    ASSERT_EQ(chmod(path("out.bin").c_str(), mode), 0);
    ASSERT_EQ(save("out.bin"), WRITE_DONE);
    EXPECT_EQ(read_bytes(path("out.bin")), NEW_CONTENT);
    EXPECT_EQ(mode_of("out.bin"), mode);
  }
}

TEST_F(SaveDatabasePosixTest, SymbolicLinksStayAndTheirTargetGetsTheContent) {
  std::filesystem::create_directory(dir_ / "sub");
  write_bytes(path("real.bin"), "old");
  ASSERT_EQ(chmod(path("real.bin").c_str(), 0640), 0);
  // A chain of relative links, one of them from another directory, and an
  // absolute one.
  ASSERT_EQ(symlink("../real.bin", path("sub/second.bin").c_str()), 0);
  ASSERT_EQ(symlink("sub/second.bin", path("first.bin").c_str()), 0);
  ASSERT_EQ(symlink(path("real.bin").c_str(), path("absolute.bin").c_str()), 0);
  for (const char *name : {"first.bin", "absolute.bin", "sub/second.bin"}) {
    SCOPED_TRACE(name);
    write_bytes(path("real.bin"), "old");
    ASSERT_EQ(save(name), WRITE_DONE);
    EXPECT_TRUE(is_link("first.bin"));
    EXPECT_TRUE(is_link("sub/second.bin"));
    EXPECT_TRUE(is_link("absolute.bin"));
    EXPECT_EQ(read_bytes(path("real.bin")), NEW_CONTENT);
    EXPECT_EQ(mode_of("real.bin"), 0640u);
    EXPECT_EQ(entries(),
              (std::vector<std::string>{"absolute.bin", "first.bin", "real.bin", "sub"}));
  }
}

// An interrupt at each step of the save in turn, from the new file's
// making to the rename: the process ends by the signal, the output is as
// it was, and neither the new file nor the output's lock is left beside it.
TEST_F(SaveDatabasePosixTest, AnInterruptAtAnyStepLeavesTheOutputAsItWasAndNothingBeside) {
  // The console's files in a folder of their own: a process ended by a
  // signal leaves them.
  std::filesystem::create_directory(dir_ / "console");
  int interrupted = 0;
  for (int which = 1;; ++which) {
    SCOPED_TRACE(which);
    ASSERT_LT(which, 100) << "the save never went through";
    write_bytes(path("out.bin"), "old");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ScopedList list(entry_list{{"k1", "x,2000-01-02,10:20"}});
      ScriptedConsole console(dir_ / "console", "");
      output_file output;
      if (claim_output(path("out.bin").c_str(), &output) != OUTPUT_TAKEN) _exit(10);
      // Armed once the output is taken: its probe counts as a step too.
      file_replace_interrupt_at_operation(which, SIGTERM);
      const write_status status =
          save_database(path("out.bin").c_str(), output, CONSTANTS, list.get(), console.io());
      release_output(&output);
      _exit(status == WRITE_DONE && !file_replace_fault_fired() ? 0 : 11);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0);
      EXPECT_EQ(read_bytes(path("out.bin")), NEW_CONTENT);
      break;
    }
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(read_bytes(path("out.bin")), "old");
    EXPECT_EQ(entries(), (std::vector<std::string>{"console", "out.bin"}));
    ++interrupted;
  }
  // Making, writing, the permissions, syncing, closing, renaming.
  EXPECT_EQ(interrupted, 6);
}

}  // namespace
