// errorprint and errorPrintToFile of the Windows build: the error file
// "kv_err.log". What reaches the debugger output channel is checked from
// outside the process (check_debugger_channel.cmake).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cmnUtility.h"
#include "scratch_dir.h"
#include "test_files.h"

namespace {

using ErrorFile = ScratchWorkingDir;

// Splits one record "\r\nDATE:<stamp>\r\nERROR:  <message>\r\n" off the
// front of bytes; false when the front is not such a record.
bool take_record(std::string &bytes, std::string &message) {
  // Both tags begin with a line end, so a record opens with an empty line and the stamp and the
  // message each start a line of their own.
  const std::string date_tag = "\r\nDATE:";
  const std::string error_tag = "\r\nERROR:  ";
  if (bytes.compare(0, date_tag.size(), date_tag) != 0) return false;
  const size_t stamp_end = bytes.find("\r\n", date_tag.size());
  if (stamp_end == std::string::npos) return false;
  // The stamp changes from run to run, so it is only checked with is_time_stamp, not compared.
  if (!is_time_stamp(bytes.substr(date_tag.size(), stamp_end - date_tag.size()))) return false;
  if (bytes.compare(stamp_end, error_tag.size(), error_tag) != 0) return false;
  const size_t message_start = stamp_end + error_tag.size();
  const size_t message_end = bytes.find("\r\n", message_start);
  if (message_end == std::string::npos) return false;
  message = bytes.substr(message_start, message_end - message_start);
  // Erases through the message's closing "\r\n", 2 bytes, so the next record, if any, starts at
  // the front.
  bytes.erase(0, message_end + 2);
  return true;
}

TEST_F(ErrorFile, AppendsOneTextModeRecordPerError) {
  // An existing file is appended to: its 9 bytes "earlier\r\n" stay in front of the new records.
  write_bytes("kv_err.log", "earlier\r\n");
  EXPECT_EQ(errorprint("first %d|%5.2f|%s", -42, 3.14159, "text"), 0);
  EXPECT_EQ(errorprint("second"), 0);

  std::string bytes = read_bytes("kv_err.log");
  ASSERT_EQ(bytes.compare(0, 9, "earlier\r\n"), 0) << bytes;
  bytes.erase(0, 9);
  std::string message;
  ASSERT_TRUE(take_record(bytes, message)) << bytes;
  EXPECT_EQ(message, "first -42| 3.14|text");
  ASSERT_TRUE(take_record(bytes, message)) << bytes;
  EXPECT_EQ(message, "second");
  // Nothing is left after two records: each errorprint added exactly one.
  EXPECT_EQ(bytes, "");
}

TEST_F(ErrorFile, NewFileBeginsWithAnEmptyLine) {
  EXPECT_EQ(errorPrintToFile("only"), 0);
  const std::string bytes = read_bytes("kv_err.log");
  EXPECT_EQ(bytes.compare(0, 7, "\r\nDATE:"), 0) << bytes;
  const std::string tail = "\r\nERROR:  only\r\n";
  ASSERT_GE(bytes.size(), tail.size());
  EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
}

TEST_F(ErrorFile, MessageLineEndsBecomeRecordLines) {
  // The leading "\n" meets the ERROR tag, so the message taken is empty; the later "\n" is written
  // as "\r\n".
  EXPECT_EQ(errorprint("\nOut of memory\nfor node %s", "k"), 0);
  std::string bytes = read_bytes("kv_err.log");
  std::string message;
  ASSERT_TRUE(take_record(bytes, message)) << bytes;
  EXPECT_EQ(message, "");  // the message's own leading line end
  EXPECT_EQ(bytes, "Out of memory\r\nfor node k\r\n");
}

TEST_F(ErrorFile, LongMessageIsCutAtTheBuffer) {
  const std::string long_text(6000, 'x');
  EXPECT_EQ(errorprint("%s", long_text.c_str()), 0);
  std::string bytes = read_bytes("kv_err.log");
  std::string message;
  ASSERT_TRUE(take_record(bytes, message));
  // 4999 characters are kept and the rest is cut, yet the record still ends with its line end.
  EXPECT_EQ(message, std::string(4999, 'x'));
}

TEST_F(ErrorFile, UnopenableFileGivesMinusOneAndWritesNothing) {
  // A directory named kv_err.log cannot be opened as a file, so both calls return -1 and no other
  // entry appears.
  std::filesystem::create_directory("kv_err.log");
  EXPECT_EQ(errorPrintToFile("lost"), -1);
  EXPECT_EQ(errorprint("lost %d", 2), -1);
  EXPECT_TRUE(std::filesystem::is_directory("kv_err.log"));
  EXPECT_EQ(entries(), std::vector<std::string>{"kv_err.log"});
}

}  // namespace
