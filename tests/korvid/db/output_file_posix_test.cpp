// Taking the output file on a POSIX file system: what another user's rights
// allow, and what the lock does.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "db_test_support.h"
#include "output_file.h"

namespace {

constexpr uid_t NOBODY = 65534;

class OutputFilePosixTest : public ScratchDir {
 protected:
  // take_output's status for the output name, as an unprivileged user when
  // the test runs as root (root may write any file).
  int take_as_user(const std::string &name) {
    const pid_t child = fork();
    if (child == 0) {
      if (geteuid() == 0 && (setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) _exit(100);
      output_file output;
      const output_status status = take_output(path(name).c_str(), &output);
      release_output(&output);
      _exit(-status);  // statuses are 0 or negative
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    return WIFEXITED(status) ? -WEXITSTATUS(status) : 1;
  }
};

TEST_F(OutputFilePosixTest, AnOutputTheUserMayNotWriteIsRefused) {
  ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
  write_bytes(path("out.bin"), stored("HAYSTACK_DEF_CONST,1,2,3,4,5"));
  ASSERT_EQ(chmod(path("out.bin").c_str(), 0444), 0);
  EXPECT_EQ(take_as_user("out.bin"), OUTPUT_NOT_WRITABLE);
  ASSERT_EQ(chmod(path("out.bin").c_str(), 0666), 0);
  EXPECT_EQ(take_as_user("out.bin"), OUTPUT_TAKEN) << "the same file, writable";
  EXPECT_EQ(entries(), std::vector<std::string>{"out.bin"}) << "the lock file is gone";
}

TEST_F(OutputFilePosixTest, TheLockHoldsUntilReleasedAndAFreshOneFollows) {
  output_file first;
  ASSERT_EQ(take_output(path("out.bin").c_str(), &first), OUTPUT_TAKEN);
  output_file second;
  EXPECT_EQ(take_output(path("out.bin").c_str(), &second), OUTPUT_BUSY);
  release_output(&second);
  EXPECT_EQ(entries(), std::vector<std::string>{".out.bin.kvlock"});
  release_output(&first);
  EXPECT_TRUE(entries().empty());
  ASSERT_EQ(take_output(path("out.bin").c_str(), &second), OUTPUT_TAKEN);
  release_output(&second);
}

}  // namespace
