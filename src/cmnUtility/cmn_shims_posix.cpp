// Operating-system shims of the POSIX build.
#include <dirent.h>
#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cmnUtility.h"
#include "cmn_standard_streams.h"

namespace {
// What `ls NAME` prints for one existing directory: its entries, hidden ones
// left out. An unreadable directory prints nothing on standard output.
int directory_lists_an_entry(const char *name) {
  DIR *directory = opendir(name);
  if (directory == nullptr) return 0;
  int listed = 0;
  for (const struct dirent *entry = readdir(directory); entry != nullptr;
       entry = readdir(directory)) {
    if (entry->d_name[0] != '.') {
      listed = 1;
      break;
    }
  }
  closedir(directory);
  return listed;
}

// Whether `ls NAME` with this one name prints a non-empty first line.
int ls_lists_something(const char *name) {
  struct stat status;
  if (lstat(name, &status) != 0) return 0;  // ls only complains on stderr
  // Like ls, follow a symbolic link named on the command line to a directory.
  if (stat(name, &status) == 0 && S_ISDIR(status.st_mode)) return directory_lists_an_entry(name);
  return 1;
}
}  // namespace

// The system's own capacity; the size only matters to the Windows build.
int cmnPipe(int descriptors[2], unsigned size) {
  (void)size;
  return pipe(descriptors);
}

// Answers as a non-empty first line of `ls PATTERN` would, but expands the
// pattern here with glob(3) instead of handing it to a shell, where any
// metacharacter in it would run as a command, and needs no scratch file.
// The whole pattern is one name: blanks in it do not split it.
int cmnFindFirst(const char *pattern) {
  // `ls` with no name lists the working directory.
  if (pattern == nullptr || pattern[0] == '\0') return directory_lists_an_entry(".");

  glob_t matches;
  // GLOB_NOCHECK hands back the pattern itself when nothing matches, as the
  // shell passes an unmatched pattern to ls unchanged.
  if (glob(pattern, GLOB_NOCHECK, nullptr, &matches) != 0) {
    globfree(&matches);
    return 0;
  }
  int found = 0;
  if (matches.gl_pathc == 1) {
    found = ls_lists_something(matches.gl_pathv[0]);
  } else if (matches.gl_pathc > 1) {
    // With several names ls prints file names and "dir:" headings, so the
    // first line is never empty.
    found = 1;
  }
  globfree(&matches);
  return found;
}

int cmn_open_closed_standard_streams() {
  int closed = 0;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closed |= 1 << fd;
    // The lowest free descriptor is this one: those below it are open.
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) close(opened);
  }
  return closed;
}

bool cmn_is_terminal(int fd) {
  return isatty(fd) == 1;
}
