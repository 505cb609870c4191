// Taking an output file on POSIX systems: flock(2) on a lock file beside it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "file_replace.h"
#include "file_replace_platform.h"
#include "output_lock_platform.h"

namespace {

constexpr int LOCK_ATTEMPTS = 10;

bool same_file(int fd, const char *name) {
  struct stat opened;
  struct stat named;
  return fstat(fd, &opened) == 0 && lstat(name, &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

}  // namespace

lock_result lock_take(const char *lock_name, intptr_t *lock) {
  for (int attempt = 0; attempt < LOCK_ATTEMPTS; ++attempt) {
    const int fd = open(lock_name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return LOCK_FAILED;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int code = errno;
      close(fd);
      errno = code;
      return code == EWOULDBLOCK ? LOCK_BUSY : LOCK_FAILED;
    }
    // The run that held the lock removes its file before it lets go, so the
    // file locked here may be one that no name leads to any more; a lock on
    // it would keep no one out. Then try again with a fresh one.
    if (same_file(fd, lock_name)) {
      *lock = fd;
      return LOCK_TAKEN;
    }
    close(fd);
  }
  errno = EAGAIN;
  return LOCK_FAILED;
}

void lock_release(const char *lock_name, intptr_t lock) {
  unlink(lock_name);
  close(static_cast<int>(lock));
}

bool may_write(const char *target) {
  return access(target, W_OK) == 0;
}

void remove_files_named(const char *target, const char *prefix) {
  char directory[REPLACE_PATH_SIZE];
  platform_directory_of(target, directory);
  DIR *folder = opendir(directory);
  if (folder == nullptr) return;
  const size_t prefix_length = std::strlen(prefix);
  const int folder_fd = dirfd(folder);
  while (const dirent *entry = readdir(folder)) {
    if (std::strncmp(entry->d_name, prefix, prefix_length) == 0) {
      unlinkat(folder_fd, entry->d_name, 0);
    }
  }
  closedir(folder);
}
