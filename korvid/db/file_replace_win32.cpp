// The steps of a file replacement in the Windows build.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "file_replace.h"
#include "file_replace_platform.h"

namespace {

constexpr DWORD MAX_WRITE_CHUNK = 1u << 30;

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

int report(char *error, const char *step, DWORD code) {
  char text[REPLACE_ERROR_SIZE] = {};
  if (const int number = errno_of(code); number != 0) {
    std::snprintf(text, sizeof text, "%s", std::strerror(number));
  } else if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                            code, 0, text, sizeof text, nullptr) == 0) {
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

// The absolute name of name, as ReplaceFileW wants it; empty when it
// cannot be had.
std::wstring full_path(const char *name) {
  wchar_t wide[REPLACE_PATH_SIZE];
  wchar_t full[REPLACE_PATH_SIZE];
  if (MultiByteToWideChar(CP_ACP, 0, name, -1, wide, REPLACE_PATH_SIZE) == 0) return L"";
  const DWORD length = GetFullPathNameW(wide, REPLACE_PATH_SIZE, full, nullptr);
  if (length == 0 || length >= REPLACE_PATH_SIZE) return L"";
  return std::wstring(full, length);
}

// The bytes of the discretionary access list of the file at path; empty
// when it cannot be read.
std::vector<unsigned char> access_list_of(const std::wstring &path) {
  DWORD needed = 0;
  GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<unsigned char> descriptor(needed);
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL list = nullptr;
  if (!GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), needed,
                        &needed) ||
      !GetSecurityDescriptorDacl(descriptor.data(), &present, &list, &defaulted) || !present ||
      list == nullptr) {
    return {};
  }
  const auto *bytes = reinterpret_cast<const unsigned char *>(list);
  return std::vector<unsigned char>(bytes, bytes + list->AclSize);
}

}  // namespace

size_t directory_length(const char *name) {
  size_t length = 0;
  for (size_t i = 0; name[i] != '\0'; ++i) {
    if (name[i] == '\\' || name[i] == '/' || name[i] == ':') length = i + 1;
  }
  return length;
}

int resolve_target(const char *path, char *target, char *error) {
  if (std::snprintf(target, REPLACE_PATH_SIZE, "%s", path) >= REPLACE_PATH_SIZE) {
    return report(error, "resolving the name", ERROR_FILENAME_EXCED_RANGE);
  }
  return 0;
}

int platform_create_new(const char *name, intptr_t *handle, char *error) {
  // Delete sharing lets an interrupt remove the file while it is open.
  const HANDLE file = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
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

// The old file's hidden, system and not-indexed attributes; its security
// descriptor is kept by the replacement itself (platform_rename_over). A
// read-only old file is not written: the run refuses it before.
int platform_keep_mode(intptr_t handle, const char *target, char *, char *warning) {
  constexpr DWORD KEPT = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_ARCHIVE;
  const DWORD attributes = GetFileAttributesA(target);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & KEPT) == 0) return 0;
  FILE_BASIC_INFO basic{};  // times of 0 stay as they are
  basic.FileAttributes = attributes & KEPT;
  if (!SetFileInformationByHandle(handle_of(handle), FileBasicInfo, &basic, sizeof basic)) {
    report(warning, "keeping the old file's attributes", GetLastError());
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

int platform_rename_over(const char *temporary, const char *target, char *error, char *warning) {
  if (GetFileAttributesA(target) == INVALID_FILE_ATTRIBUTES) {
    if (!MoveFileExA(temporary, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return report(error, "renaming over the old file", GetLastError());
    }
    return 0;
  }
  // ReplaceFileW gives the new file the old one's security descriptor
  // (owner, access lists) and attributes as it takes the old one's place.
  const std::wstring target_path = full_path(target);
  const std::wstring temporary_path = full_path(temporary);
  if (target_path.empty() || temporary_path.empty()) {
    return report(error, "renaming over the old file", ERROR_FILENAME_EXCED_RANGE);
  }
  const std::vector<unsigned char> old_access = access_list_of(target_path);
  if (!ReplaceFileW(target_path.c_str(), temporary_path.c_str(), nullptr,
                    REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                    nullptr)) {
    const DWORD code = GetLastError();
    if (code != ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
      return report(error, "renaming over the old file", code);
    }
    // The old file is gone and the new one still has its own name: it can
    // only be moved into place, and must never be removed.
    if (!MoveFileExW(temporary_path.c_str(), target_path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      report(error, "renaming over the old file", GetLastError());
      const size_t used = std::strlen(error);
      std::snprintf(error + used, REPLACE_ERROR_SIZE - used, "; the merged file is %s", temporary);
      return REPLACE_NEW_FILE_KEPT;
    }
  }
  if (!old_access.empty() && access_list_of(target_path) != old_access) {
    std::snprintf(warning, REPLACE_ERROR_SIZE,
                  "the old file's permissions could not be kept by the system");
  }
  return 0;
}

void platform_remove(const char *name) {
  DeleteFileA(name);
}
