// The order of a safe replacement and the faults its tests inject; the
// system calls themselves are behind the disk (disk.h).
#include "file_replace.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "db_faults.h"
#include "disk.h"
#include "file_names.h"
#include "interrupt_cleanup.h"

namespace {

constexpr int MAX_CREATE_ATTEMPTS = 100;

// Counts one step of the replacement for the tests' faults: true, with
// the step named in the error, when it is to fail.
bool injected_fault(const char *step, file_replacement *replacement) {
  return replace_step_fails(step, replacement->error, sizeof replacement->error);
}

void clear(file_replacement *replacement) {
  std::memset(replacement, 0, sizeof *replacement);
  replacement->handle = REPLACE_NO_HANDLE;
}

// The last look before the rename: a target that another program replaced,
// rewrote or created since it was read must not be overwritten with a merge
// of what it held before. (What happens between this look and the rename
// itself is not guarded; the lock of the run keeps other runs out.)
bool target_as_expected(file_replacement *replacement) {
  if (!replacement->check_target) return true;
  file_identity now;
  if (identity_of_name(replacement->target, &now) == 0 &&
      same_identity(now, replacement->expected)) {
    return true;
  }
  std::snprintf(replacement->error, sizeof replacement->error,
                "the file was changed by another program");
  return false;
}

// The rename gives the target's name to a new file: the old file's other
// names (hard links) still lead to the old file and its content, which the
// user may take for the merge. Said with what else was not kept.
void tell_other_names(file_replacement *replacement) {
  const file_identity &old = replacement->expected;
  if (!replacement->check_target || !old.exists || old.links < 2) return;
  char *warning = replacement->warning;
  const size_t used = std::strlen(warning);
  const char *after = used == 0 ? "" : "; ";
  if (old.links == 2) {
    std::snprintf(warning + used, REPLACE_ERROR_SIZE - used,
                  "%sits other name (a hard link) keeps the old entries", after);
  } else {
    std::snprintf(warning + used, REPLACE_ERROR_SIZE - used,
                  "%sits %llu other names (hard links) keep the old entries", after, old.links - 1);
  }
}

// Creates a new file of a name no one uses beside target: .BASE.kvnew-PID-N.
int create_beside(const char *target, char *temporary, intptr_t *handle, char *error) {
  static unsigned attempt_counter = 0;
  char suffix[64];
  for (int attempt = 0; attempt < MAX_CREATE_ATTEMPTS; ++attempt) {
    std::snprintf(suffix, sizeof suffix, "%s%lu-%u", REPLACE_NEW_FILE_INFIX, disk_process_id(),
                  attempt_counter++);
    if (!name_beside(target, suffix, temporary)) {
      temporary[0] = '\0';
      return disk_name_too_long(error);
    }
    const int made = disk_create_new(temporary, handle, error);
    if (made != DISK_NAME_TAKEN) {
      if (made != 0) temporary[0] = '\0';
      return made;
    }
  }
  temporary[0] = '\0';
  std::snprintf(error, REPLACE_ERROR_SIZE, "creating the new file: %s", std::strerror(EEXIST));
  return -1;
}

int fail(file_replacement *replacement) {
  file_replace_abandon(replacement);
  return -1;
}

}  // namespace

int write_standard_output(const void *data, size_t size, char *error) {
  std::fflush(stdout);  // what went out before comes first
  return disk_write(disk_standard_output(), data, size, error);
}

int file_replace_begin_at(const char *target, const file_identity *expected,
                          file_replacement *replacement) {
  clear(replacement);
  if (std::snprintf(replacement->target, sizeof replacement->target, "%s", target) >=
      static_cast<int>(sizeof replacement->target)) {
    std::snprintf(replacement->error, sizeof replacement->error,
                  "resolving the name: the name is too long");
    return -1;
  }
  if (expected != nullptr) {
    replacement->check_target = true;
    replacement->expected = *expected;
  }
  if (injected_fault("creating the new file", replacement)) return -1;
  // An interrupt that came between the file's making and its naming for
  // removal would leave it behind: it waits until both are done.
  hold_interrupts();
  const int created = create_beside(replacement->target, replacement->temporary,
                                    &replacement->handle, replacement->error);
  if (created == 0) remove_new_file_on_interrupt(replacement->temporary);
  release_interrupts();
  if (created != 0) {
    replacement->temporary[0] = '\0';
    replacement->handle = REPLACE_NO_HANDLE;
    return -1;
  }
  return 0;
}

int file_replace_write(file_replacement *replacement, const void *data, size_t size) {
  if (replacement->handle == REPLACE_NO_HANDLE) {
    std::snprintf(replacement->error, sizeof replacement->error, "writing: no file is open");
    return -1;
  }
  if (injected_fault("writing", replacement) ||
      disk_write(replacement->handle, data, size, replacement->error) != 0) {
    return fail(replacement);
  }
  return 0;
}

int file_replace_commit(file_replacement *replacement) {
  if (replacement->handle == REPLACE_NO_HANDLE) {
    std::snprintf(replacement->error, sizeof replacement->error, "saving: no file is open");
    return -1;
  }
  // Only the owner could read the fresh file while it was written; the
  // replaced file's permissions come now, with the content complete.
  if (injected_fault("setting the permissions", replacement) ||
      disk_keep_mode(replacement->handle, replacement->target, replacement->error,
                     replacement->warning) != 0) {
    return fail(replacement);
  }
  // The bytes must be on the disk before the rename makes them the file:
  // renaming first could leave an empty or partial file after a crash.
  if (injected_fault("syncing to disk", replacement) ||
      disk_sync(replacement->handle, replacement->error) != 0) {
    return fail(replacement);
  }
  const intptr_t handle = replacement->handle;
  replacement->handle = REPLACE_NO_HANDLE;
  if (injected_fault("closing", replacement)) {
    char ignored[REPLACE_ERROR_SIZE];
    disk_close_written(handle, ignored);
    return fail(replacement);
  }
  if (disk_close_written(handle, replacement->error) != 0) return fail(replacement);
  if (!target_as_expected(replacement)) {
    fail(replacement);
    return REPLACE_TARGET_CHANGED;
  }
  if (injected_fault("renaming over the old file", replacement)) return fail(replacement);
  // An interrupt during the rename waits for it: then it knows whether the
  // new file took the old one's place.
  hold_interrupts();
  const int renamed = disk_rename_over(replacement->temporary, replacement->target,
                                       replacement->error, replacement->warning);
  if (renamed == 0) keep_new_file_on_interrupt(true);
  release_interrupts();
  if (renamed != 0) return fail(replacement);
  replacement->temporary[0] = '\0';
  tell_other_names(replacement);
  return 0;
}

void file_replace_abandon(file_replacement *replacement) {
  if (replacement->handle != REPLACE_NO_HANDLE) {
    char ignored[REPLACE_ERROR_SIZE];
    disk_close_written(replacement->handle, ignored);
    replacement->handle = REPLACE_NO_HANDLE;
  }
  if (replacement->temporary[0] != '\0') {
    disk_remove(replacement->temporary);
    replacement->temporary[0] = '\0';
    keep_new_file_on_interrupt(false);
  }
}
