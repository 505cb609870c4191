// Taking an output file in the Windows build: a lock file beside it, held
// open with no sharing and deleted by the system when its handle closes,
// which also happens when the process is killed.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "file_names.h"
#include "file_replace.h"
#include "interrupt_cleanup.h"
#include "output_lock_platform.h"

namespace {

constexpr DWORD LOCK_ACCESS = GENERIC_READ | DELETE;

std::wstring final_path(HANDLE handle) {
  wchar_t path[REPLACE_PATH_SIZE];
  const DWORD length = GetFinalPathNameByHandleW(handle, path, REPLACE_PATH_SIZE,
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= REPLACE_PATH_SIZE) return L"";
  return std::wstring(path, length);
}

std::wstring wide(const char *text) {
  wchar_t converted[REPLACE_PATH_SIZE];
  const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, converted, REPLACE_PATH_SIZE);
  return length > 0 ? std::wstring(converted) : L"";
}

// Whether the open file is the lock file itself: a plain file of one name,
// the one it was opened by in its directory. A link, a directory or another
// name of a file (a hard link) standing there would be followed by the
// open, and deleting the file on close would delete what it leads to.
bool is_the_lock_file(HANDLE file, const char *lock_name) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag) ||
      !GetFileInformationByHandle(file, &info) || info.nNumberOfLinks != 1 ||
      (tag.FileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    return false;
  }
  char directory_name[REPLACE_PATH_SIZE];
  directory_of(lock_name, directory_name);
  const HANDLE directory = CreateFileA(directory_name, FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (directory == INVALID_HANDLE_VALUE) return false;
  std::wstring expected = final_path(directory);
  CloseHandle(directory);
  if (expected.empty()) return false;
  if (expected.back() != L'\\') expected += L'\\';
  expected += wide(lock_name + directory_length(lock_name));
  const std::wstring opened = final_path(file);
  return !opened.empty() &&
         CompareStringOrdinal(opened.c_str(), -1, expected.c_str(), -1, TRUE) == CSTR_EQUAL;
}

lock_result failed(DWORD code) {
  errno = code == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return LOCK_FAILED;
}

// Opens the lock file, made anew or left by a run that was killed, never
// creating anything through a link that stands at its name.
lock_result open_lock_file(const char *lock_name, HANDLE *file) {
  *file = CreateFileA(lock_name, LOCK_ACCESS, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (*file != INVALID_HANDLE_VALUE) return LOCK_TAKEN;
  const DWORD created = GetLastError();
  if (created == ERROR_SHARING_VIOLATION) return LOCK_BUSY;
  if (created != ERROR_FILE_EXISTS && created != ERROR_ALREADY_EXISTS) return failed(created);
  *file = CreateFileA(lock_name, LOCK_ACCESS, 0, nullptr, OPEN_EXISTING,
                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (*file != INVALID_HANDLE_VALUE) return LOCK_TAKEN;
  const DWORD opened = GetLastError();
  if (opened == ERROR_SHARING_VIOLATION) return LOCK_BUSY;
  // A dangling link gives "not found", a directory "access denied".
  const DWORD attributes = GetFileAttributesA(lock_name);
  if (opened == ERROR_FILE_NOT_FOUND || opened == ERROR_PATH_NOT_FOUND ||
      (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)) {
    return LOCK_NOT_REGULAR;
  }
  errno = opened == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return LOCK_DENIED;
}

}  // namespace

lock_result lock_take(const char *lock_name, output_lock *lock) {
  HANDLE file = INVALID_HANDLE_VALUE;
  const lock_result opened = open_lock_file(lock_name, &file);
  if (opened != LOCK_TAKEN) return opened;
  if (!is_the_lock_file(file, lock_name)) {
    CloseHandle(file);
    return LOCK_NOT_REGULAR;
  }
  // Only the lock file itself is deleted when its handle closes. A lock
  // file that cannot be so marked still locks; the next run opens it again.
  FILE_DISPOSITION_INFO delete_on_close{TRUE};
  SetFileInformationByHandle(file, FileDispositionInfo, &delete_on_close, sizeof delete_on_close);
  lock->file = reinterpret_cast<intptr_t>(file);
  remove_lock_on_interrupt(LOCK_NO_HANDLE, lock_name, lock->file);
  return LOCK_TAKEN;
}

void lock_release(output_lock *lock) {
  if (lock->file == LOCK_NO_HANDLE) return;
  keep_lock_on_interrupt();
  CloseHandle(reinterpret_cast<HANDLE>(lock->file));
  lock->file = LOCK_NO_HANDLE;
}

bool may_write(const char *target) {
  const DWORD attributes = GetFileAttributesA(target);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

void remove_leftover_new_files(const char *target) {
  const size_t directory = directory_length(target);
  char pattern[REPLACE_PATH_SIZE];
  if (std::snprintf(pattern, sizeof pattern, "%.*s.*%s*", static_cast<int>(directory), target,
                    REPLACE_NEW_FILE_INFIX) >= static_cast<int>(sizeof pattern)) {
    return;
  }
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    // The pattern also matches short names: the long name must have the shape.
    if (!is_new_file_of(target, found.cFileName)) continue;
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
      continue;
    }
    char name[REPLACE_PATH_SIZE];
    if (std::snprintf(name, sizeof name, "%.*s%s", static_cast<int>(directory), target,
                      found.cFileName) < static_cast<int>(sizeof name)) {
      DeleteFileA(name);
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
}
