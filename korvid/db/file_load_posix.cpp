// The file_load steps on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "file_load_platform.h"

namespace {

// Whole seconds scaled to nanoseconds plus the fraction, e.g. 2 s and 5 ns give 2000000005.
long long nanoseconds(const struct timespec &time) {
  return static_cast<long long>(time.tv_sec) * 1000000000LL + time.tv_nsec;
}

void describe(const struct stat &status, file_identity *identity) {
  identity->exists = true;
  identity->device = static_cast<unsigned long long>(status.st_dev);
  identity->object = static_cast<unsigned long long>(status.st_ino);
  identity->size = static_cast<long long>(status.st_size);
  identity->modified = nanoseconds(status.st_mtim);
  identity->changed = nanoseconds(status.st_ctim);
}

}  // namespace

file_load_status load_open(const char *path, intptr_t *handle, file_identity *identity) {
  *identity = file_identity{};
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return FILE_NOT_OPENED;
  struct stat status;
  // The reason from fstat is kept across close, so the caller's errno explains the failed look and
  // not the close.
  if (fstat(fd, &status) != 0) {
    const int code = errno;
    close(fd);
    errno = code;
    return FILE_NOT_READ;
  }
  // The identity is filled before the type checks, so a directory or other non-regular file still
  // reports its size and times.
  describe(status, identity);
  if (S_ISDIR(status.st_mode)) {
    close(fd);
    errno = EISDIR;
    return FILE_NOT_READ;
  }
  if (!S_ISREG(status.st_mode)) {
    close(fd);
    errno = ENODEV;
    return FILE_NOT_REGULAR;
  }
  *handle = fd;
  return FILE_LOADED;
}

file_load_status load_open_pipe(const char *path, intptr_t *handle) {
  struct stat status;
  // The name is checked first so that nothing but a FIFO is opened; the open has no O_NONBLOCK, so
  // it waits for a writer.
  if (stat(path, &status) != 0 || !S_ISFIFO(status.st_mode)) return FILE_NOT_REGULAR;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FILE_NOT_OPENED;
  struct stat opened;
  // Checked again on the opened descriptor, since the name may have been replaced between stat and
  // open.
  if (fstat(fd, &opened) != 0 || !S_ISFIFO(opened.st_mode)) {
    close(fd);
    return FILE_NOT_REGULAR;
  }
  *handle = fd;
  return FILE_LOADED;
}

long long load_read(intptr_t handle, void *data, size_t size) {
  for (;;) {
    const ssize_t got = read(static_cast<int>(handle), data, size);
    // An interrupted read is retried; any other failure returns -1 with errno set.
    if (got >= 0 || errno != EINTR) return got;
  }
}

intptr_t load_standard_input_handle() {
  return STDIN_FILENO;
}

void load_close(intptr_t handle) {
  close(static_cast<int>(handle));
}

int identity_of_name(const char *path, file_identity *identity) {
  *identity = file_identity{};
  struct stat status;
  // lstat looks at a link itself; a missing name is success with the identity left reset.
  if (lstat(path, &status) != 0) return errno == ENOENT ? 0 : -1;
  describe(status, identity);
  return 0;
}

bool names_existing_object(const char *path) {
  struct stat status;
  // stat follows links, so a dangling link counts as not existing.
  return stat(path, &status) == 0;
}

std::FILE *open_to_read(const char *path) {
  return std::fopen(path, "rb");
}
