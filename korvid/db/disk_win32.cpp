// The database layer's disk in the Windows build: files read whole through
// the C runtime's descriptors (so that errno tells why an open failed, as in
// the POSIX build), replaced through a new file and a rename, and the
// output's lock, a lock file beside it held open with no sharing and deleted
// by the system when its handle closes, which also happens when the process
// is killed. Names are UTF-8 and reach the system through its wide calls.
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "cmn_memory.h"
#include "cmn_wide_text.h"
#include "disk.h"
#include "file_names.h"
#include "file_replace.h"
#include "interrupt_cleanup.h"

// Reading whole files.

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
  identity->links = info.nNumberOfLinks;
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
// tells it, and a file another program holds open without sharing it for
// reading as busy (EBUSY), which no open of the POSIX build gives.
file_load_status open_to_load(const char *path, int *fd) {
  const cmn_wide_name name = cmn_wide(path);
  *fd = _wopen(name.text, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (*fd >= 0) return FILE_LOADED;
  if (errno == EACCES && _doserrno == ERROR_SHARING_VIOLATION) {
    errno = EBUSY;
    return FILE_NOT_OPENED;
  }
  const DWORD attributes = GetFileAttributesW(name.text);
  if (errno == EACCES && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    errno = EISDIR;
    return FILE_NOT_READ;
  }
  return FILE_NOT_OPENED;
}

}  // namespace

file_load_status disk_open_to_read(const char *path, intptr_t *handle, file_identity *identity) {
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

file_load_status disk_open_pipe(const char *path, intptr_t *handle) {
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

long long disk_read(intptr_t handle, void *data, size_t size) {
  const unsigned chunk = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
  return _read(static_cast<int>(handle), data, chunk);
}

intptr_t disk_standard_input() {
  _setmode(0, _O_BINARY);  // no line ends turned, no Ctrl-Z taken for the end
  return 0;
}

void disk_close_read(intptr_t handle) {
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

std::FILE *standard_input_to_read() {
  disk_standard_input();  // binary mode, as for disk_read
  return stdin;
}

// Names, and replacing a file through a new one.

namespace {

constexpr DWORD MAX_WRITE_CHUNK = 1u << 30;
constexpr DWORD PATH_MAX_WIDE = 32768;  // the longest path the system takes, in UTF-16 units

// The C library's text for the system errors a save commonly meets, so that
// both builds tell them in the same words; the system's own text otherwise.
int errno_of(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    default:
      return 0;
  }
}

// The system's text for code, in its own language, as UTF-8 like every
// other text the programs show.
bool system_text(DWORD code, char *text, size_t size) {
  wchar_t wide[REPLACE_ERROR_SIZE];
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, wide, REPLACE_ERROR_SIZE, nullptr);
  return length > 0 && cmn_utf8_of(wide, static_cast<int>(length), text, size);
}

int report(char *error, const char *step, DWORD code) {
  char text[REPLACE_ERROR_SIZE] = {};
  if (const int number = errno_of(code); number != 0) {
    std::snprintf(text, sizeof text, "%s", std::strerror(number));
  } else if (!system_text(code, text, sizeof text)) {
    std::snprintf(text, sizeof text, "system error %lu", static_cast<unsigned long>(code));
  }
  // The system's texts end in a line end (and often a full stop).
  size_t end = std::strlen(text);
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r' || text[end - 1] == ' ' ||
                     text[end - 1] == '.')) {
    text[--end] = '\0';
  }
  std::snprintf(error, REPLACE_ERROR_SIZE, "%s: %s", step, text);
  return -1;
}

HANDLE handle_of(intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// The security descriptor of the file at path with its discretionary
// access list; empty when it cannot be read. Throws std::bad_alloc when
// memory runs out.
cmn_bytes access_descriptor_of(const char *path) {
  DWORD needed = 0;
  const cmn_wide_name name = cmn_wide(path);
  GetFileSecurityW(name.text, DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  if (needed == 0) return {};
  cmn_bytes descriptor(needed);
  if (!GetFileSecurityW(name.text, DACL_SECURITY_INFORMATION, descriptor.data(), needed, &needed)) {
    return {};
  }
  return descriptor;
}

// The access list a descriptor holds, or null when it holds none.
PACL access_list_in(cmn_bytes &descriptor) {
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL list = nullptr;
  if (descriptor.empty() ||
      !GetSecurityDescriptorDacl(descriptor.data(), &present, &list, &defaulted) || !present) {
    return nullptr;
  }
  return list;
}

// Whether a file's access list is what guards it. Under wine it is kept
// beside the file, while what other users may do is the file's POSIX mode,
// which wine derives from a list set on it in a way of its own (a 0600 file
// given its own list comes out 0775): there the list is left as the new
// file has it, and a difference is said.
bool access_lists_guard_files() {
  static const bool guard =
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") == nullptr;
  return guard;
}

// The bytes of the access list of the file at path; empty when it has
// none that can be read. Throws std::bad_alloc when memory runs out.
cmn_bytes access_list_bytes(const char *path) {
  cmn_bytes descriptor = access_descriptor_of(path);
  const PACL list = access_list_in(descriptor);
  if (list == nullptr) return {};
  const auto *bytes = reinterpret_cast<const unsigned char *>(list);
  return cmn_bytes(bytes, bytes + list->AclSize);
}

// The path the system resolves the open handle to, every link followed, in
// the system's normalized form; empty when it gives none. Throws
// std::bad_alloc when memory runs out.
std::wstring final_path(HANDLE handle) {
  constexpr DWORD FORM = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, path.data(), MAX_PATH, FORM);
  if (length >= MAX_PATH) {  // the room it needs, its terminator included
    path.assign(length, L'\0');
    length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), FORM);
    if (length >= path.size()) return L"";
  }
  path.resize(length);
  return path;
}

// The path of the open handle within its volume, every link followed, as
// the file system reports it. Throws std::bad_alloc when memory runs out.
std::wstring path_in_volume(HANDLE handle) {
  constexpr DWORD ROOM = sizeof(FILE_NAME_INFO) + PATH_MAX_WIDE * sizeof(wchar_t);
  std::vector<DWORD> buffer(ROOM / sizeof(DWORD) + 1);
  auto *info = reinterpret_cast<FILE_NAME_INFO *>(buffer.data());
  if (!GetFileInformationByHandleEx(handle, FileNameInfo, info, ROOM)) return L"";
  return std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t));
}

unsigned long volume_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileInformationByHandle(handle, &info) ? info.dwVolumeSerialNumber : 0;
}

// Where the system resolves an open folder and an open file to, as paths of
// one form. The normalized paths where the system gives both (wine gives
// none longer than MAX_PATH); else the paths within the volume, which tell
// only for two handles on one volume. false when neither can be had.
// Throws std::bad_alloc when memory runs out.
bool resolved_paths(HANDLE folder, HANDLE file, std::wstring *folder_path,
                    std::wstring *file_path) {
  *folder_path = final_path(folder);
  *file_path = final_path(file);
  if (!folder_path->empty() && !file_path->empty()) return true;
  if (volume_of(folder) == 0 || volume_of(folder) != volume_of(file)) return false;
  *folder_path = path_in_volume(folder);
  *file_path = path_in_volume(file);
  return !folder_path->empty() && !file_path->empty();
}

// The name the folder lists for name's own entry: its long name, in the
// case the folder has it, whatever case or short name name was given in.
// A search for one name never follows a link that stands there. Empty when
// the folder lists none.
std::wstring listed_name(const char *name) {
  // Wildcards, and the characters a search takes for the old system's
  // wildcards, would list other entries; no file name holds them.
  if (name[0] == '\0' || std::strpbrk(name, "*?<>\"") != nullptr) return L"";
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(cmn_wide(name).text, &found);
  if (search == INVALID_HANDLE_VALUE) return L"";
  FindClose(search);
  return found.cFileName;
}

// Opens name itself, for attributes only and sharing everything, so that
// looking disturbs no one.
HANDLE open_to_look(const char *name, DWORD access) {
  return CreateFileW(cmn_wide(name).text, access,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// is_file_itself, giving the long name of the file's entry in *entry.
// A link to a file can look like the file itself (wine shows a POSIX link
// so, and looks names up without regard to case): the file is the entry
// itself only when the folder's resolved path and the entry's long name,
// as the folder lists it, make exactly the path the handle resolved to.
// A name compared without regard to case would let a link to a file whose
// name differs only in case pass for that file. Throws std::bad_alloc when
// memory runs out.
bool is_entry_itself(HANDLE file, const char *name, std::wstring *entry) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag) ||
      (tag.FileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    return false;
  }
  *entry = listed_name(name);
  if (entry->empty()) return false;
  char directory_name[REPLACE_PATH_SIZE];
  directory_of(name, directory_name);
  const HANDLE directory = open_to_look(directory_name, FILE_READ_ATTRIBUTES);
  if (directory == INVALID_HANDLE_VALUE) return false;
  std::wstring expected;
  std::wstring opened;
  const bool resolved = resolved_paths(directory, file, &expected, &opened);
  CloseHandle(directory);
  if (!resolved) return false;
  if (expected.back() != L'\\') expected += L'\\';
  return opened == expected + *entry;
}

}  // namespace

bool is_file_itself(intptr_t handle, const char *name) {
  std::wstring entry;
  try {
    return is_entry_itself(handle_of(handle), name, &entry);
  } catch (const std::bad_alloc &) {
    return false;
  }
}

bool system_takes_name(const char *text, size_t length) {
  return cmn_is_utf8(text, length);
}

size_t directory_length(const char *name) {
  size_t length = 0;
  for (size_t i = 0; name[i] != '\0'; ++i) {
    if (name[i] == '\\' || name[i] == '/' || name[i] == ':') length = i + 1;
  }
  return length;
}

// The system resolves a device's name (whatever suffix follows it, where
// the system still reserves such names) to the device's path \\.\NAME.
bool is_device_name(const char *name) {
  constexpr wchar_t DEVICE_PREFIX[] = L"\\\\.\\";
  constexpr size_t PREFIX_LENGTH = sizeof DEVICE_PREFIX / sizeof(wchar_t) - 1;
  // A path in the system's own forms (\\.\, \\?\) or a share's is no
  // reserved name.
  if ((name[0] == '\\' || name[0] == '/') && (name[1] == '\\' || name[1] == '/')) return false;
  wchar_t full[MAX_PATH];
  const DWORD length = GetFullPathNameW(cmn_wide(name).text, MAX_PATH, full, nullptr);
  return length > 0 && length < MAX_PATH && std::wcsncmp(full, DEVICE_PREFIX, PREFIX_LENGTH) == 0;
}

namespace {

// target: the folder part of path as given, and the file's long name as
// the folder lists it, so that a name given in another case or as a short
// name replaces the file under its own name.
int name_target(const char *path, const std::wstring &entry, char *target, char *error) {
  const int folder = static_cast<int>(directory_length(path));
  const int written = std::snprintf(target, REPLACE_PATH_SIZE, "%.*s", folder, path);
  if (written < 0 || written >= REPLACE_PATH_SIZE ||
      !cmn_utf8_of(entry.c_str(), static_cast<int>(entry.size()), target + written,
                   static_cast<size_t>(REPLACE_PATH_SIZE - written))) {
    return report(error, "resolving the name", ERROR_FILENAME_EXCED_RANGE);
  }
  return 0;
}

// Whether the open handle is a folder itself, not a link to one.
bool is_plain_directory(HANDLE file) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  return GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag) &&
         (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

}  // namespace

// Who made a link cannot be told here, so no link is followed: a link at
// the name is refused, and a name that is no link is taken as it stands,
// but for its last part, which becomes the file's own long name.
int resolve_target(const char *path, char *target, char *error) {
  if (std::snprintf(target, REPLACE_PATH_SIZE, "%s", path) >= REPLACE_PATH_SIZE) {
    return report(error, "resolving the name", ERROR_FILENAME_EXCED_RANGE);
  }
  if (is_device_name(path)) {
    std::snprintf(error, REPLACE_ERROR_SIZE, "resolving the name: %s is a device name", path);
    return REPLACE_DEVICE_NAME;
  }
  const HANDLE file = open_to_look(path, FILE_READ_ATTRIBUTES);
  if (file == INVALID_HANDLE_VALUE) {
    // Nothing there, or a link that leads nowhere: the save makes the file
    // under a name of its own and renames it to this one, so a link that
    // stood there would be replaced, not followed, and nothing deleted.
    return 0;
  }
  std::wstring entry;
  bool itself = false;
  try {
    itself = is_plain_directory(file) || is_entry_itself(file, path, &entry);
  } catch (const std::bad_alloc &) {
    CloseHandle(file);
    return report(error, "resolving the name", ERROR_NOT_ENOUGH_MEMORY);
  }
  CloseHandle(file);
  if (!itself) {
    std::snprintf(error, REPLACE_ERROR_SIZE, "resolving the name: %s is a link", path);
    return REPLACE_LINK_REFUSED;
  }
  return entry.empty() ? 0 : name_target(path, entry, target, error);
}

bool other_name_of_file(const char *name, char *own) {
  char error[REPLACE_ERROR_SIZE];
  if (resolve_target(name, own, error) != 0) return false;
  const DWORD attributes = GetFileAttributesW(cmn_wide(own).text);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         std::strcmp(own, name) != 0;
}

int disk_create_new(const char *name, intptr_t *handle, char *error) {
  // Delete sharing lets an interrupt remove the file while it is open.
  // Its access list is set through the handle (disk_keep_mode).
  const HANDLE file =
      CreateFileW(cmn_wide(name).text, GENERIC_WRITE | WRITE_DAC | READ_CONTROL, FILE_SHARE_DELETE,
                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    *handle = reinterpret_cast<intptr_t>(file);
    return 0;
  }
  const DWORD code = GetLastError();
  if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return DISK_NAME_TAKEN;
  return report(error, "creating the new file", code);
}

unsigned long disk_process_id() {
  return static_cast<unsigned long>(GetCurrentProcessId());
}

int disk_name_too_long(char *error) {
  return report(error, "creating the new file", ERROR_FILENAME_EXCED_RANGE);
}

// The old file's hidden, system, archive and not-indexed attributes, its
// creation time, and its access list. A read-only old file is not
// written: the run refuses it before.
int disk_keep_mode(intptr_t handle, const char *target, char *error, char *warning) {
  constexpr DWORD KEPT = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_ARCHIVE;
  WIN32_FILE_ATTRIBUTE_DATA old{};
  if (!GetFileAttributesExW(cmn_wide(target).text, GetFileExInfoStandard, &old)) {
    return 0;  // a new file
  }
  FILE_BASIC_INFO basic{};  // times of 0 stay as they are
  basic.FileAttributes =
      (old.dwFileAttributes & KEPT) != 0 ? old.dwFileAttributes & KEPT : FILE_ATTRIBUTE_NORMAL;
  basic.CreationTime.LowPart = old.ftCreationTime.dwLowDateTime;
  basic.CreationTime.HighPart = static_cast<LONG>(old.ftCreationTime.dwHighDateTime);
  if (!SetFileInformationByHandle(handle_of(handle), FileBasicInfo, &basic, sizeof basic)) {
    report(warning, "keeping the old file's attributes", GetLastError());
  }
  // Without memory for the old file's access list the new file would not
  // have it: the save fails rather than loosen what guarded the file.
  try {
    cmn_bytes descriptor = access_descriptor_of(target);
    const PACL list = access_list_in(descriptor);
    if (list == nullptr || !access_lists_guard_files()) return 0;
    const DWORD set = SetSecurityInfo(handle_of(handle), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                      nullptr, nullptr, list, nullptr);
    if (set != ERROR_SUCCESS) report(warning, "keeping the old file's permissions", set);
  } catch (const std::bad_alloc &) {
    return report(error, "keeping the old file's permissions", ERROR_NOT_ENOUGH_MEMORY);
  }
  return 0;
}

// The system's handle, written with WriteFile: the C runtime's text mode,
// which would turn every line feed of the data, never sees the bytes.
intptr_t disk_standard_output() {
  return reinterpret_cast<intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE));
}

int disk_write(intptr_t handle, const void *data, size_t size, char *error) {
  const char *bytes = static_cast<const char *>(data);
  while (size > 0) {
    const DWORD chunk = size > MAX_WRITE_CHUNK ? MAX_WRITE_CHUNK : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(handle_of(handle), bytes, chunk, &written, nullptr)) {
      return report(error, "writing", GetLastError());
    }
    if (written == 0) return report(error, "writing", ERROR_WRITE_FAULT);
    bytes += written;
    size -= written;
  }
  return 0;
}

int disk_sync(intptr_t handle, char *error) {
  if (!FlushFileBuffers(handle_of(handle))) return report(error, "syncing to disk", GetLastError());
  return 0;
}

int disk_close_written(intptr_t handle, char *error) {
  if (!CloseHandle(handle_of(handle))) return report(error, "closing", GetLastError());
  return 0;
}

// A plain move over the old file: the new one has its attributes and access
// list already, and the move makes no other file on its way (as the
// system's ReplaceFile can, left behind when it fails).
// What the moved file ended with is compared with what the old one had:
// a system that maps access lists onto other permissions (wine onto POSIX
// modes) may not keep them, and that is said.
int disk_rename_over(const char *temporary, const char *target, char *error, char *warning) {
  cmn_bytes old_access;
  try {
    old_access = access_list_bytes(target);
  } catch (const std::bad_alloc &) {
    old_access.clear();  // nothing to compare with: the move is not worse for it
  }
  if (!MoveFileExW(cmn_wide(temporary).text, cmn_wide(target).text,
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return report(error, "renaming over the old file", GetLastError());
  }
  try {
    if (!old_access.empty() && warning[0] == '\0' && access_list_bytes(target) != old_access) {
      std::snprintf(warning, REPLACE_ERROR_SIZE,
                    "the old file's permissions could not be kept by the system");
    }
  } catch (const std::bad_alloc &) {
    // The comparison only tells; without memory it tells nothing.
  }
  return 0;
}

void disk_remove(const char *name) {
  DeleteFileW(cmn_wide(name).text);
}

void remove_leftover_new_files(const char *target) {
  const size_t directory = directory_length(target);
  char pattern[REPLACE_PATH_SIZE];
  if (std::snprintf(pattern, sizeof pattern, "%.*s.*%s*", static_cast<int>(directory), target,
                    REPLACE_NEW_FILE_INFIX) >= static_cast<int>(sizeof pattern)) {
    return;
  }
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(cmn_wide(pattern).text, &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    // The pattern also matches short names, and names in another case:
    // the long name must have the shape exactly.
    char found_name[REPLACE_PATH_SIZE];
    if (!cmn_utf8_of(found.cFileName, -1, found_name, sizeof found_name) ||
        !is_new_file_of(target, found_name)) {
      continue;
    }
    char name[REPLACE_PATH_SIZE];
    if (std::snprintf(name, sizeof name, "%.*s%s", static_cast<int>(directory), target,
                      found_name) >= static_cast<int>(sizeof name)) {
      continue;
    }
    // Deleted through the handle that was checked, never by name: a link
    // at the name would lead a delete to what it points to.
    const HANDLE file = open_to_look(name, DELETE | FILE_READ_ATTRIBUTES);
    if (file == INVALID_HANDLE_VALUE) continue;
    if (is_file_itself(reinterpret_cast<intptr_t>(file), name)) {
      FILE_DISPOSITION_INFO remove{TRUE};
      SetFileInformationByHandle(file, FileDispositionInfo, &remove, sizeof remove);
    }
    CloseHandle(file);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// The output's lock, and what the system says of replacing it.

namespace {

constexpr DWORD LOCK_ACCESS = GENERIC_READ | DELETE;

// Whether the open file is the lock file itself: a plain file of one name.
// A link, a directory or another name of a file (a hard link) standing
// there would be followed by the open, and deleting the file on close would
// delete what it leads to.
bool is_the_lock_file(HANDLE file, const char *lock_name) {
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileInformationByHandle(file, &info) && info.nNumberOfLinks == 1 &&
         is_file_itself(reinterpret_cast<intptr_t>(file), lock_name);
}

lock_result failed(DWORD code) {
  switch (code) {
    case ERROR_ACCESS_DENIED:
      errno = EACCES;
      break;
    case ERROR_PATH_NOT_FOUND:
      errno = ENOENT;  // no such folder
      break;
    case ERROR_WRITE_PROTECT:
      errno = EROFS;
      break;
    default:
      errno = EIO;
      break;
  }
  return LOCK_FAILED;
}

// Opens the lock file, made anew or left by a run that was killed, never
// creating anything through a link that stands at its name.
lock_result open_lock_file(const char *lock_name, HANDLE *file) {
  const cmn_wide_name name = cmn_wide(lock_name);
  *file = CreateFileW(name.text, LOCK_ACCESS, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (*file != INVALID_HANDLE_VALUE) return LOCK_TAKEN;
  const DWORD created = GetLastError();
  if (created == ERROR_SHARING_VIOLATION) return LOCK_BUSY;
  if (created != ERROR_FILE_EXISTS && created != ERROR_ALREADY_EXISTS) return failed(created);
  *file = CreateFileW(name.text, LOCK_ACCESS, 0, nullptr, OPEN_EXISTING,
                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (*file != INVALID_HANDLE_VALUE) return LOCK_TAKEN;
  const DWORD opened = GetLastError();
  if (opened == ERROR_SHARING_VIOLATION) return LOCK_BUSY;
  // A dangling link gives "not found", a directory "access denied".
  const DWORD attributes = GetFileAttributesW(name.text);
  if (opened == ERROR_FILE_NOT_FOUND || opened == ERROR_PATH_NOT_FOUND ||
      (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)) {
    return LOCK_NOT_REGULAR;
  }
  errno = opened == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return LOCK_DENIED;
}

}  // namespace

lock_result disk_lock(const char *lock_name, output_lock *lock) {
  HANDLE file = INVALID_HANDLE_VALUE;
  // From the lock file's making until it is marked to go with its handle,
  // an interrupt waits: it would otherwise leave the file behind.
  hold_interrupts();
  const lock_result opened = open_lock_file(lock_name, &file);
  if (opened != LOCK_TAKEN) {
    release_interrupts();
    return opened;
  }
  if (!is_the_lock_file(file, lock_name)) {
    CloseHandle(file);
    release_interrupts();
    return LOCK_NOT_REGULAR;
  }
  // Only the lock file itself is deleted when its handle closes. A lock
  // file that cannot be so marked still locks; the next run opens it again.
  FILE_DISPOSITION_INFO delete_on_close{TRUE};
  SetFileInformationByHandle(file, FileDispositionInfo, &delete_on_close, sizeof delete_on_close);
  lock->file = reinterpret_cast<intptr_t>(file);
  release_interrupts();
  return LOCK_TAKEN;
}

// The lock file is opened to be deleted when its handle closes, which the
// system does however the process ends.
void disk_remove_lock_in_interrupt() {}

void disk_unlock(output_lock *lock) {
  if (lock->file == LOCK_NO_HANDLE) return;
  CloseHandle(reinterpret_cast<HANDLE>(lock->file));
  lock->file = LOCK_NO_HANDLE;
}

output_status disk_output_kind(const char *target) {
  const cmn_wide_name name = cmn_wide(target);
  const DWORD attributes = GetFileAttributesW(name.text);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? OUTPUT_TAKEN
                                                                        : OUTPUT_UNREADABLE;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return OUTPUT_DIRECTORY;
  const HANDLE file = CreateFileW(name.text, FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return OUTPUT_UNREADABLE;
  const DWORD type = GetFileType(file);
  CloseHandle(file);
  return type == FILE_TYPE_DISK ? OUTPUT_TAKEN : OUTPUT_NOT_REGULAR;
}

// The system names no mark that keeps a file made in a folder from being
// removed again: under wine, a folder marked append-only (chattr +a) shows
// the same attributes, access list and answers to every open as any other.
// Such a folder is found by the probe that stays (output_file.cpp).
output_status disk_what_keeps_making_beside(const char *) {
  return OUTPUT_TAKEN;
}

// The rename replaces the old file only while no program has it open,
// whatever sharing that program allows (reading and deletion among it).
// It is opened here for deletion, sharing nothing, which fails while any
// other program holds it open to read, write or delete it.
output_status disk_what_keeps_replacing(const char *target, const file_identity &identity) {
  if (!identity.exists) return OUTPUT_TAKEN;
  const cmn_wide_name name = cmn_wide(target);
  const DWORD attributes = GetFileAttributesW(name.text);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return OUTPUT_NOT_WRITABLE;
  }
  const HANDLE file = CreateFileW(name.text, DELETE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return OUTPUT_TAKEN;
  }
  const DWORD code = GetLastError();
  if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) return OUTPUT_IN_USE;
  return OUTPUT_NOT_WRITABLE;
}
