// What the tests on a POSIX file system ask of a file: its permission bits,
// and whether a name is a symbolic link.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

// The permission bits (with set-id and sticky bits) of the file at path,
// links followed.
inline mode_t file_mode(const std::string &path) {
  struct stat status;
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

inline bool is_symbolic_link(const std::string &path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}
