// The program's one save on a POSIX file system: the old file's permission
// bits kept, and an output named through symbolic links replaced where the
// links lead, the links left as they are.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "merge_pass.h"
#include "output_file.h"
#include "posix_files.h"
#include "run_test_support.h"

namespace {

const char CONSTANTS[] = "HAYSTACK_DEF_CONST,0.010000,0.010000,0.010000,0.010000,0.010000";
const std::string NEW_CONTENT = stored(CONSTANTS) + stored("k1,x,2000-01-02,10:20");

class SaveDatabasePosixTest : public ScratchDir {
 protected:
  // Claims the output name and saves CONSTANTS and one entry over it.
  write_status save(const std::string &name) {
    ScopedList list(entry_list{{"k1", "x,2000-01-02,10:20"}});
    ScriptedConsole console(dir_, "");
    output_file output;
    EXPECT_EQ(claim_output(path(name).c_str(), &output), OUTPUT_TAKEN);
    const write_status status =
        save_database(path(name).c_str(), output, CONSTANTS, list.get(), console.io());
    release_output(&output);
    EXPECT_EQ(console.output(), "");
    EXPECT_EQ(console.notes(), "");
    return status;
  }

  mode_t mode_of(const std::string &name) const { return file_mode(path(name)); }
  bool is_link(const std::string &name) const { return is_symbolic_link(path(name)); }
};

TEST_F(SaveDatabasePosixTest, KeepsThePermissionBitsOfTheOldFile) {
  for (mode_t mode : {0600, 0640, 0755, 0604}) {
    SCOPED_TRACE(mode);
    write_bytes(path("out.bin"), "old");
    ASSERT_EQ(chmod(path("out.bin").c_str(), mode), 0);
    ASSERT_EQ(save("out.bin"), WRITE_DONE);
    EXPECT_EQ(read_bytes(path("out.bin")), NEW_CONTENT);
    EXPECT_EQ(mode_of("out.bin"), mode);
  }
}

TEST_F(SaveDatabasePosixTest, SymbolicLinksStayAndTheirTargetGetsTheContent) {
  std::filesystem::create_directory(dir_ / "sub");
  write_bytes(path("real.bin"), "old");
  ASSERT_EQ(chmod(path("real.bin").c_str(), 0640), 0);
  // A chain of relative links, one of them from another directory, and an
  // absolute one.
  ASSERT_EQ(symlink("../real.bin", path("sub/second.bin").c_str()), 0);
  ASSERT_EQ(symlink("sub/second.bin", path("first.bin").c_str()), 0);
  ASSERT_EQ(symlink(path("real.bin").c_str(), path("absolute.bin").c_str()), 0);
  for (const char *name : {"first.bin", "absolute.bin", "sub/second.bin"}) {
    SCOPED_TRACE(name);
    write_bytes(path("real.bin"), "old");
    ASSERT_EQ(save(name), WRITE_DONE);
    EXPECT_TRUE(is_link("first.bin"));
    EXPECT_TRUE(is_link("sub/second.bin"));
    EXPECT_TRUE(is_link("absolute.bin"));
    EXPECT_EQ(read_bytes(path("real.bin")), NEW_CONTENT);
    EXPECT_EQ(mode_of("real.bin"), 0640u);
    EXPECT_EQ(entries(),
              (std::vector<std::string>{"absolute.bin", "first.bin", "real.bin", "sub"}));
  }
}

}  // namespace
