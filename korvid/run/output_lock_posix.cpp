// Taking an output file on POSIX systems (Linux): flock(2) on a lock file
// beside it, and what the file system says of replacing the output.
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "file_names.h"
#include "file_replace.h"
#include "interrupt_cleanup.h"
#include "output_lock_platform.h"
#include "run_interrupt.h"

namespace {

constexpr int LOCK_ATTEMPTS = 10;
// Any user who may write the output must be able to lock it, and flock
// needs only a descriptor open for reading: the lock file is readable by
// all, whatever the umask, and opened read-only.
constexpr mode_t LOCK_FILE_MODE = 0644;

// Whether the file system keeps path from being changed whatever its
// permissions say: marked immutable or append-only (chattr +i, +a), which
// makes a rename over it, or within it, fail. Where the flags cannot be
// read, nothing is known against it.
bool is_unchangeable(const char *path) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  int flags = 0;
  const bool known = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  close(fd);
  return known && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

// Whether path is where a file system or a file is mounted (mount --bind
// puts one file over another, as containers are given theirs): a rename
// over it fails (EBUSY) whatever the permissions say. Only the kernel's own
// word is taken (statx, Linux 5.8 on): devices that differ tell nothing
// sure (overlay file systems give files and folders different ones), and
// where the kernel cannot tell, the rename fails as it would and leaves the
// output as it was.
bool is_mount_point(const char *path) {
  struct statx status {};
  return statx(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &status) == 0 &&
         (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
         (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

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

// The lock an interrupt removes: its file base in the open directory, while
// that name still leads to the file locked through the open lock, found
// through the directory opened at the start and never by its path again.
// The handler may run at any point of the main flow, so what it reads is
// guarded by a flag, set only once what it guards is complete.
char armed_base[REPLACE_PATH_SIZE];
int armed_directory = -1;
int armed_fd = -1;
volatile sig_atomic_t lock_armed = 0;

void remove_lock_on_interrupt(int directory, const char *base, int fd) {
  take_part_in_interrupts();
  lock_armed = 0;
  const size_t length = std::strlen(base);
  if (length >= sizeof armed_base) return;
  std::memcpy(armed_base, base, length + 1);
  armed_directory = directory;
  armed_fd = fd;
  lock_armed = 1;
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
      return code == ENOLCK || code == EOPNOTSUPP || code == EINVAL ? LOCK_UNSUPPORTED : LOCK_ERROR;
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
  // From the lock file's making until it is named for removal, an
  // interrupt waits: it would otherwise leave the file behind.
  hold_interrupts();
  const lock_result result = lock_in(directory, base_of(lock_name), &fd);
  const int code = errno;
  if (result == LOCK_TAKEN) remove_lock_on_interrupt(directory, base_of(lock_name), fd);
  release_interrupts();
  if (result != LOCK_TAKEN) {
    close(directory);
    errno = code;
    return result;
  }
  lock->file = fd;
  lock->directory = directory;
  return LOCK_TAKEN;
}

void remove_lock_in_interrupt() {
  if (lock_armed && still_named(armed_directory, armed_base, armed_fd)) {
    unlinkat(armed_directory, armed_base, 0);
  }
}

void lock_release(output_lock *lock) {
  if (lock->file == LOCK_NO_HANDLE) return;
  lock_armed = 0;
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

output_status output_kind(const char *target) {
  struct stat status;
  if (stat(target, &status) != 0) {
    // Nothing there yet, or no folder for it: the lock says which.
    return errno == ENOENT || errno == ENOTDIR ? OUTPUT_TAKEN : OUTPUT_UNREADABLE;
  }
  if (S_ISREG(status.st_mode)) return OUTPUT_TAKEN;
  return S_ISDIR(status.st_mode) ? OUTPUT_DIRECTORY : OUTPUT_NOT_REGULAR;
}

// Before anything is made beside the output (the lock file first of all):
// in an append-only directory a file can be made but never removed again.
output_status what_keeps_making_beside(const char *target) {
  char directory[REPLACE_PATH_SIZE];
  directory_of(target, directory);
  return is_unchangeable(directory) ? OUTPUT_IMMUTABLE : OUTPUT_TAKEN;
}

output_status what_keeps_replacing(const char *target, const file_identity &identity) {
  char directory[REPLACE_PATH_SIZE];
  directory_of(target, directory);
  if (!identity.exists) return OUTPUT_TAKEN;
  if (is_mount_point(target)) return OUTPUT_MOUNT_POINT;
  if (is_unchangeable(target)) return OUTPUT_IMMUTABLE;
  if (access(target, W_OK) != 0) return OUTPUT_NOT_WRITABLE;
  // In a sticky directory only the file's owner, the directory's owner or
  // a privileged user may rename over the file.
  struct stat folder;
  struct stat file;
  if (stat(directory, &folder) == 0 && stat(target, &file) == 0 &&
      (folder.st_mode & S_ISVTX) != 0 && geteuid() != 0 && file.st_uid != geteuid() &&
      folder.st_uid != geteuid()) {
    return OUTPUT_OTHERS_FILE;
  }
  return OUTPUT_TAKEN;
}
