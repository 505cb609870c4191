// Loading database files: every byte of files of any size, the buffer kept
// between files, the identity of what was read, and the failures.
#include "file_load.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "db_test_seams.h"
#include "db_test_support.h"
#include "text_lines.h"

namespace {

namespace fs = std::filesystem;

using FileLoadTest = DatabaseFiles;

// What load_file left in its buffer, to compare with what was written.
bytes_t loaded(const file_bytes &bytes) {
  return bytes_t(bytes.begin(), bytes.end());
}

bytes_t random_bytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  bytes_t bytes(size);
  for (unsigned char &b : bytes) b = static_cast<unsigned char>(random());
  // The bytes that text mode would change or stop at.
  const unsigned char special[] = {0x0D, 0x0A, 0x1A, 0x00};
  for (size_t i = 0; i < size; i += 97) bytes[i] = special[(i / 97) % 4];
  return bytes;
}

TEST_F(FileLoadTest, LoadFileReadsEveryByteOfFilesOfAnySize) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{7}, size_t{65535}, size_t{65536}, size_t{65537},
                      size_t{1} << 20}) {
    const bytes_t content = random_bytes(size, static_cast<unsigned>(size));
    const std::string name = write("load.bin", content);
    file_bytes bytes{1, 2, 3};
    ASSERT_EQ(load_file(name.c_str(), bytes), FILE_LOADED) << size;
    EXPECT_TRUE(loaded(bytes) == content) << size;
  }
}

// One buffer serves every input of a run: each load holds exactly the file
// it read, whatever the buffer held before, larger or smaller, and a load
// that fails leaves it empty.
TEST_F(FileLoadTest, LoadFileIntoABufferThatServedAnotherFile) {
  file_bytes bytes;
  unsigned seed = 1;
  for (size_t size :
       {size_t{1} << 20, size_t{10}, size_t{0}, size_t{70000}, size_t{70000}, size_t{1} << 20}) {
    const bytes_t content = random_bytes(size, ++seed);
    const std::string name = write("reused.bin", content);
    ASSERT_EQ(load_file(name.c_str(), bytes), FILE_LOADED) << size;
    EXPECT_TRUE(loaded(bytes) == content) << size;
  }
  EXPECT_EQ(load_file(path("missing.bin").c_str(), bytes), FILE_NOT_OPENED);
  EXPECT_TRUE(bytes.empty());
  const std::string name = write("reused.bin", random_bytes(5000, 99));
  ASSERT_EQ(load_file(name.c_str(), bytes), FILE_LOADED);
  load_fail_reads_after(100);
  EXPECT_EQ(load_file(name.c_str(), bytes), FILE_NOT_READ);
  load_fail_reads_after(-1);
  EXPECT_TRUE(bytes.empty());
}

// Files of megabytes are read into memory taken from the system, smaller
// ones into malloc's; one buffer passes between the two as files of either
// size follow each other, its growth left uninitialised each time. Whatever
// memory it holds, a load gives exactly the file's bytes and size: nothing
// of a former, larger file, and no byte the read did not write.
TEST_F(FileLoadTest, LoadFileGivesExactlyTheFileAcrossLargeAndSmallBuffers) {
  const size_t mib = size_t{1} << 20;
  const size_t sizes[] = {5 * mib + 7, 3 * mib,     mib - 1, 100,    mib,
                          5 * mib + 7, 6 * mib + 1, 0,       2 * mib};
  file_bytes reused;
  unsigned seed = 100;
  for (size_t size : sizes) {
    const bytes_t content = random_bytes(size, ++seed);
    const std::string name = write("sized.bin", content);
    ASSERT_EQ(load_file(name.c_str(), reused), FILE_LOADED) << size;
    EXPECT_EQ(reused.size(), size);
    EXPECT_TRUE(loaded(reused) == content) << size;
    file_bytes fresh;
    ASSERT_EQ(load_file(name.c_str(), fresh), FILE_LOADED) << size;
    EXPECT_TRUE(loaded(fresh) == content) << size;
  }
}

// Memory that cannot be had, sizes whose byte count overflows included, is
// std::bad_alloc (which load_file turns into FILE_NO_MEMORY), and a buffer
// that could not grow keeps what it held.
TEST(FileBytes, MemoryThatCannotBeHadIsBadAlloc) {
  file_bytes bytes{1, 2, 3};
  EXPECT_THROW(bytes.resize(size_t{1} << 62), std::bad_alloc);
  EXPECT_TRUE(loaded(bytes) == (bytes_t{1, 2, 3}));
  cmn_allocator<unsigned char> allocator;
  EXPECT_THROW(static_cast<void>(allocator.allocate(SIZE_MAX)), std::bad_alloc);
  EXPECT_THROW(static_cast<void>(cmn_allocator<long>().allocate(SIZE_MAX / 4)), std::bad_alloc);
}

TEST_F(FileLoadTest, LoadFileFailsOnMissingFileAndDirectory) {
  file_bytes bytes{1, 2, 3};
  EXPECT_EQ(load_file(path("missing.bin").c_str(), bytes), FILE_NOT_OPENED);
  EXPECT_TRUE(bytes.empty());

  // A directory is never an empty file, and is told as a directory in both
  // builds: Linux opens it and fails at the first read, the Windows runtime
  // refuses to open it and says only that access is denied.
  fs::create_directory(dir_ / "dir.bin");
  bytes = {1, 2, 3};
  errno = 0;
  EXPECT_EQ(load_file(path("dir.bin").c_str(), bytes), FILE_NOT_READ);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_STREQ(why_not_read(path("dir.bin").c_str(), errno), "is a directory");
  EXPECT_TRUE(bytes.empty());
}

TEST_F(FileLoadTest, LoadFileFailsOnFileWithoutReadPermission) {
  const std::string name = write("locked.bin", {1, 2, 3});
  fs::permissions(name, fs::perms::none);
  if (permissions_ignored(name)) GTEST_SKIP() << "permissions do not stop this user";
  file_bytes bytes;
  EXPECT_EQ(load_file(name.c_str(), bytes), FILE_NOT_OPENED);
}

TEST_F(FileLoadTest, LoadFileGivesTheIdentityOfWhatItRead) {
  const std::string name = write("id.bin", {1, 2, 3});
  file_bytes bytes;
  file_identity read_identity;
  ASSERT_EQ(load_file_identified(name.c_str(), bytes, &read_identity), FILE_LOADED);
  EXPECT_TRUE(read_identity.exists);
  EXPECT_EQ(read_identity.size, 3);
  file_identity named;
  ASSERT_EQ(identity_of_name(name.c_str(), &named), 0);
  EXPECT_TRUE(same_identity(read_identity, named));

  // Rewritten in place with as many bytes, with a later modification time.
  fs::last_write_time(name, fs::last_write_time(name) + std::chrono::seconds(5));
  ASSERT_EQ(identity_of_name(name.c_str(), &named), 0);
  EXPECT_FALSE(same_identity(read_identity, named)) << "a touched file";

  // Replaced by another file of the same size and time.
  const std::string other = write("other.bin", {1, 2, 3});
  fs::last_write_time(other, fs::last_write_time(name));
  ASSERT_EQ(load_file_identified(name.c_str(), bytes, &read_identity), FILE_LOADED);
  fs::rename(other, name);
  ASSERT_EQ(identity_of_name(name.c_str(), &named), 0);
  EXPECT_FALSE(same_identity(read_identity, named)) << "a replaced file";

  fs::remove(name);
  ASSERT_EQ(identity_of_name(name.c_str(), &named), 0);
  EXPECT_FALSE(named.exists);
  EXPECT_FALSE(same_identity(read_identity, named)) << "a removed file";
  EXPECT_TRUE(same_identity(named, file_identity{})) << "two absences are the same";
}

// Text files a line at a time: line ends as LF or CR LF, a last line
// without one, and lines longer than the room refused at once.
TEST_F(FileLoadTest, TextLinesComeOneAtATime) {
  const std::string long_line(300, 'x');
  struct lines_case {
    const char *what;
    std::string text;
    std::vector<std::string> lines;
    text_line_status last;
  };
  const lines_case cases[] = {
      {"empty", "", {}, TEXT_LINES_END},
      {"LF and CR LF", "a\nb\r\n\r\nc", {"a", "b", "", "c"}, TEXT_LINES_END},
      {"a lone carriage return stays", "a\rb\n\r", {"a\rb", "\r"}, TEXT_LINES_END},
      {"exactly the room",
       std::string(8, 'r') + "\r\n" + std::string(8, 's'),
       {std::string(8, 'r'), std::string(8, 's')},
       TEXT_LINES_END},
      {"one more than the room",
       "ok\n" + std::string(9, 'r') + "\nnever",
       {"ok", std::string(9, 'r')},
       TEXT_LINE_TOO_LONG},
      {"a NUL byte is a character",
       std::string("a\0b\n", 4),
       {std::string("a\0b", 3)},
       TEXT_LINES_END},
      {"a file shorter than any byte order mark", "a", {"a"}, TEXT_LINES_END},
      {"a UTF-8 byte order mark is no part of the first line",
       "\xEF\xBB\xBF"
       "ab\n\xEF\xBB\xBF"
       "c",
       {"ab",
        "\xEF\xBB\xBF"
        "c"},
       TEXT_LINES_END},
      {"a byte order mark alone", "\xEF\xBB\xBF", {}, TEXT_LINES_END},
      {"UTF-16 little-endian, as UTF-8",
       std::string("\xFF\xFE"
                   "a\0\r\0\n\0\xE9\0\n\0\x2D\x4E",
                   14),
       {"a", "\xC3\xA9", "\xE4\xB8\xAD"},
       TEXT_LINES_END},
      {"UTF-16 big-endian, a character beyond the first plane in two units",
       std::string("\xFE\xFF\0a\0\n\xD8\x3D\xDE\x00\0\n", 12),
       {"a", "\xF0\x9F\x98\x80"},
       TEXT_LINES_END},
      {"a UTF-16 character U+0000 stays a NUL",
       std::string("\xFF\xFE"
                   "a\0\0\0",
                   6),
       {std::string("a\0", 2)},
       TEXT_LINES_END},
      {"UTF-16 with a low surrogate alone: the lines before it come out",
       std::string("\xFF\xFE"
                   "a\0\n\0b\0\x00\xDC\n\0",
                   12),
       {"a"},
       TEXT_LINE_NOT_UTF16},
      {"UTF-16 with a high surrogate whose pair is missing",
       std::string("\xFF\xFE\x3D\xD8"
                   "a\0",
                   6),
       {},
       TEXT_LINE_NOT_UTF16},
      {"UTF-16 cut in the middle of a unit",
       std::string("\xFF\xFE"
                   "a\0b",
                   5),
       {},
       TEXT_LINE_NOT_UTF16},
  };
  for (const lines_case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = write("list.txt", bytes_t(c.text.begin(), c.text.end()));
    const auto lines = std::make_unique<text_lines>();
    ASSERT_EQ(open_text_lines(name.c_str(), lines.get()), FILE_LOADED);
    std::vector<std::string> read;
    char line[8 + 2];
    size_t length = 0;
    text_line_status status = TEXT_LINE_READ;
    while ((status = read_text_line(lines.get(), line, 8, &length)) == TEXT_LINE_READ ||
           status == TEXT_LINE_TOO_LONG) {
      read.emplace_back(line, length);  // the first 9 characters of a line too long
      if (status == TEXT_LINE_TOO_LONG) break;
    }
    close_text_lines(lines.get());
    EXPECT_EQ(read, c.lines);
    EXPECT_EQ(status, c.last);
  }
}

// A UTF-16 file is read a piece at a time, and a piece may end inside a
// character: every line still comes out whole.
TEST_F(FileLoadTest, UTF16LinesComeWholeAcrossReads) {
  // a, é, U+1F600 (a surrogate pair) and a line feed: 10 bytes a line, so
  // that reads of a power of two end inside the pair.
  const std::string line_utf16("a\0\xE9\x00\x3D\xD8\x00\xDE\n\0", 10);
  const std::string line_utf8 = "a\xC3\xA9\xF0\x9F\x98\x80";
  constexpr int COUNT = 20000;
  std::string text = "\xFF\xFE";
  for (int i = 0; i < COUNT; ++i) text += line_utf16;
  const std::string name = write("list16.txt", bytes_t(text.begin(), text.end()));
  const auto lines = std::make_unique<text_lines>();
  ASSERT_EQ(open_text_lines(name.c_str(), lines.get()), FILE_LOADED);
  char line[8 + 2];
  size_t length = 0;
  int read = 0;
  text_line_status status = TEXT_LINE_READ;
  while ((status = read_text_line(lines.get(), line, 8, &length)) == TEXT_LINE_READ) {
    ASSERT_EQ(std::string(line, length), line_utf8) << "line " << read + 1;
    ++read;
  }
  close_text_lines(lines.get());
  EXPECT_EQ(status, TEXT_LINES_END);
  EXPECT_EQ(read, COUNT);
}

// A list file of one endless line is refused after reading no more than
// the buffer's worth beyond the room: reads past that fail here.
TEST_F(FileLoadTest, ALineTooLongIsRefusedBeforeTheFileIsRead) {
  const std::string name = write("huge.txt", bytes_t(size_t{8} << 20, 'x'));
  const auto lines = std::make_unique<text_lines>();
  ASSERT_EQ(open_text_lines(name.c_str(), lines.get()), FILE_LOADED);
  load_fail_reads_after(static_cast<long long>(TEXT_LINES_BUFFER));
  char line[300 + 2];
  size_t length = 0;
  EXPECT_EQ(read_text_line(lines.get(), line, 300, &length), TEXT_LINE_TOO_LONG);
  load_fail_reads_after(-1);
  close_text_lines(lines.get());
  EXPECT_EQ(length, 301U);
  EXPECT_EQ(std::string(line), std::string(301, 'x'));
}

}  // namespace
