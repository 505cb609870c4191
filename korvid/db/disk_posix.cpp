// The database layer's disk on POSIX systems (Linux): files read whole,
// replaced through a new file and a rename, and the output's lock, flock(2)
// on a lock file beside it, with what the file system says of replacing it.
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "cmn_memory.h"
#include "disk.h"
#include "file_names.h"
#include "file_replace.h"
#include "interrupt_cleanup.h"

// Reading whole files.

namespace {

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
  identity->links = static_cast<unsigned long long>(status.st_nlink);
}

}  // namespace

file_load_status disk_open_to_read(const char *path, intptr_t *handle, file_identity *identity) {
  *identity = file_identity{};
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return FILE_NOT_OPENED;
  struct stat status;
  if (fstat(fd, &status) != 0) {
    const int code = errno;
    close(fd);
    errno = code;
    return FILE_NOT_READ;
  }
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

file_load_status disk_open_pipe(const char *path, intptr_t *handle) {
  struct stat status;
  if (stat(path, &status) != 0 || !S_ISFIFO(status.st_mode)) return FILE_NOT_REGULAR;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FILE_NOT_OPENED;
  struct stat opened;
  if (fstat(fd, &opened) != 0 || !S_ISFIFO(opened.st_mode)) {
    close(fd);
    return FILE_NOT_REGULAR;
  }
  *handle = fd;
  return FILE_LOADED;
}

long long disk_read(intptr_t handle, void *data, size_t size) {
  for (;;) {
    const ssize_t got = read(static_cast<int>(handle), data, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

intptr_t disk_standard_input() {
  return STDIN_FILENO;
}

void disk_close_read(intptr_t handle) {
  close(static_cast<int>(handle));
}

int identity_of_name(const char *path, file_identity *identity) {
  *identity = file_identity{};
  struct stat status;
  if (lstat(path, &status) != 0) return errno == ENOENT ? 0 : -1;
  describe(status, identity);
  return 0;
}

bool names_existing_object(const char *path) {
  struct stat status;
  return stat(path, &status) == 0;
}

std::FILE *open_to_read(const char *path) {
  return std::fopen(path, "rb");
}

std::FILE *standard_input_to_read() {
  return stdin;
}

// Names, and replacing a file through a new one.

namespace {

constexpr int MAX_LINK_HOPS = 40;  // as the kernel's own limit on a chain of links

int report(char *error, const char *step, int code) {
  std::snprintf(error, REPLACE_ERROR_SIZE, "%s: %s", step, std::strerror(code));
  return -1;
}

int fd_of(intptr_t handle) {
  return static_cast<int>(handle);
}

// SIGXFSZ would end the process when a write meets the file-size limit;
// while it is ignored the write fails with EFBIG instead, which is reported.
struct xfsz_ignored {
  struct sigaction previous;
  xfsz_ignored() {
    struct sigaction ignore;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &previous);
  }
  ~xfsz_ignored() { sigaction(SIGXFSZ, &previous, nullptr); }
};

// Whether the link name, whose status is link, may be followed: in a sticky
// directory that every user may write, another user could have planted it
// to send the save to a file of their choosing, so it is followed only
// when it belongs to this user or to the directory's owner.
bool may_follow(const char *name, const struct stat &link) {
  char directory[REPLACE_PATH_SIZE];
  directory_of(name, directory);
  struct stat folder;
  if (stat(directory, &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

// Copies every extended attribute of the file target to the open file fd:
// POSIX ACLs, file capabilities, labels and the user's own. The first one
// that cannot be read or set is named in warning, with the count of others.
void keep_extended_attributes(int fd, const char *target, char *warning) {
  std::vector<char, cmn_allocator<char>> names;
  std::vector<char, cmn_allocator<char>> value;
  try {
    const ssize_t listed = listxattr(target, nullptr, 0);
    if (listed <= 0) {
      if (listed < 0 && errno != ENOTSUP) report(warning, "listing the extended attributes", errno);
      return;
    }
    names.resize(static_cast<size_t>(listed));
    const ssize_t got = listxattr(target, names.data(), names.size());
    if (got < 0) {
      report(warning, "listing the extended attributes", errno);
      return;
    }
    names.resize(static_cast<size_t>(got));
    int failed = 0;
    for (size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
      const char *name = names.data() + at;
      const ssize_t size = getxattr(target, name, nullptr, 0);
      if (size >= 0) value.resize(static_cast<size_t>(size));
      const ssize_t read = size < 0 ? -1 : getxattr(target, name, value.data(), value.size());
      if (read >= 0 && fsetxattr(fd, name, value.data(), static_cast<size_t>(read), 0) == 0) {
        continue;
      }
      if (failed++ == 0) {
        char step[320];  // attribute names hold at most 255 characters
        std::snprintf(step, sizeof step, "keeping the extended attribute %s", name);
        report(warning, step, errno);
      }
    }
    if (failed > 1) {
      const size_t used = std::strlen(warning);
      std::snprintf(warning + used, REPLACE_ERROR_SIZE - used, " (and %d more)", failed - 1);
    }
  } catch (const std::bad_alloc &) {
    report(warning, "keeping the extended attributes", ENOMEM);
  }
}

// Where the path component that begins at or after from ends in path.
size_t component_end(const char *path, size_t from) {
  while (path[from] == '/') ++from;
  while (path[from] != '\0' && path[from] != '/') ++from;
  return from;
}

// Looks at each component of target, first to last, and puts the first
// symbolic link met in the path in its place: its text, relative to the
// directory that holds the link unless absolute, then the rest of the path.
// LINK_NONE when no component is a link (or the rest does not exist yet).
enum link_step : int { LINK_NONE = 0, LINK_FOLLOWED = 1 };

int follow_first_link(char *target, char *error) {
  const size_t length = std::strlen(target);
  for (size_t end = component_end(target, 0); end > 0; end = component_end(target, end)) {
    char prefix[REPLACE_PATH_SIZE];
    std::snprintf(prefix, sizeof prefix, "%.*s", static_cast<int>(end), target);
    struct stat status;
    if (lstat(prefix, &status) != 0) {
      // What does not exist yet is made there (a link to a file not yet
      // made included); what cannot be looked at fails later, said then.
      if (errno == ENOENT || errno == ENOTDIR) return LINK_NONE;
      return report(error, "resolving the name", errno);
    }
    if (S_ISLNK(status.st_mode)) {
      if (!may_follow(prefix, status)) {
        std::snprintf(
            error, REPLACE_ERROR_SIZE,
            "resolving the name: %.300s is another user's link in a shared sticky directory",
            prefix);
        return REPLACE_FOREIGN_LINK;
      }
      char link[REPLACE_PATH_SIZE];
      const ssize_t link_length = readlink(prefix, link, sizeof link - 1);
      if (link_length < 0) return report(error, "resolving the name", errno);
      link[link_length] = '\0';
      const int directory = link[0] == '/' ? 0 : static_cast<int>(directory_length(prefix));
      char next[REPLACE_PATH_SIZE];
      if (std::snprintf(next, sizeof next, "%.*s%s%s", directory, prefix, link, target + end) >=
          static_cast<int>(sizeof next)) {
        return report(error, "resolving the name", ENAMETOOLONG);
      }
      std::memcpy(target, next, sizeof next);
      return LINK_FOLLOWED;
    }
    if (end == length) break;
  }
  return LINK_NONE;
}

}  // namespace

bool system_takes_name(const char *, size_t) {
  return true;
}

bool is_device_name(const char *) {
  return false;
}

bool other_name_of_file(const char *, char *) {
  return false;
}

size_t directory_length(const char *name) {
  const char *slash = std::strrchr(name, '/');
  return slash == nullptr ? 0 : static_cast<size_t>(slash - name) + 1;
}

// Every link is resolved here, not by the system at each later step, so
// that each can be judged by the sticky-directory rule, wherever it stands:
// another user's directory link early in the path would lead the save
// elsewhere as surely as a link at its end.
int resolve_target(const char *path, char *target, char *error) {
  if (std::snprintf(target, REPLACE_PATH_SIZE, "%s", path) >= REPLACE_PATH_SIZE) {
    return report(error, "resolving the name", ENAMETOOLONG);
  }
  for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
    const int step = follow_first_link(target, error);
    if (step != LINK_FOLLOWED) return step;
  }
  return report(error, "resolving the name", ELOOP);
}

int disk_create_new(const char *name, intptr_t *handle, char *error) {
  // Owner only until it is complete: the content may be another user's
  // private file. disk_keep_mode gives it its final bits.
  const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    *handle = fd;
    return 0;
  }
  if (errno == EEXIST) return DISK_NAME_TAKEN;
  return report(error, "creating the new file", errno);
}

unsigned long disk_process_id() {
  return static_cast<unsigned long>(getpid());
}

int disk_name_too_long(char *error) {
  return report(error, "creating the new file", ENAMETOOLONG);
}

int disk_keep_mode(intptr_t handle, const char *target, char *error, char *warning) {
  struct stat status;
  if (stat(target, &status) != 0) {
    if (errno != ENOENT) return report(error, "reading the old file's permissions", errno);
    // A new file: the usual bits, 0666 less the umask, which can only be
    // read by setting it.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd_of(handle), 0666 & ~mask) != 0) {
      return report(error, "setting the permissions", errno);
    }
    return 0;
  }
  // The owner too, where the process may give it (as root it always may);
  // otherwise the file becomes the saver's, as a copy would, but keeps its
  // group where the saver belongs to it, so that the group's access stays.
  // Before the mode, since a change of owner clears the set-id bits.
  if (status.st_uid != geteuid() || status.st_gid != getegid()) {
    if (fchown(fd_of(handle), status.st_uid, status.st_gid) != 0) {
      (void)!fchown(fd_of(handle), static_cast<uid_t>(-1), status.st_gid);
    }
  }
  if (fchmod(fd_of(handle), status.st_mode & 07777) != 0) {
    return report(error, "setting the permissions", errno);
  }
  // After the mode: an access ACL sets the group bits from its mask, and
  // the old file's mode and ACL agree.
  keep_extended_attributes(fd_of(handle), target, warning);
  return 0;
}

intptr_t disk_standard_output() {
  return STDOUT_FILENO;
}

int disk_write(intptr_t handle, const void *data, size_t size, char *error) {
  xfsz_ignored guard;
  const char *bytes = static_cast<const char *>(data);
  while (size > 0) {
    const ssize_t written = write(fd_of(handle), bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return report(error, "writing", errno);
    }
    if (written == 0) return report(error, "writing", EIO);
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return 0;
}

int disk_sync(intptr_t handle, char *error) {
  if (fsync(fd_of(handle)) != 0) return report(error, "syncing to disk", errno);
  return 0;
}

int disk_close_written(intptr_t handle, char *error) {
  // After EINTR the descriptor is released all the same on Linux; the data
  // was already synced, so EINTR is not a failure here.
  if (close(fd_of(handle)) != 0 && errno != EINTR) return report(error, "closing", errno);
  return 0;
}

int disk_rename_over(const char *temporary, const char *target, char *error, char *) {
  if (rename(temporary, target) != 0) return report(error, "renaming over the old file", errno);
  // Make the new directory entry durable too. The file is already in place,
  // so a failure here changes nothing that could still be undone.
  char directory[REPLACE_PATH_SIZE];
  directory_of(target, directory);
  const int fd = open(directory, O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  return 0;
}

void disk_remove(const char *name) {
  unlink(name);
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

bool is_file_itself(intptr_t handle, const char *name) {
  struct stat opened;
  struct stat named;
  return fstat(fd_of(handle), &opened) == 0 && lstat(name, &named) == 0 && S_ISREG(named.st_mode) &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The output's lock, and what the system says of replacing it.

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
  end_on_interrupt();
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

lock_result disk_lock(const char *lock_name, output_lock *lock) {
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

void disk_remove_lock_in_interrupt() {
  if (lock_armed && still_named(armed_directory, armed_base, armed_fd)) {
    unlinkat(armed_directory, armed_base, 0);
  }
}

void disk_unlock(output_lock *lock) {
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

output_status disk_output_kind(const char *target) {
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
output_status disk_what_keeps_making_beside(const char *target) {
  char directory[REPLACE_PATH_SIZE];
  directory_of(target, directory);
  return is_unchangeable(directory) ? OUTPUT_IMMUTABLE : OUTPUT_TAKEN;
}

output_status disk_what_keeps_replacing(const char *target, const file_identity &identity) {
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
