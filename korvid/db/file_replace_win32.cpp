// The steps of a file replacement in the Windows build. Names are UTF-8
// and reach the system through its wide calls.
#include <aclapi.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "cmn_memory.h"
#include "cmn_wide_text.h"
#include "file_replace.h"
#include "file_replace_platform.h"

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

int platform_create_new(const char *name, intptr_t *handle, char *error) {
  // Delete sharing lets an interrupt remove the file while it is open.
  // Its access list is set through the handle (platform_keep_mode).
  const HANDLE file =
      CreateFileW(cmn_wide(name).text, GENERIC_WRITE | WRITE_DAC | READ_CONTROL, FILE_SHARE_DELETE,
                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    *handle = reinterpret_cast<intptr_t>(file);
    return 0;
  }
  const DWORD code = GetLastError();
  if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return REPLACE_NAME_TAKEN;
  return report(error, "creating the new file", code);
}

unsigned long platform_process_id() {
  return static_cast<unsigned long>(GetCurrentProcessId());
}

int platform_name_too_long(char *error) {
  return report(error, "creating the new file", ERROR_FILENAME_EXCED_RANGE);
}

// The old file's hidden, system, archive and not-indexed attributes, its
// creation time, and its access list. A read-only old file is not
// written: the run refuses it before.
int platform_keep_mode(intptr_t handle, const char *target, char *error, char *warning) {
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
intptr_t platform_standard_output() {
  return reinterpret_cast<intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE));
}

int platform_write(intptr_t handle, const void *data, size_t size, char *error) {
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

int platform_sync(intptr_t handle, char *error) {
  if (!FlushFileBuffers(handle_of(handle))) return report(error, "syncing to disk", GetLastError());
  return 0;
}

int platform_close(intptr_t handle, char *error) {
  if (!CloseHandle(handle_of(handle))) return report(error, "closing", GetLastError());
  return 0;
}

// A plain move over the old file: the new one has its attributes and access
// list already, and the move makes no other file on its way (as the
// system's ReplaceFile can, left behind when it fails).
// What the moved file ended with is compared with what the old one had:
// a system that maps access lists onto other permissions (wine onto POSIX
// modes) may not keep them, and that is said.
int platform_rename_over(const char *temporary, const char *target, char *error, char *warning) {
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

void platform_remove(const char *name) {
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
