// cmnPipe and cmnFindFirst of the POSIX build.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cmnUtility.h"
#include "scratch_dir.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

class Pipe : public ::testing::TestWithParam<unsigned> {};

TEST_P(Pipe, BytesWrittenToTheSecondAreReadFromTheFirst) {
  int descriptors[2] = {-1, -1};
  ASSERT_EQ(cmnPipe(descriptors, GetParam()), 0);
  EXPECT_GE(descriptors[0], 0);
  EXPECT_GE(descriptors[1], 0);
  EXPECT_NE(descriptors[0], descriptors[1]);
  const char sent[] = "a\nb\0c";
  EXPECT_EQ(write(descriptors[1], sent, 5), 5);
  close(descriptors[1]);
  char received[16] = {};
  EXPECT_EQ(read(descriptors[0], received, sizeof received), 5);
  EXPECT_EQ(std::string(received, 5), std::string(sent, 5));  // no translation
  close(descriptors[0]);
}

INSTANTIATE_TEST_SUITE_P(AnySize, Pipe, ::testing::Values(0u, 1u, 4096u, 1u << 20));

// A working directory laid out to show what `ls PATTERN` would list.
class FindFirst : public ScratchWorkingDir {
 protected:
  void SetUp() override {
    ScratchWorkingDir::SetUp();
    write_bytes("alpha.bin", "a");
    write_bytes("beta.bin", "b");
    write_bytes("gamma.txt", "g");
    write_bytes("temp", "a file of the caller's");
    write_bytes("two words", "w");
    fs::create_directory("empty");
    fs::create_directory("full");
    write_bytes("full/x", "x");
    fs::create_directory("hidden_only");
    write_bytes("hidden_only/.h", "h");
    fs::create_directory("dir_a");
    fs::create_directory("dir_b");
    fs::create_directory_symlink("empty", "link_to_empty");
    fs::create_directory_symlink("full", "link_to_full");
    fs::create_symlink("nowhere", "dangling");
    before_ = entries();
  }

  std::vector<std::string> before_;
};

struct FindCase {
  const char *pattern;
  int expected;
};

TEST_F(FindFirst, AnswersAsLsWould) {
  const FindCase cases[] = {
      {"alpha.bin", 1},      // an existing file
      {"missing.bin", 0},    // nothing of that name
      {"*.bin", 1},          // a wildcard matching several files
      {"*.txt", 1},          // a wildcard matching one file
      {"*.none", 0},         // a wildcard matching nothing
      {"gamma.tx?", 1},      // single-character wildcard
      {"[ab]*.bin", 1},      // bracket expression
      {"empty", 0},          // ls lists an empty directory as nothing
      {"full", 1},           // ... and a non-empty one by its entries
      {"hidden_only", 0},    // hidden entries are not listed
      {"emp*", 0},           // one matching directory, empty
      {"dir_*", 1},          // two directories: ls prints "dir_a:" first
      {"full/x", 1},         // a path below the working directory
      {"full/*", 1},         //
      {"none/*", 0},         //
      {"link_to_empty", 0},  // a named link to a directory is followed
      {"link_to_full", 1},   //
      {"dangling", 1},       // ls names a broken link
      {"two words", 1},      // one name, blank included
      {"temp", 1},           // the caller's file named temp
      {".", 1},              // the working directory itself
      {"", 1},               // ls with no name lists the working directory
  };
  for (const FindCase &c : cases) EXPECT_EQ(cmnFindFirst(c.pattern), c.expected) << c.pattern;
  // No scratch file was left, and the caller's "temp" was not replaced.
  EXPECT_EQ(entries(), before_);
  EXPECT_EQ(read_bytes("temp"), "a file of the caller's");
}

TEST_F(FindFirst, AbsolutePaths) {
  EXPECT_EQ(cmnFindFirst((dir_ / "alpha.bin").c_str()), 1);
  EXPECT_EQ(cmnFindFirst((dir_ / "*.bin").c_str()), 1);
  EXPECT_EQ(cmnFindFirst((dir_ / "empty").c_str()), 0);
  EXPECT_EQ(cmnFindFirst((dir_ / "nothing" / "here").c_str()), 0);
}

TEST_F(FindFirst, UnreadableDirectoryListsNothing) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  ASSERT_EQ(chmod("full", 0), 0);
  EXPECT_EQ(cmnFindFirst("full"), 0);
  chmod("full", 0755);
}

TEST_F(FindFirst, ShellMetacharactersRunNothing) {
  const char *const patterns[] = {
      "x; touch pwned1",  "$(touch pwned2)",    "`touch pwned3`",    "a > pwned4",
      "a | touch pwned5", "'; touch pwned6; '", "a && touch pwned7", "-l; touch pwned8",
  };
  for (const char *pattern : patterns) EXPECT_EQ(cmnFindFirst(pattern), 0) << pattern;
  EXPECT_EQ(entries(), before_);
}

TEST_F(FindFirst, MetacharactersAreJustPartOfTheName) {
  write_bytes("x; touch pwned", "odd but legal");
  EXPECT_EQ(cmnFindFirst("x; touch pwned"), 1);
  EXPECT_EQ(cmnFindFirst("x; touch *"), 1);
  EXPECT_FALSE(fs::exists("pwned"));
}

using FindFirstEmpty = ScratchWorkingDir;

TEST_F(FindFirstEmpty, NoNameInAnEmptyDirectoryListsNothing) {
  EXPECT_EQ(cmnFindFirst(""), 0);
  EXPECT_EQ(cmnFindFirst("*"), 0);
  EXPECT_TRUE(entries().empty());
}

}  // namespace
