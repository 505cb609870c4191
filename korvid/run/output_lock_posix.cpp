// Taking an output file on POSIX systems: flock(2) on a lock file beside it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "file_names.h"
#include "file_replace.h"
#include "interrupt_cleanup.h"
#include "output_lock_platform.h"

namespace {

constexpr int LOCK_ATTEMPTS = 10;
// Any user who may write the output must be able to lock it, and flock
// needs only a descriptor open for reading: the lock file is readable by
// all, whatever the umask, and opened read-only.
constexpr mode_t LOCK_FILE_MODE = 0644;

bool same_file(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether base in directory is still the file open as fd.
bool still_named(int directory, const char *base, int fd) {
  struct stat opened;
  struct stat named;
  return fstat(fd, &opened) == 0 && fstatat(directory, base, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         same_file(opened, named);
}

const char *base_of(const char *name) {
  return name + directory_length(name);
}

// Opens the lock file base in directory read-only, creating it if missing,
// never through a link. LOCK_TAKEN with *fd set when a regular file is open;
// *created tells whether this call made it.
lock_result open_lock_file(int directory, const char *base, int *fd, bool *created) {
  *created = false;
  for (int attempt = 0; attempt < LOCK_ATTEMPTS; ++attempt) {
    *fd = openat(directory, base, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 LOCK_FILE_MODE);
    if (*fd >= 0) {
      (void)fchmod(*fd, LOCK_FILE_MODE);  // not narrowed by the umask
      *created = true;
      return LOCK_TAKEN;
    }
    if (errno != EEXIST) return LOCK_FAILED;
    // O_NONBLOCK: a FIFO planted there must not hold the run up.
    *fd = openat(directory, base, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (*fd < 0) {
      if (errno == ENOENT) continue;  // its run removed it meanwhile
      return errno == ELOOP ? LOCK_NOT_REGULAR : LOCK_DENIED;
    }
    struct stat status;
    if (fstat(*fd, &status) != 0 || !S_ISREG(status.st_mode)) {
      close(*fd);
      return LOCK_NOT_REGULAR;
    }
    return LOCK_TAKEN;
  }
  errno = EAGAIN;
  return LOCK_FAILED;
}

lock_result lock_in(int directory, const char *base, int *lock_fd) {
  for (int attempt = 0; attempt < LOCK_ATTEMPTS; ++attempt) {
    int fd = -1;
    bool created = false;
    const lock_result opened = open_lock_file(directory, base, &fd, &created);
    if (opened != LOCK_TAKEN) return opened;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int code = errno;
      // A lock file made for a lock that could not be had is not left behind.
      if (created && still_named(directory, base, fd)) unlinkat(directory, base, 0);
      close(fd);
      errno = code;
      if (code == EWOULDBLOCK) return LOCK_BUSY;
      return code == ENOLCK || code == EOPNOTSUPP || code == EINVAL ? LOCK_UNSUPPORTED
                                                                    : LOCK_FAILED;
    }
    // The run that held the lock removes its file before it lets go, so the
    // file locked here may be one that no name leads to any more; a lock on
    // it would keep no one out. Then try again with a fresh one.
    if (still_named(directory, base, fd)) {
      *lock_fd = fd;
      return LOCK_TAKEN;
    }
    close(fd);
  }
  errno = EAGAIN;
  return LOCK_FAILED;
}

}  // namespace

lock_result lock_take(const char *lock_name, output_lock *lock) {
  // The directory is opened once: the lock file is made, checked and
  // removed through it, so that a directory link re-pointed meanwhile never
  // makes this run touch another directory's lock.
  char directory_name[REPLACE_PATH_SIZE];
  directory_of(lock_name, directory_name);
  const int directory = open(directory_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return LOCK_FAILED;
  int fd = -1;
  const lock_result result = lock_in(directory, base_of(lock_name), &fd);
  if (result != LOCK_TAKEN) {
    const int code = errno;
    close(directory);
    errno = code;
    return result;
  }
  lock->file = fd;
  lock->directory = directory;
  remove_lock_on_interrupt(directory, base_of(lock_name), fd);
  return LOCK_TAKEN;
}

void lock_release(output_lock *lock) {
  if (lock->file == LOCK_NO_HANDLE) return;
  keep_lock_on_interrupt();
  const int directory = static_cast<int>(lock->directory);
  const int fd = static_cast<int>(lock->file);
  const char *base = base_of(lock->name);
  // Removed before it is let go, and only while it is still the file
  // locked: another run waits for the name to lead to a locked file.
  if (still_named(directory, base, fd)) unlinkat(directory, base, 0);
  close(fd);
  close(directory);
  lock->file = LOCK_NO_HANDLE;
  lock->directory = LOCK_NO_HANDLE;
}

bool may_write(const char *target) {
  return access(target, W_OK) == 0;
}

void remove_leftover_new_files(const char *target) {
  char directory[REPLACE_PATH_SIZE];
  directory_of(target, directory);
  DIR *folder = opendir(directory);
  if (folder == nullptr) return;
  const int folder_fd = dirfd(folder);
  while (const dirent *entry = readdir(folder)) {
    if (!is_new_file_of(target, entry->d_name)) continue;
    struct stat status;
    if (fstatat(folder_fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode) && status.st_uid == geteuid()) {
      unlinkat(folder_fd, entry->d_name, 0);
    }
  }
  closedir(folder);
}
