// Taking an output file in the Windows build: a lock file beside it, opened
// with no sharing and deleted by the system when its handle closes, which
// also happens when the process is killed.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "file_replace.h"
#include "file_replace_platform.h"
#include "output_lock_platform.h"

lock_result lock_take(const char *lock_name, intptr_t *lock) {
  const HANDLE file = CreateFileA(lock_name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_SHARING_VIOLATION ? LOCK_BUSY : LOCK_FAILED;
  }
  *lock = reinterpret_cast<intptr_t>(file);
  return LOCK_TAKEN;
}

void lock_release(const char *, intptr_t lock) {
  CloseHandle(reinterpret_cast<HANDLE>(lock));
}

bool may_write(const char *target) {
  const DWORD attributes = GetFileAttributesA(target);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

void remove_files_named(const char *target, const char *prefix) {
  const size_t directory = platform_directory_length(target);
  char pattern[REPLACE_PATH_SIZE];
  if (std::snprintf(pattern, sizeof pattern, "%.*s%s*", static_cast<int>(directory), target,
                    prefix) >= static_cast<int>(sizeof pattern)) {
    return;
  }
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    // The pattern also matches short names; the long name must begin so.
    if (std::strncmp(found.cFileName, prefix, std::strlen(prefix)) != 0) continue;
    char name[REPLACE_PATH_SIZE];
    if (std::snprintf(name, sizeof name, "%.*s%s", static_cast<int>(directory), target,
                      found.cFileName) < static_cast<int>(sizeof name)) {
      DeleteFileA(name);
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
}
