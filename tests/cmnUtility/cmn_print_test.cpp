// cmn_print: fprintf's text and result, kept in the stream's buffer until
// the stream is flushed, in both builds.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "cmn_standard_streams.h"
#include "scratch_dir.h"
#include "test_files.h"

namespace {

using Print = ScratchWorkingDir;

TEST_F(Print, HoldsLinesInTheStreamsBufferUntilTheStreamIsFlushed) {
  FILE *report = std::fopen("report.txt", "wb");
  ASSERT_NE(report, nullptr);
  // The 64 KiB buffer is fully buffered and far larger than the 100 lines (each under 40 bytes).
  // Nothing should reach the file before fclose. It is static so it stays valid for as long as the
  // stream uses it.
  static char buffer[64 * 1024];
  ASSERT_EQ(std::setvbuf(report, buffer, _IOFBF, sizeof buffer), 0);
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    const std::string line = "Duplicate entries found for st_" + std::to_string(i) + "\n";
    // The result must equal fprintf's byte count. For example, "Duplicate entries found for
    // st_7\n" gives 33.
    EXPECT_EQ(cmn_print(report, "Duplicate entries found for %s_%d\n", "st", i),
              static_cast<int>(line.size()));
    expected += line;
  }
  // A file that is still empty shows that cmn_print left the text in the stream's buffer instead
  // of writing it out.
  EXPECT_EQ(std::filesystem::file_size("report.txt"), 0u) << "written through, line by line";
  ASSERT_EQ(std::fclose(report), 0);
  EXPECT_EQ(read_bytes("report.txt"), expected);
}

TEST_F(Print, PrintsTextLongerThanAnyLineWholeAsFprintfDoes) {
  const std::string key(5000, 'k');
  FILE *report = std::fopen("report.txt", "wb");
  ASSERT_NE(report, nullptr);
  // The 5000 key bytes plus ",42\n" give the expected result of 5004.
  EXPECT_EQ(cmn_print(report, "%s,%d\n", key.c_str(), 42), static_cast<int>(key.size() + 4));
  ASSERT_EQ(std::fclose(report), 0);
  EXPECT_EQ(read_bytes("report.txt"), key + ",42\n");
}

}  // namespace
