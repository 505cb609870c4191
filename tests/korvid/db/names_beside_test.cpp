// The names of the files kept beside a file that is replaced (its lock,
// its new files): a long name shortened with a hash of all of it, and a
// new file known by the whole shape of its name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "file_names.h"
#include "file_replace.h"

namespace {

TEST(NamesOfFilesBeside, LongNamesKeepAHashOfTheWholeNameAndNeverShareTheirFiles) {
  const std::string long_a = "d/" + std::string(120, 'n') + "a.bin";
  const std::string long_b = "d/" + std::string(120, 'n') + "b.bin";
  char name_a[REPLACE_PATH_SIZE];
  char name_b[REPLACE_PATH_SIZE];
  ASSERT_TRUE(name_beside(long_a.c_str(), ".kvlock", name_a));
  ASSERT_TRUE(name_beside(long_b.c_str(), ".kvlock", name_b));
  EXPECT_STRNE(name_a, name_b);
  EXPECT_EQ(std::strlen(name_a), std::strlen("d/.") + REPLACE_BASE_MAX + std::strlen(".kvlock"));
  // The first 67 characters, a tilde, and the first 128 bits of the whole
  // name's SHA-256.
  EXPECT_EQ(std::string(name_a),
            "d/." + std::string(67, 'n') + "~20a6514b7614c7d0ef1364d46557b819.kvlock");

  // A long name of two-byte characters is cut between characters, never
  // inside one: the names beside stay UTF-8 text.
  std::string accented;
  for (int i = 0; i < 60; ++i) accented += "\xC3\xA9";  // é
  char name_accented[REPLACE_PATH_SIZE];
  ASSERT_TRUE(name_beside((accented + ".bin").c_str(), ".kvlock", name_accented));
  EXPECT_EQ(std::string(name_accented).substr(0, 1 + 66 + 1), "." + accented.substr(0, 66) + "~");

  char name_short[REPLACE_PATH_SIZE];
  ASSERT_TRUE(name_beside("d/out.bin", ".kvlock", name_short));
  EXPECT_STREQ(name_short, "d/.out.bin.kvlock");
}

TEST(NamesOfFilesBeside, ANewFileIsKnownByItsWholeShape) {
  struct shape_case {
    const char *name;
    bool is_new_file;
  };
  const shape_case cases[] = {
      {".out.bin.kvnew-4242-0", true}, {".out.bin.kvnew-1-17", true},
      {".out.bin.kvnew-notes", false}, {".out.bin.kvnew-x.bin.kvnew-123-0", false},
      {".out.bin.kvnew-12-", false},   {".out.bin.kvnew--1", false},
      {".out.bin.kvnew-1-2x", false},  {".out.bin.kvnew-1-2.bak", false},
      {"out.bin.kvnew-1-0", false},    {".other.bin.kvnew-1-0", false},
      {".out.bin.kvlock", false},
  };
  for (const shape_case &c : cases) {
    EXPECT_EQ(is_new_file_of("d/out.bin", c.name), c.is_new_file) << c.name;
  }
  char new_file[REPLACE_PATH_SIZE];
  const std::string long_name = std::string(150, 'n') + ".bin";
  ASSERT_TRUE(name_beside(long_name.c_str(), ".kvnew-7-8", new_file));
  EXPECT_TRUE(is_new_file_of(long_name.c_str(), new_file));
  EXPECT_FALSE(is_new_file_of((long_name + "x").c_str(), new_file));
}

}  // namespace
