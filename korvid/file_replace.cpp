// The order of a safe replacement and its fault seam; the system calls
// themselves are in file_replace_posix.cpp and file_replace_win32.cpp.
#include "file_replace.h"

#include <cstdio>
#include <cstring>

#include "file_replace_platform.h"

namespace {

// Armed by file_replace_fail_operation; each injected_fault call counts one step across begin,
// write and commit, so 3 fails the permissions step of the first begin.
int fail_at = 0;  // operation number that fails; 0: none
int performed = 0;
// Set once the armed step is reached, for file_replace_fault_fired.
bool fired = false;

// Counts one operation and tells whether the armed fault hits it.
bool injected_fault(const char *step, file_replacement *replacement) {
  // Unarmed, nothing is counted, so performed stays 0.
  if (fail_at == 0) return false;
  ++performed;
  if (performed != fail_at) return false;
  fired = true;
  std::snprintf(replacement->error, sizeof replacement->error, "%s: injected fault", step);
  return true;
}

// The handle is set apart because an all-zero handle need not equal REPLACE_NO_HANDLE.
void clear(file_replacement *replacement) {
  std::memset(replacement, 0, sizeof *replacement);
  replacement->handle = REPLACE_NO_HANDLE;
}

// Closes any open handle and removes any new file before reporting the failure.
int fail(file_replacement *replacement) {
  file_replace_abandon(replacement);
  return -1;
}

}  // namespace

void file_replace_fail_operation(int which) {
  fail_at = which;
  performed = 0;
  fired = false;
}

bool file_replace_fault_fired() {
  return fired;
}

int file_replace_begin(const char *path, file_replacement *replacement) {
  clear(replacement);
  // Nothing exists yet after a failed resolve, so there is nothing to abandon.
  if (injected_fault("resolving the name", replacement) ||
      platform_resolve_target(path, replacement->target, replacement->error) != 0) {
    return -1;
  }
  if (injected_fault("creating the new file", replacement) ||
      platform_create_beside(replacement->target, replacement->temporary, &replacement->handle,
                             replacement->error) != 0) {
    // Emptying both keeps a later file_replace_abandon from closing or removing anything.
    replacement->temporary[0] = '\0';
    replacement->handle = REPLACE_NO_HANDLE;
    return -1;
  }
  // From here the new file exists, so each failure goes through fail, which removes it.
  if (injected_fault("setting the permissions", replacement) ||
      platform_keep_mode(replacement->handle, replacement->target, replacement->error) != 0) {
    return fail(replacement);
  }
  return 0;
}

int file_replace_write(file_replacement *replacement, const void *data, size_t size) {
  // A failure or a commit leaves no handle, so a later write is refused here.
  if (replacement->handle == REPLACE_NO_HANDLE) {
    std::snprintf(replacement->error, sizeof replacement->error, "writing: no file is open");
    return -1;
  }
  if (injected_fault("writing", replacement) ||
      platform_write(replacement->handle, data, size, replacement->error) != 0) {
    return fail(replacement);
  }
  return 0;
}

int file_replace_commit(file_replacement *replacement) {
  if (replacement->handle == REPLACE_NO_HANDLE) {
    std::snprintf(replacement->error, sizeof replacement->error, "saving: no file is open");
    return -1;
  }
  // The bytes must be on the disk before the rename makes them the file:
  // renaming first could leave an empty or partial file after a crash.
  if (injected_fault("syncing to disk", replacement) ||
      platform_sync(replacement->handle, replacement->error) != 0) {
    return fail(replacement);
  }
  // Cleared before closing, because platform_close releases the handle even on -1; temporary
  // stays, so fail still removes the closed file.
  const intptr_t handle = replacement->handle;
  replacement->handle = REPLACE_NO_HANDLE;
  if (injected_fault("closing", replacement)) {
    // The handle is still closed so it is not left open; the injected message is kept instead of
    // its error.
    char ignored[REPLACE_ERROR_SIZE];
    platform_close(handle, ignored);
    return fail(replacement);
  }
  if (platform_close(handle, replacement->error) != 0) return fail(replacement);
  if (injected_fault("renaming over the old file", replacement) ||
      platform_rename_over(replacement->temporary, replacement->target, replacement->error) != 0) {
    return fail(replacement);
  }
  // After the rename temporary names the target, so emptying it keeps abandon from removing it.
  replacement->temporary[0] = '\0';
  return 0;
}

void file_replace_abandon(file_replacement *replacement) {
  if (replacement->handle != REPLACE_NO_HANDLE) {
    char ignored[REPLACE_ERROR_SIZE];
    platform_close(replacement->handle, ignored);
    replacement->handle = REPLACE_NO_HANDLE;
  }
  if (replacement->temporary[0] != '\0') {
    platform_remove(replacement->temporary);
    replacement->temporary[0] = '\0';
  }
}
