// The file_load steps in the Windows build: the C runtime's descriptors, so
// that errno tells why an open failed, as in the POSIX build. Names are
// UTF-8 and reach the system through its wide calls.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "cmn_wide_text.h"
#include "file_load_platform.h"

namespace {

long long ticks_of(const FILETIME &time) {
  return static_cast<long long>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                                time.dwLowDateTime);
}

bool describe(HANDLE file, file_identity *identity) {
  BY_HANDLE_FILE_INFORMATION info;
  FILE_BASIC_INFO times;
  if (!GetFileInformationByHandle(file, &info) ||
      !GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times)) {
    return false;
  }
  identity->exists = true;
  identity->device = info.dwVolumeSerialNumber;
  identity->object =
      (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity->size = static_cast<long long>(
      (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  identity->modified = ticks_of(info.ftLastWriteTime);
  identity->changed = times.ChangeTime.QuadPart;
  return true;
}

// errno for why a name could not be looked up, as stat gives it.
int errno_of_lookup(DWORD code) {
  switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:  // a name no file can have
      return ENOENT;
    case ERROR_DIRECTORY:  // a file where a folder of the path should be
      return ENOTDIR;
    default:
      return EIO;
  }
}

// Opens PATH to read, or says why not. The runtime opens no folder, and
// says only that access is denied: a folder is told as the POSIX build
// tells it.
file_load_status open_to_load(const char *path, int *fd) {
  const cmn_wide_name name = cmn_wide(path);
  *fd = _wopen(name.text, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (*fd >= 0) return FILE_LOADED;
  const DWORD attributes = GetFileAttributesW(name.text);
  if (errno == EACCES && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    errno = EISDIR;
    return FILE_NOT_READ;
  }
  return FILE_NOT_OPENED;
}

}  // namespace

file_load_status load_open(const char *path, intptr_t *handle, file_identity *identity) {
  *identity = file_identity{};
  int fd = -1;
  const file_load_status opened = open_to_load(path, &fd);
  if (opened != FILE_LOADED) return opened;
  struct _stat64 status;
  const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (_fstat64(fd, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG ||
      GetFileType(file) != FILE_TYPE_DISK) {
    _close(fd);
    errno = ENODEV;
    return FILE_NOT_REGULAR;
  }
  if (!describe(file, identity)) {
    _close(fd);
    errno = EIO;
    return FILE_NOT_READ;
  }
  *handle = fd;
  return FILE_LOADED;
}

file_load_status load_open_pipe(const char *path, intptr_t *handle) {
  int fd = -1;
  const file_load_status opened = open_to_load(path, &fd);
  if (opened != FILE_LOADED) return opened;
  if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) != FILE_TYPE_PIPE) {
    _close(fd);
    return FILE_NOT_REGULAR;
  }
  *handle = fd;
  return FILE_LOADED;
}

long long load_read(intptr_t handle, void *data, size_t size) {
  const unsigned chunk = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
  return _read(static_cast<int>(handle), data, chunk);
}

intptr_t load_standard_input_handle() {
  _setmode(0, _O_BINARY);  // no line ends turned, no Ctrl-Z taken for the end
  return 0;
}

void load_close(intptr_t handle) {
  _close(static_cast<int>(handle));
}

int identity_of_name(const char *path, file_identity *identity) {
  *identity = file_identity{};
  // Attributes only, and every sharing mode, so that looking disturbs no one;
  // a link is looked at itself, not followed.
  const HANDLE file =
      CreateFileW(cmn_wide(path).text, FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? 0 : -1;
  }
  const bool known = describe(file, identity);
  CloseHandle(file);
  return known ? 0 : -1;
}

// Opened for its attributes, links followed as stat follows them: the
// runtime's _wstat takes the long form's "?" for a wildcard.
bool names_existing_object(const char *path) {
  const HANDLE file = CreateFileW(cmn_wide(path).text, FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    errno = errno_of_lookup(GetLastError());
    return false;
  }
  CloseHandle(file);
  return true;
}

std::FILE *open_to_read(const char *path) {
  return _wfopen(cmn_wide(path).text, L"rb");
}
