// Loading database files, the header constants reader and the check of the
// output file's bytes, on real files in a scratch directory.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "const_reader.h"
#include "db_check.h"
#include "db_format.h"
#include "db_test_support.h"
#include "file_load.h"
#include "korvid.h"

namespace {

using bytes_t = std::vector<unsigned char>;
namespace fs = std::filesystem;

class CodecFiles : public ScratchDir {
 protected:
  std::string write(const std::string &name, const bytes_t &bytes) const {
    write_bytes(path(name), std::string(bytes.begin(), bytes.end()));
    return path(name);
  }

  // A file holding the given plain lines (each without its line feed) as
  // the writer stores them.
  std::string write_lines(const std::string &name, const std::vector<std::string> &lines) const {
    write_bytes(path(name), stored_lines(lines));
    return path(name);
  }

  // Whether a file made unreadable by its permissions can still be opened
  // (running as an administrator, or a file system without permissions).
  static bool permissions_ignored(const std::string &full) {
    FILE *file = std::fopen(full.c_str(), "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
  }
};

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

// ---------------------------------------------------------------- load_file

TEST_F(CodecFiles, LoadFileReadsEveryByteOfFilesOfAnySize) {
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
TEST_F(CodecFiles, LoadFileIntoABufferThatServedAnotherFile) {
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
TEST_F(CodecFiles, LoadFileGivesExactlyTheFileAcrossLargeAndSmallBuffers) {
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
  file_bytes_allocator<unsigned char> allocator;
  EXPECT_THROW(static_cast<void>(allocator.allocate(SIZE_MAX)), std::bad_alloc);
  EXPECT_THROW(static_cast<void>(file_bytes_allocator<long>().allocate(SIZE_MAX / 4)),
               std::bad_alloc);
}

TEST_F(CodecFiles, LoadFileFailsOnMissingFileAndDirectory) {
  file_bytes bytes{1, 2, 3};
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
  file_bytes bytes;
  EXPECT_EQ(load_file(name.c_str(), bytes), FILE_NOT_OPENED);
}

TEST_F(CodecFiles, LoadFileGivesTheIdentityOfWhatItRead) {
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

TEST_F(CodecFiles, GetConstNeverCutsAConstantsText) {
  // Keyword and comma are 19 characters; 233 more end on a group boundary
  // and come back as they are, 234 more decode as 237 with the padding,
  // more than the constants line of a merged file holds after its comma.
  const std::string fits = "HAYSTACK_DEF_CONST," + std::string(233, '1');
  char constants[CONST_LINE_SIZE] = {};
  ASSERT_EQ(kv_crypt_binary_get_const(write_lines("fits.bin", {fits}).c_str(), constants), 0);
  EXPECT_EQ(std::string(constants), std::string(233, '1'));

  const std::vector<std::string> too_long = {
      "HAYSTACK_DEF_CONST," + std::string(234, '1'),
      "HAYSTACK_DEF_CONST," + std::string(5000, '1'),
      // A first field that goes on for thousands of characters: an entry
      // whose key is too long, and no text that a merged file could keep.
      "HAYSTACK_DEF_CONST" + std::string(5000, 'K') + ",1,2",
  };
  for (const std::string &line : too_long) {
    const std::string bytes = stored(line);
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    EXPECT_EQ(read_constants_bytes(data, bytes.size(), constants), CONSTANTS_TOO_LONG)
        << line.size();
    EXPECT_EQ(constants[0], '\0');
  }
}

// ---------------------------------------------------------------- output check

bytes_t pack(const std::vector<std::string> &lines) {
  const std::string bytes = stored_lines(lines);
  return bytes_t(bytes.begin(), bytes.end());
}

bytes_t operator+(bytes_t a, const bytes_t &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

database_verdict judge(const bytes_t &bytes) {
  return judge_database(bytes.data(), bytes.size());
}

bytes_t without_terminator(bytes_t line) {
  line.resize(line.size() - TERMINATOR_SIZE);
  return line;
}

// A stored line of raw groups, as no encoder writes them.
bytes_t groups(const bytes_t &data) {
  return data + bytes_t{0x0A, 0x7D, 0x0A};
}

TEST_F(CodecFiles, TheJudgementAcceptsWhatAMergeKeepsWhole) {
  const std::string constants = "HAYSTACK_DEF_CONST," + CONSTANTS;
  struct sound_case {
    const char *what;
    bytes_t bytes;
    size_t lines;
  };
  const sound_case cases[] = {
      {"empty", {}, 0},
      {"constants alone", pack({constants}), 1},
      {"constants and entries", pack({constants, "k1,x,2000-01-02,10:20", "k2,y,,"}), 3},
      {"no constants line", pack({"k1,x,2000-01-02,10:20"}), 1},
      {"key and value of 255", pack({std::string(255, 'k') + "," + std::string(255, 'v')}), 1},
      {"value of 253 and its padding", pack({std::string(255, 'k') + "," + std::string(253, 'v')}),
       1},
      {"the pair 0A 7D in a group", pack({"k, s E"}), 1},
      {"an empty value", pack({"k,"}), 1},
      {"a key that only begins like the keyword", pack({"HAYSTACK_DEF_CONSTX,1", "k,v"}), 2},
      {"a constants text that fits", pack({"HAYSTACK_DEF_CONST," + std::string(233, '1')}), 1},
      // The encoder's all-space last group, and more of them, end the text.
      {"all-space groups at the end", groups(without_terminator(pack({"k,ab"})) + bytes_t(8, 0)),
       1},
  };
  for (const sound_case &c : cases) {
    const database_verdict verdict = judge(c.bytes);
    EXPECT_EQ(verdict.status, DATABASE_SOUND) << c.what << ": " << verdict.reason;
    EXPECT_EQ(verdict.lines, c.lines) << c.what;
  }
}

TEST_F(CodecFiles, TheJudgementFindsTheFirstLineAMergeWouldDropOrChange) {
  const bytes_t good = pack({"HAYSTACK_DEF_CONST," + CONSTANTS, "k1,x,2000-01-02,10:20"});
  const size_t end = good.size();                // 67 + 27 bytes
  const bytes_t abc = {0x02, 0xF3, 0xD7, 0x26};  // "abc "
  const bytes_t comma = pack({"k,v"});
  struct damaged_case {
    const char *what;
    bytes_t bytes;
    size_t offset;
    const char *reason;
  };
  const damaged_case cases[] = {
      {"torn last line", good + bytes_t{0x03, 0x60, 0x8F, 0x46, 0x0A, 0x7D}, end,
       "bytes after the last stored line"},
      {"one stray byte", good + bytes_t{0x00}, end, "bytes after the last stored line"},
      {"a line without a comma", good + pack({"lonely"}), end, "a stored line without a comma"},
      {"an empty line", good + pack({""}), end, "a stored line without a comma"},
      {"a line of commas", good + pack({",,,,"}), end,
       "a stored line that begins with a comma, without a key"},
      {"a leading comma", good + pack({",ab,xy    z"}), end,
       "a stored line that begins with a comma, without a key"},
      {"the keyword without a comma", good + pack({"HAYSTACK_DEF_CONST"}), end,
       "a stored line without a comma"},
      {"a key too long", good + pack({std::string(256, 'k') + ",v"}), end,
       "an entry with a key or value longer than 255 characters"},
      {"a value too long", good + pack({"k," + std::string(256, 'v')}), end,
       "an entry with a key or value longer than 255 characters"},
      {"a second constants line", good + pack({"HAYSTACK_DEF_CONST,1"}), end,
       "a constants line after the first line"},
      {"a constants line not first", pack({"k1,x", "HAYSTACK_DEF_CONST,1"}), 11,
       "a constants line after the first line"},
      {"a group above four", good + groups(bytes_t{0x80, 0, 0, 0x1B} + abc), end,
       "a group begins with a byte above 4, which no encoder writes"},
      {"\"{   \" packed: four spaces that stay spaces",
       good + comma + groups(abc + bytes_t{0x04, 0x16, 0x5E, 0xF1} + abc), end + comma.size() + 4,
       "a group of four spaces, which would end the line once written again"},
      {"text after an all-space group", good + groups(abc + bytes_t{0, 0, 0, 0} + abc), end + 8,
       "text after an all-space group, which ends the line"},
      {"a constants text too long", pack({"HAYSTACK_DEF_CONST," + std::string(234, '1')}), 0,
       "a constants line too long to keep whole"},
      // After the longer key its text would stand on other group
      // boundaries: four spaces there end the line.
      {"constants that would shift", pack({"HAYSTACK_DEF_CONSTX,a    b"}), 0,
       "a constants line that would not be written back as it reads"},
      {"damage before good lines", pack({"k1,x", "nocomma", "k2,y"}), 11,
       "a stored line without a comma"},
  };
  for (const damaged_case &c : cases) {
    const database_verdict verdict = judge(c.bytes);
    EXPECT_EQ(verdict.status, DATABASE_DAMAGED) << c.what;
    EXPECT_EQ(verdict.offset, c.offset) << c.what;
    EXPECT_STREQ(verdict.reason, c.reason) << c.what;
  }
}

TEST_F(CodecFiles, TheJudgementRefusesBytesThatAreNoDatabase) {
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
    const database_verdict verdict = judge(c.bytes);
    EXPECT_EQ(verdict.status, DATABASE_MALFORMED) << c.what;
    EXPECT_STREQ(verdict.reason, "not a database file") << c.what;
  }
}

TEST_F(CodecFiles, ConstantsAreReadFromTheBytesGiven) {
  const bytes_t bytes = pack({"HAYSTACK_DEF_CONST,0.02,0.02,0.02,0.02,0.02", "k,v"});
  char constants[CONST_LINE_SIZE] = {};
  ASSERT_EQ(read_constants_bytes(bytes.data(), bytes.size(), constants), CONSTANTS_FOUND);
  EXPECT_EQ(std::string(constants), "0.02,0.02,0.02,0.02,0.02 ");
  EXPECT_EQ(read_constants_bytes(bytes.data(), 0, constants), CONSTANTS_NONE);
  EXPECT_EQ(constants[0], '\0');
}

}  // namespace
