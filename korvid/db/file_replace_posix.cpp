// The steps of a file replacement on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "cmn_memory.h"
#include "file_replace.h"
#include "file_replace_platform.h"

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

int platform_create_new(const char *name, intptr_t *handle, char *error) {
  // Owner only until it is complete: the content may be another user's
  // private file. platform_keep_mode gives it its final bits.
  const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    *handle = fd;
    return 0;
  }
  if (errno == EEXIST) return REPLACE_NAME_TAKEN;
  return report(error, "creating the new file", errno);
}

unsigned long platform_process_id() {
  return static_cast<unsigned long>(getpid());
}

int platform_name_too_long(char *error) {
  return report(error, "creating the new file", ENAMETOOLONG);
}

int platform_keep_mode(intptr_t handle, const char *target, char *error, char *warning) {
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

intptr_t platform_standard_output() {
  return STDOUT_FILENO;
}

int platform_write(intptr_t handle, const void *data, size_t size, char *error) {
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

int platform_sync(intptr_t handle, char *error) {
  if (fsync(fd_of(handle)) != 0) return report(error, "syncing to disk", errno);
  return 0;
}

int platform_close(intptr_t handle, char *error) {
  // After EINTR the descriptor is released all the same on Linux; the data
  // was already synced, so EINTR is not a failure here.
  if (close(fd_of(handle)) != 0 && errno != EINTR) return report(error, "closing", errno);
  return 0;
}

int platform_rename_over(const char *temporary, const char *target, char *error, char *) {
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

void platform_remove(const char *name) {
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
