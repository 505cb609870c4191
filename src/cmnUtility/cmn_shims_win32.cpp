// Operating-system shims of the Windows build.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "cmnUtility.h"
#include "cmn_standard_streams.h"

// Both ends in text mode, so the runtime translates line ends as for a
// console; the handles are inheritable, as _pipe makes them by default.
int cmnPipe(int descriptors[2], unsigned size) {
  return _pipe(descriptors, size, _O_TEXT);
}

// The directory entry itself matches, so a directory name gives 1.
int cmnFindFirst(const char *pattern) {
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  FindClose(search);
  return 1;
}

namespace {

// Whether descriptor fd has a usable file behind it. A process started
// with a standard stream closed may find nothing there, or (under some
// hosts) a directory that every write fails on.
bool has_usable_file(int fd) {
  const intptr_t handle = _get_osfhandle(fd);
  if (handle == -1 || handle == -2) return false;  // -2: no handle behind it
  FILE_STANDARD_INFO standard;
  if (GetFileInformationByHandleEx(reinterpret_cast<HANDLE>(handle), FileStandardInfo, &standard,
                                   sizeof standard)) {
    return !standard.Directory;
  }
  return true;  // a console or a pipe: no file information, but usable
}

}  // namespace

int cmn_open_closed_standard_streams() {
  int closed = 0;
  for (int fd = 0; fd <= 2; ++fd) {
    if (has_usable_file(fd)) continue;
    closed |= 1 << fd;
    const int null_device = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
    if (null_device < 0) continue;
    if (null_device != fd) {
      _dup2(null_device, fd);
      _close(null_device);
    }
  }
  return closed;
}

// A console, not any character device: the null device is one too.
bool cmn_is_terminal(int fd) {
  DWORD mode = 0;
  return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &mode) != 0;
}
