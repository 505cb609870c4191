// cmnPipe and cmnFindFirst of the Windows build.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include <filesystem>
#include <string>
#include <thread>

#include "cmnUtility.h"
#include "scratch_dir.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// Writes bytes into a fresh pipe from a second thread (a pipe smaller than
// the bytes would block a lone writer), closes the write end and reads back
// all that arrives; the read end is switched to binary first when raw is set.
std::string through_pipe(unsigned size, const std::string &bytes, bool raw) {
  int descriptors[2] = {-1, -1};
  if (cmnPipe(descriptors, size) != 0) return "<no pipe>";
  if (descriptors[0] < 0 || descriptors[1] < 0 || descriptors[0] == descriptors[1])
    return "<bad descriptors>";
  if (raw) _setmode(descriptors[0], _O_BINARY);
  int written = -1;
  std::thread writer([&] {
    written = _write(descriptors[1], bytes.data(), static_cast<unsigned>(bytes.size()));
    _close(descriptors[1]);
  });
  std::string received;
  char chunk[64];
  for (int got; (got = _read(descriptors[0], chunk, sizeof chunk)) > 0;)
    received.append(chunk, got);
  writer.join();
  _close(descriptors[0]);
  if (written != static_cast<int>(bytes.size())) return "<short write>";
  return received;
}

class Pipe : public ::testing::TestWithParam<unsigned> {};

TEST_P(Pipe, TextModeOnBothEnds) {
  // The write end stores each line feed as carriage return and line feed ...
  EXPECT_EQ(through_pipe(GetParam(), "a\nb\n", true), "a\r\nb\r\n");
  // ... and the read end turns them back, so text makes the round trip.
  EXPECT_EQ(through_pipe(GetParam(), "a\nb\n", false), "a\nb\n");
  EXPECT_EQ(through_pipe(GetParam(), "plain", false), "plain");
}

INSTANTIATE_TEST_SUITE_P(AnySize, Pipe, ::testing::Values(0u, 1u, 4096u, 1u << 20));

class FindFirst : public ScratchWorkingDir {
 protected:
  void SetUp() override {
    ScratchWorkingDir::SetUp();
    write_bytes("alpha.bin", "a");
    write_bytes("beta.bin", "b");
    write_bytes("gamma.txt", "g");
    fs::create_directory("empty");
    fs::create_directory("full");
    write_bytes("full\\x", "x");
  }
};

TEST_F(FindFirst, AnyMatchingEntryCounts) {
  struct {
    const char *pattern;
    int expected;
  } const cases[] = {
      {"alpha.bin", 1},   {"ALPHA.BIN", 1},  // the file system ignores case
      {"missing.bin", 0}, {"*.bin", 1},     {"*.txt", 1},    {"*.none", 0},
      {"gamma.tx?", 1},   {"empty", 1},     {"full", 1},     {"f?ll", 1},
      {"full\\x", 1},     {"full\\*", 1},   {"empty\\x", 0}, {"none\\*", 0},
  };
  for (const auto &c : cases) EXPECT_EQ(cmnFindFirst(c.pattern), c.expected) << c.pattern;
  EXPECT_EQ(cmnFindFirst((dir_ / "alpha.bin").string().c_str()), 1);
  EXPECT_EQ(cmnFindFirst((dir_ / "*.none").string().c_str()), 0);
}

}  // namespace
