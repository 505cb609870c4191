// cmnLog: one time-stamped line per call, alike in both builds.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cmnUtility.h"
#include "scratch_dir.h"
#include "test_files.h"

namespace {

using Log = ScratchWorkingDir;

// The lines of a log file, each checked for "<stamp> - " and cut to the
// message; a line of another shape comes back whole, prefixed with "BAD:".
std::vector<std::string> logged_messages(const std::string &name) {
  // Read in text mode: the Windows build stores its line ends as "\r\n".
  std::ifstream in(name);
  std::vector<std::string> messages;
  for (std::string line; std::getline(in, line);) {
    if (line.size() >= 23 && is_time_stamp(line.substr(0, 20)) && line.compare(20, 3, " - ") == 0)
      messages.push_back(line.substr(23));
    else
      messages.push_back("BAD:" + line);
  }
  return messages;
}

TEST_F(Log, AppendsStampedLinesAfterWhatTheFileHeld) {
  write_bytes("merge.log", "earlier line\n");
  char name[32] = "merge.log";
  EXPECT_EQ(cmnLog(name, "first"), 0);
  EXPECT_EQ(cmnLog(name, "100% done %s %d"), 0);  // not a format
  EXPECT_EQ(cmnLog(name, ""), 0);
  EXPECT_STREQ(name, "merge.log");
  const auto messages = logged_messages("merge.log");
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[0], "BAD:earlier line");
  EXPECT_EQ(messages[1], "first");
  EXPECT_EQ(messages[2], "100% done %s %d");
  EXPECT_EQ(messages[3], "");
}

TEST_F(Log, EmptyNameMeansRcmLogAndIsCopiedToTheCaller) {
  char name[8];
  memset(name, 0x55, sizeof name);
  name[0] = '\0';
  EXPECT_EQ(cmnLog(name, "one"), 0);
  EXPECT_EQ(std::string(name, sizeof name), std::string("rcm.log\0", 8));
  EXPECT_EQ(cmnLog(name, "two"), 0);  // the same buffer, the same file
  EXPECT_EQ(logged_messages("rcm.log"), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(entries(), std::vector<std::string>{"rcm.log"});
}

TEST_F(Log, UnopenableFileStillGivesZero) {
  std::filesystem::create_directory("blocked.log");
  char into_directory[] = "blocked.log";
  EXPECT_EQ(cmnLog(into_directory, "lost"), 0);
  char missing_parent[] = "no_such_dir/x.log";
  EXPECT_EQ(cmnLog(missing_parent, "lost"), 0);
  EXPECT_EQ(entries(), std::vector<std::string>{"blocked.log"});
  EXPECT_TRUE(std::filesystem::is_empty("blocked.log"));
}

}  // namespace
