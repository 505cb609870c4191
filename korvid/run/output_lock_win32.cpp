// Taking an output file in the Windows build: a lock file beside it, held
// open with no sharing and deleted by the system when its handle closes,
// which also happens when the process is killed.
#include <windows.h>

#include <cerrno>

#include "cmn_wide_text.h"
#include "file_names.h"
#include "file_replace.h"
#include "interrupt_cleanup.h"
#include "output_lock_platform.h"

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

lock_result lock_take(const char *lock_name, output_lock *lock) {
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
void remove_lock_in_interrupt() {}

void lock_release(output_lock *lock) {
  if (lock->file == LOCK_NO_HANDLE) return;
  CloseHandle(reinterpret_cast<HANDLE>(lock->file));
  lock->file = LOCK_NO_HANDLE;
}

output_status output_kind(const char *target) {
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
output_status what_keeps_making_beside(const char *) {
  return OUTPUT_TAKEN;
}

// The rename replaces the old file only while no program has it open,
// whatever sharing that program allows (reading and deletion among it).
// It is opened here for deletion, sharing nothing, which fails while any
// other program holds it open to read, write or delete it.
output_status what_keeps_replacing(const char *target, const file_identity &identity) {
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
