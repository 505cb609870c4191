// The writer against the real POSIX file system: permission bits, symbolic
// links, the file-size limit and a directory that refuses new files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "db_entry_points.h"
#include "db_test_support.h"
#include "db_writer.h"
#include "file_replace.h"
#include "posix_files.h"

namespace {

// The constants line written ahead of the entries; NEW_CONTENT is this line stored, then the one
// entry line.
const char CONSTANTS[] = "HAYSTACK_DEF_CONST,0.010000,0.010000,0.010000,0.010000,0.010000";

// The ScratchDir fixture gives path(), dir_ and entries() over a scratch directory that each test
// fills.
class WriterPosixTest : public ScratchDir {
 protected:
  // Writes list to name in the scratch directory; gives the status and
  // keeps the reason of a failure in reason_ (empty after a success).
  int write(const std::string &name, list_header *list) {
    // write_over_name takes the full path, the constants line and the list, and fills reason_ only
    // on a failure.
    return write_over_name(path(name), CONSTANTS, list, &reason_);
  }

  mode_t mode_of(const std::string &name) const { return file_mode(path(name)); }
  bool is_link(const std::string &name) const { return is_symbolic_link(path(name)); }

  std::string reason_;
};

// A one-entry list of key "k1" and value "x,2000-01-02,10:20" is saved as the line
// "k1,x,2000-01-02,10:20".
const std::string NEW_CONTENT = stored(CONSTANTS) + stored("k1,x,2000-01-02,10:20");

// The loop replaces an existing 0644 file first, then removes it, so the second pass creates a new
// file. In both passes the temporary must be 0600 while it is written. With umask 022, the final
// mode is 0644 either way: the old mode kept, or 0666 & ~022.
TEST_F(WriterPosixTest, FreshFileIsTheOwnersAloneUntilItIsComplete) {
  const mode_t old_mask = umask(022);
  for (const bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "replacing a 0644 file" : "a new file");
    if (exists) {
      write_bytes(path("out.bin"), "old");
      ASSERT_EQ(chmod(path("out.bin").c_str(), 0644), 0);
    }
    file_replacement replacement;
    ASSERT_EQ(file_replace_begin_at(path("out.bin").c_str(), nullptr, &replacement), 0);
    ASSERT_EQ(file_replace_write(&replacement, "new", 3), 0);
    struct stat fresh;
    ASSERT_EQ(stat(replacement.temporary, &fresh), 0);
    EXPECT_EQ(fresh.st_mode & 07777, 0600u) << "readable by others while written";
    ASSERT_EQ(file_replace_commit(&replacement), 0);
    EXPECT_EQ(mode_of("out.bin"), 0644u);
    std::remove(path("out.bin").c_str());
  }
  umask(old_mask);
}

TEST_F(WriterPosixTest, AnInterruptedSaveRemovesItsNewFileAndEndsByTheSignal) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    write_bytes(path("out.bin"), "old");
    // The child uses _exit, which runs no atexit handlers, so the forked copy of the test process
    // never runs its teardown. The codes 10 and 11 name the step that failed.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      file_replacement replacement;
      if (file_replace_begin_at(path("out.bin").c_str(), nullptr, &replacement) != 0) _exit(10);
      if (file_replace_write(&replacement, "half", 4) != 0) _exit(11);
      raise(signal_number);
      _exit(12);  // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must be reported as ended by the signal itself, not by an exit code. Only out.bin,
    // with its old bytes, may remain afterwards.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(entries(), std::vector<std::string>{"out.bin"});
    EXPECT_EQ(read_bytes(path("out.bin")), "old");
  }
}

TEST_F(WriterPosixTest, RootKeepsTheOwnerOfTheOldFile) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
  write_bytes(path("out.bin"), "old");
  // Owner 1234:2345 and mode 02640, setgid included, are all expected back after the save.
  ASSERT_EQ(chown(path("out.bin").c_str(), 1234, 2345), 0);
  ASSERT_EQ(chmod(path("out.bin").c_str(), 02640), 0);
  ScopedList list(entry_list{{"k1", "x,2000-01-02,10:20"}});
  ASSERT_EQ(write("out.bin", list.get()), 0);
  struct stat status;
  ASSERT_EQ(stat(path("out.bin").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 1234u);
  EXPECT_EQ(status.st_gid, 2345u);
  EXPECT_EQ(status.st_mode & 07777, 02640u);
  EXPECT_EQ(read_bytes(path("out.bin")), NEW_CONTENT);
}

TEST_F(WriterPosixTest, NewFileGetsTheUmaskDefault) {
  for (mode_t mask : {022, 077, 002}) {
    SCOPED_TRACE(mask);
    const mode_t previous = umask(mask);
    ScopedList list(entry_list{{"k1", "x,2000-01-02,10:20"}});
    const int status = write("new.bin", list.get());
    // The umask is restored before ASSERT_EQ, which returns early on failure and would leave the
    // mask changed. The expected mode follows 0666 & ~mask; for example, 077 gives 0600 and 002
    // gives 0664.
    umask(previous);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(mode_of("new.bin"), 0666 & ~mask);
    std::filesystem::remove(dir_ / "new.bin");
  }
}

TEST_F(WriterPosixTest, NameAtTheSystemsLengthLimitIsSaved) {
  // The new file's name must stay within the limit too.
  const std::string name = std::string(251, 'n') + ".bin";
  write_bytes(path(name), "old");
  ScopedList list(entry_list{{"k1", "x,2000-01-02,10:20"}});
  ASSERT_EQ(write(name, list.get()), 0) << reason_;
  EXPECT_EQ(read_bytes(path(name)), NEW_CONTENT);
  EXPECT_EQ(entries(), std::vector<std::string>{name});
}

TEST_F(WriterPosixTest, LinkToAMissingFileCreatesIt) {
  // A dangling link: the save creates target.bin through it, and link.bin stays a link.
  ASSERT_EQ(symlink("target.bin", path("link.bin").c_str()), 0);
  ScopedList list(entry_list{{"k1", "x,2000-01-02,10:20"}});
  ASSERT_EQ(write("link.bin", list.get()), 0);
  EXPECT_TRUE(is_link("link.bin"));
  EXPECT_EQ(read_bytes(path("target.bin")), NEW_CONTENT);
}

TEST_F(WriterPosixTest, LinkLoopAndDirectoryAreRefused) {
  ASSERT_EQ(symlink("b.bin", path("a.bin").c_str()), 0);
  ASSERT_EQ(symlink("a.bin", path("b.bin").c_str()), 0);
  std::filesystem::create_directory(dir_ / "dir.bin");
  ScopedList list(entry_list{{"k1", "v"}});
  for (const char *name : {"a.bin", "dir.bin"}) {
    SCOPED_TRACE(name);
    // Both names fail with a reason, and the unchanged listing shows that no temporary is left
    // behind.
    EXPECT_EQ(write(name, list.get()), -1);
    EXPECT_FALSE(reason_.empty());
    EXPECT_EQ(entries(), (std::vector<std::string>{"a.bin", "b.bin", "dir.bin"}));
  }
}

TEST_F(WriterPosixTest, FileSizeLimitFailsTheSaveAndKeepsTheOldFile) {
  const std::string old_content = stored(CONSTANTS) + stored("old,1,2000-01-01,00:00");
  write_bytes(path("out.bin"), old_content);
  entry_list many;
  // Each line is at least 19 characters, "key0,v,2001-01-01,1". Stored, that is 23 bytes, so 3000
  // lines are far above the 4096-byte limit.
  for (int i = 0; i < 3000; ++i) many.emplace_back("key" + std::to_string(i), "v,2001-01-01,1");
  ScopedList list(many);

  // The limit is set in a child, so that it cannot reach this process. The
  // child must end normally: SIGXFSZ may not kill it mid-write.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // The soft and hard limits are both 4096 bytes. The exit codes 10 to 13 name the step that
    // failed; 0 means every check passed.
    struct rlimit limit = {4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
    const int status = write("out.bin", list.get());
    struct sigaction after;
    sigaction(SIGXFSZ, nullptr, &after);
    if (status != -1) _exit(11);
    if (reason_.empty()) _exit(12);
    // After the failed save, the writer must have given SIGXFSZ back its default disposition.
    if (after.sa_handler != SIG_DFL) _exit(13);  // the disposition is given back
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by SIGXFSZ shows up here as a failure rather than as a nonzero exit code.
  ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_bytes(path("out.bin")), old_content);
  EXPECT_EQ(entries(), std::vector<std::string>{"out.bin"});
}

TEST_F(WriterPosixTest, ReadOnlyDirectoryFailsTheSaveAndKeepsTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  const std::string old_content = stored(CONSTANTS);
  std::filesystem::create_directory(dir_ / "locked");
  write_bytes(path("locked/out.bin"), old_content);
  // Mode 0555 takes away write permission on the directory, so no new file can be created beside
  // out.bin.
  ASSERT_EQ(chmod(path("locked").c_str(), 0555), 0);
  ScopedList list(entry_list{{"k1", "v"}});
  const int status = write("locked/out.bin", list.get());
  // Write permission is given back right after the save, before any check, so that the scratch
  // directory can still be removed.
  chmod(path("locked").c_str(), 0755);
  EXPECT_EQ(status, -1);
  EXPECT_NE(reason_.find("Permission denied"), std::string::npos);
  EXPECT_EQ(read_bytes(path("locked/out.bin")), old_content);
  std::vector<std::string> left;
  for (const auto &entry : std::filesystem::directory_iterator(dir_ / "locked"))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"out.bin"});
}

}  // namespace
