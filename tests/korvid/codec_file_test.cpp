// Loading database files, the header constants reader and the start check
// of the output file, on real files in a scratch directory.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "db_format.h"
#include "file_load.h"
#include "korvid.h"
#include "line_codec.h"

namespace {

using bytes_t = std::vector<unsigned char>;
namespace fs = std::filesystem;

class CodecFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    for (int attempt = 0; attempt < 100 && dir_.empty(); ++attempt) {
      const fs::path candidate =
          fs::temp_directory_path() / ("korvid_codec_" + std::to_string(random()));
      if (fs::create_directory(candidate)) dir_ = candidate;
    }
    ASSERT_FALSE(dir_.empty());
  }

  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }

  std::string path(const std::string &name) const { return (dir_ / name).string(); }

  std::string write(const std::string &name, const bytes_t &bytes) const {
    const std::string full = path(name);
    FILE *file = std::fopen(full.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return full;
    if (!bytes.empty()) {
      EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    }
    std::fclose(file);
    return full;
  }

  // A file holding the given plain lines (each without its line feed) as
  // the writer stores them.
  std::string write_lines(const std::string &name, const std::vector<std::string> &lines) const {
    const std::string full = path(name);
    FILE *file = std::fopen(full.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return full;
    for (const std::string &line : lines) {
      std::vector<unsigned char> encoded(line.size() + 2 * GROUP_SIZE);
      int length = 0;
      EXPECT_EQ(line_to_binary((line + "\n").c_str(), encoded.data(), encoded.size(), &length), 0);
      EXPECT_EQ(print_binary_line(file, encoded.data(), length), 0);
    }
    std::fclose(file);
    return full;
  }

  // Whether a file made unreadable by its permissions can still be opened
  // (running as an administrator, or a file system without permissions).
  static bool permissions_ignored(const std::string &full) {
    FILE *file = std::fopen(full.c_str(), "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
  }

  fs::path dir_;
};

bytes_t random_bytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  bytes_t bytes(size);
  for (unsigned char &b : bytes) b = static_cast<unsigned char>(random());
  // The bytes that text mode would change or stop at.
  const unsigned char special[] = {0x0D, 0x0A, 0x1A, 0x00};
  for (size_t i = 0; i < size; i += 97) bytes[i] = special[(i / 97) % 4];
  return bytes;
}

// ---------------------------------------------------------------- load_file

TEST_F(CodecFiles, LoadFileReadsEveryByteOfFilesOfAnySize) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{7}, size_t{65535}, size_t{65536}, size_t{65537},
                      size_t{1} << 20}) {
    const bytes_t content = random_bytes(size, static_cast<unsigned>(size));
    const std::string name = write("load.bin", content);
    bytes_t bytes{1, 2, 3};
    ASSERT_EQ(load_file(name.c_str(), bytes), FILE_LOADED) << size;
    EXPECT_TRUE(bytes == content) << size;
  }
}

TEST_F(CodecFiles, LoadFileFailsOnMissingFileAndDirectory) {
  bytes_t bytes{1, 2, 3};
  EXPECT_EQ(load_file(path("missing.bin").c_str(), bytes), FILE_NOT_OPENED);
  EXPECT_TRUE(bytes.empty());

  // A directory opens on Linux and fails at the first read (EISDIR); the
  // Windows runtime refuses to open it. Never an empty file.
  fs::create_directory(dir_ / "dir.bin");
  bytes = {1, 2, 3};
  const file_load_status status = load_file(path("dir.bin").c_str(), bytes);
#ifdef _WIN32
  EXPECT_EQ(status, FILE_NOT_OPENED);
#else
  EXPECT_EQ(status, FILE_NOT_READ);
#endif
  EXPECT_TRUE(bytes.empty());
}

TEST_F(CodecFiles, LoadFileFailsOnFileWithoutReadPermission) {
  const std::string name = write("locked.bin", {1, 2, 3});
  fs::permissions(name, fs::perms::none);
  if (permissions_ignored(name)) GTEST_SKIP() << "permissions do not stop this user";
  bytes_t bytes;
  EXPECT_EQ(load_file(name.c_str(), bytes), FILE_NOT_OPENED);
}

TEST_F(CodecFiles, FileReaderReadsBlocksToTheEnd) {
  const bytes_t content = random_bytes(10, 1);
  const std::string name = write("blocks.bin", content);
  file_reader reader;
  ASSERT_EQ(open_file_reader(name.c_str(), &reader), FILE_LOADED);
  bytes_t bytes;
  EXPECT_EQ(read_file_block(&reader, bytes, 4), FILE_LOADED);
  EXPECT_EQ(bytes.size(), 4u);
  EXPECT_FALSE(reader.at_end);
  EXPECT_EQ(read_file_block(&reader, bytes, 6), FILE_LOADED);
  EXPECT_FALSE(reader.at_end) << "the end shows only on a short read";
  EXPECT_EQ(read_file_block(&reader, bytes, 6), FILE_LOADED);
  EXPECT_TRUE(reader.at_end);
  EXPECT_EQ(bytes, content);
  close_file_reader(&reader);
  close_file_reader(&reader);

  EXPECT_EQ(open_file_reader(path("missing.bin").c_str(), &reader), FILE_NOT_OPENED);
  EXPECT_EQ(reader.open_error, ENOENT);
  EXPECT_EQ(reader.file, nullptr);
}

// ---------------------------------------------------------------- constants

const std::string CONSTANTS = "0.010000,0.010000,0.010000,0.010000,0.010000";

TEST_F(CodecFiles, GetConstReturnsTheTextAfterTheFirstComma) {
  struct const_case {
    std::vector<std::string> lines;
    std::string constants;  // with the trailing spaces of decoding
  };
  const const_case cases[] = {
      // 63 characters: one space of padding comes back.
      {{"HAYSTACK_DEF_CONST," + CONSTANTS, "k1,x,2000-01-02,10:20"}, CONSTANTS + " "},
      {{"HAYSTACK_DEF_CONST,0.02,0.02,0.02,0.02,0.02"}, "0.02,0.02,0.02,0.02,0.02 "},
      // 64 characters: the all-space last group decodes to NULs.
      {{"HAYSTACK_DEF_CONST,0.010000,0.010000,0.010000,0.010000,0.0100000"},
       "0.010000,0.010000,0.010000,0.010000,0.0100000"},
      // Only the first 18 characters are compared.
      {{"HAYSTACK_DEF_CONSTXYZ,1,2"}, "1,2   "},
      {{"HAYSTACK_DEF_CONST,"}, " "},
      // The pair 0A 7D inside a group (" s E") does not end the line.
      {{"HAYSTACK_DEF_CONST,1 s E2"}, "1 s E2   "},
  };
  for (const const_case &c : cases) {
    SCOPED_TRACE(c.lines[0]);
    const std::string name = write_lines("const.bin", c.lines);
    char constants[CONST_LINE_SIZE] = {};
    EXPECT_EQ(kv_crypt_binary_get_const(name.c_str(), constants), 0);
    EXPECT_EQ(std::string(constants), c.constants);
  }
}

TEST_F(CodecFiles, GetConstFailsWithoutAConstantsLineFirst) {
  const bytes_t torn{0x03, 0x60, 0x8F, 0x46, 0x0A, 0x7D};
  struct no_const_case {
    const char *what;
    std::string name;
  };
  const no_const_case cases[] = {
      {"missing", path("missing.bin")},
      {"empty", write("empty.bin", {})},
      {"keyword alone", write_lines("bare.bin", {"HAYSTACK_DEF_CONST"})},
      {"entry first", write_lines("late.bin", {"k1,x,1,2", "HAYSTACK_DEF_CONST," + CONSTANTS})},
      {"lower case", write_lines("lower.bin", {"haystack_def_const," + CONSTANTS})},
      {"first line torn", write("torn.bin", torn)},
      // Four spaces on a group boundary end the decoded text before the comma.
      {"comma after NULs", write_lines("nul.bin", {"HAYSTACK_DEF_CONST      ,1"})},
      {"not a database", write("text.bin", {'H', 'A', 'Y', '\n'})},
  };
  for (const no_const_case &c : cases) {
    char constants[CONST_LINE_SIZE];
    std::memset(constants, 'X', sizeof constants);
    EXPECT_EQ(kv_crypt_binary_get_const(c.name.c_str(), constants), -1) << c.what;
    EXPECT_EQ(constants[0], '\0') << c.what;
  }
}

TEST_F(CodecFiles, GetConstRefusesAConstantsTextLongerThan255Characters) {
  // Keyword and comma are 19 characters; 252 more decode as 253 with the
  // padding space, 256 more as 257.
  const std::string fits = "HAYSTACK_DEF_CONST," + std::string(252, '1');
  char constants[CONST_LINE_SIZE] = {};
  ASSERT_EQ(kv_crypt_binary_get_const(write_lines("fits.bin", {fits}).c_str(), constants), 0);
  EXPECT_EQ(std::string(constants), std::string(252, '1') + " ");

  const std::string too_long = "HAYSTACK_DEF_CONST," + std::string(256, '1');
  EXPECT_EQ(kv_crypt_binary_get_const(write_lines("long.bin", {too_long}).c_str(), constants), -1);
  // A long first field before the comma is accepted as long as the text after it fits.
  const std::string long_keyword = "HAYSTACK_DEF_CONST" + std::string(5000, 'K') + ",1,2";
  ASSERT_EQ(kv_crypt_binary_get_const(write_lines("key.bin", {long_keyword}).c_str(), constants),
            0);
  EXPECT_EQ(std::string(constants), "1,2  ");
}

// ---------------------------------------------------------------- start check

TEST_F(CodecFiles, CheckStartAcceptsMissingEmptyAndDatabaseFiles) {
  EXPECT_EQ(kv_crypt_binary_check_start(path("missing.bin").c_str()), DATABASE_SOUND);
  EXPECT_EQ(kv_crypt_binary_check_start(write("empty.bin", {}).c_str()), DATABASE_SOUND);
  const std::string database =
      write_lines("db.bin", {"HAYSTACK_DEF_CONST," + CONSTANTS, "k1,x,2000-01-02,10:20"});
  EXPECT_EQ(kv_crypt_binary_check_start(database.c_str()), DATABASE_SOUND);
  // A first line longer than the first block read.
  const std::string long_line = write_lines("long.bin", {std::string(20000, 'a')});
  EXPECT_EQ(kv_crypt_binary_check_start(long_line.c_str()), DATABASE_SOUND);
  // Only the first line is judged: a torn tail after it is the reader's end.
  bytes_t tail = {0x02, 0xF3, 0xD7, 0x26, 0x0A, 0x7D, 0x0A, 0xFF, 0xFF};
  EXPECT_EQ(kv_crypt_binary_check_start(write("tail.bin", tail).c_str()), DATABASE_SOUND);
}

TEST_F(CodecFiles, CheckStartRefusesFilesThatAreNotDatabases) {
  struct malformed_case {
    const char *what;
    bytes_t bytes;
  };
  const malformed_case cases[] = {
      {"text", {'a', 'b', 'c', '\n'}},
      {"torn first line", {0x02, 0xF3, 0xD7, 0x26, 0x0A, 0x7D}},
      {"terminator alone", {0x0A, 0x7D, 0x0A}},
      {"lead above four", {0x05, 0x00, 0x00, 0x00, 0x0A, 0x7D, 0x0A}},
      {"terminator off the boundary", {0x00, 0x00, 0x0A, 0x7D, 0x0A}},
      {"zeros without terminator", bytes_t(20000, 0x00)},
  };
  for (const malformed_case &c : cases) {
    EXPECT_EQ(kv_crypt_binary_check_start(write("bad.bin", c.bytes).c_str()), DATABASE_MALFORMED)
        << c.what;
  }
}

TEST_F(CodecFiles, CheckStartReportsFilesThatCannotBeRead) {
  fs::create_directory(dir_ / "dir.bin");
  EXPECT_EQ(kv_crypt_binary_check_start(path("dir.bin").c_str()), DATABASE_UNREADABLE);

  const std::string name = write_lines("locked.bin", {"HAYSTACK_DEF_CONST," + CONSTANTS});
  fs::permissions(name, fs::perms::none);
  if (permissions_ignored(name)) GTEST_SKIP() << "permissions do not stop this user";
  EXPECT_EQ(kv_crypt_binary_check_start(name.c_str()), DATABASE_UNREADABLE);
}

}  // namespace
