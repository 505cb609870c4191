// Taking the output file of a save: resolve, look, lock, tidy, probe; and
// for korvid's merge, read.
#include "output_file.h"

#include <cerrno>
#include <cstring>

#include "db_check.h"
#include "disk.h"
#include "file_names.h"

namespace {

constexpr char LOCK_SUFFIX[] = ".kvlock";

output_status take_lock(output_file *output) {
  char *lock_name = output->lock.name;
  if (!name_beside(output->target, LOCK_SUFFIX, lock_name)) return OUTPUT_NOT_WRITABLE;
  const lock_result taken = disk_lock(lock_name, &output->lock);
  output->error = errno;
  switch (taken) {
    case LOCK_TAKEN:
      return OUTPUT_TAKEN;
    case LOCK_BUSY:
      return OUTPUT_BUSY;
    case LOCK_NOT_REGULAR:
      return OUTPUT_LOCK_NOT_REGULAR;
    case LOCK_DENIED:
      return OUTPUT_LOCK_DENIED;
    case LOCK_UNSUPPORTED:
      return OUTPUT_NO_LOCKS;
    case LOCK_ERROR:
      return OUTPUT_LOCK_FAILED;
    case LOCK_FAILED:
      break;
  }
  // No file can be made beside the output, so no merged file could be
  // saved there either.
  switch (output->error) {
    case ENOENT:
    case ENOTDIR:
      return OUTPUT_NO_FOLDER;
    case EACCES:
    case EPERM:
    case EROFS:
      return OUTPUT_FOLDER_CLOSED;
    default:
      return OUTPUT_NOT_WRITABLE;
  }
}

// A file that cannot be read whole keeps why in error: no permission, an
// I/O error, no memory for it, another program holding it.
output_status read_whole(output_file *output) {
  switch (load_file_identified(output->target, output->bytes, &output->identity)) {
    case FILE_LOADED:
      return OUTPUT_TAKEN;
    case FILE_NOT_OPENED:
      if (errno != ENOENT) break;
      output->identity = file_identity{};  // a new output: the save creates it
      return OUTPUT_TAKEN;
    case FILE_NOT_REGULAR:
      return OUTPUT_NOT_REGULAR;
    case FILE_NOT_READ:
    case FILE_NO_MEMORY:
      break;
  }
  output->error = errno;
  return OUTPUT_UNREADABLE;
}

// The save makes a new file beside the output and renames it over: whether
// it could is found out now, before any question, by making one and
// removing it again (a lock file already there says nothing of it), and by
// what the platform can tell of the rename. A folder that lets a file be
// made but not removed (append-only where the build cannot see the mark,
// or an access list that grants the one and not the other) keeps the
// probe, and would as surely keep the save's new file from being renamed.
output_status may_replace(const output_file *output) {
  const output_status kept = disk_what_keeps_replacing(output->target, output->identity);
  if (kept != OUTPUT_TAKEN) return kept;
  file_replacement probe;
  if (file_replace_begin_at(output->target, nullptr, &probe) != 0) return OUTPUT_NOT_WRITABLE;
  char made[REPLACE_PATH_SIZE];
  std::memcpy(made, probe.temporary, sizeof made);
  file_replace_abandon(&probe);
  file_identity left;
  if (identity_of_name(made, &left) == 0 && left.exists) return OUTPUT_UNREMOVABLE;
  return OUTPUT_TAKEN;
}

output_status judge_content(output_file *output) {
  output->verdict = judge_database(output->bytes.data(), output->bytes.size());
  return verdict_on_output(output->verdict);
}

// Resolved and looked at.
output_status resolve_output(const char *name, output_file *output) {
  output->target[0] = '\0';
  output->identity = file_identity{};
  output->bytes.clear();
  output->lock = output_lock{LOCK_NO_HANDLE, LOCK_NO_HANDLE, {}};
  output->error = 0;
  output->verdict = database_verdict{};

  char error[REPLACE_ERROR_SIZE];
  switch (resolve_target(name, output->target, error)) {
    case 0:
      break;
    case REPLACE_FOREIGN_LINK:
      return OUTPUT_FOREIGN_LINK;
    case REPLACE_LINK_REFUSED:
      return OUTPUT_LINK;
    case REPLACE_DEVICE_NAME:
      return OUTPUT_DEVICE_NAME;
    default:
      return OUTPUT_UNREADABLE;
  }
  // Not even the lock file is made beside what is no regular file, nor
  // where it could not be removed again.
  const output_status kind = disk_output_kind(output->target);
  if (kind != OUTPUT_TAKEN) return kind;
  return disk_what_keeps_making_beside(output->target);
}

// Resolved, looked at and locked; the leftovers of killed runs removed.
output_status lock_output(const char *name, output_file *output) {
  const output_status kind = resolve_output(name, output);
  if (kind != OUTPUT_TAKEN) return kind;
  const output_status locked = take_lock(output);
  if (locked != OUTPUT_TAKEN) return locked;
  // The lock is held, so no new file of this output can belong to a run
  // still going: what is there was left by a run killed outright.
  remove_leftover_new_files(output->target);
  return OUTPUT_TAKEN;
}

}  // namespace

output_status claim_output(const char *name, output_file *output) {
  output_status status = lock_output(name, output);
  if (status != OUTPUT_TAKEN) return status;
  if (identity_of_name(output->target, &output->identity) != 0) return OUTPUT_UNREADABLE;
  return may_replace(output);
}

output_status take_output(const char *name, output_file *output) {
  output_status status = lock_output(name, output);
  if (status == OUTPUT_TAKEN) status = read_whole(output);
  if (status == OUTPUT_TAKEN) status = may_replace(output);
  return status;
}

output_status verdict_on_output(const database_verdict &verdict) {
  switch (verdict.status) {
    case DATABASE_SOUND:
      return OUTPUT_TAKEN;
    case DATABASE_MALFORMED:
      return OUTPUT_NOT_DATABASE;
    case DATABASE_DAMAGED:
      break;
  }
  return OUTPUT_DAMAGED;
}

output_status look_at_output(const char *name, output_file *output) {
  output_status status = resolve_output(name, output);
  if (status == OUTPUT_TAKEN) status = read_whole(output);
  if (status == OUTPUT_TAKEN) status = disk_what_keeps_replacing(output->target, output->identity);
  if (status != OUTPUT_TAKEN) return status;
  return judge_content(output);
}

void release_output(output_file *output) {
  disk_unlock(&output->lock);
}
