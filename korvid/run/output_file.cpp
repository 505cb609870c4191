// Taking the output file of a run: resolve, lock, tidy, read, judge.
#include "output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "db_check.h"
#include "file_names.h"

namespace {

constexpr char LOCK_SUFFIX[] = ".kvlock";

output_status take_lock(output_file *output) {
  char *lock_name = output->lock.name;
  if (!name_beside(output->target, LOCK_SUFFIX, lock_name)) return OUTPUT_NOT_WRITABLE;
  const lock_result taken = lock_take(lock_name, &output->lock);
  output->lock_error = errno;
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
    case LOCK_FAILED:
      break;
  }
  // No file can be made beside the output, so no merged file could be
  // saved there either.
  return OUTPUT_NOT_WRITABLE;
}

output_status read_whole(output_file *output) {
  switch (load_file_identified(output->target, output->bytes, &output->identity)) {
    case FILE_LOADED:
      return OUTPUT_TAKEN;
    case FILE_NOT_OPENED:
      if (errno != ENOENT) return OUTPUT_UNREADABLE;
      output->identity = file_identity{};  // a new output: the merge creates it
      return OUTPUT_TAKEN;
    case FILE_NOT_REGULAR:
      return OUTPUT_NOT_REGULAR;
    case FILE_NOT_READ:
    case FILE_NO_MEMORY:
      break;
  }
  return OUTPUT_UNREADABLE;
}

// The save makes a new file beside the output and renames it over: whether
// it could is found out now, before any question, by making one and
// removing it again. (A lock file already there says nothing of it.)
output_status may_make_files_beside(const output_file *output) {
  file_replacement probe;
  if (file_replace_begin_at(output->target, nullptr, &probe) != 0) return OUTPUT_NOT_WRITABLE;
  file_replace_abandon(&probe);
  if (output->identity.exists && !may_write(output->target)) return OUTPUT_NOT_WRITABLE;
  return OUTPUT_TAKEN;
}

output_status judge_content(output_file *output) {
  output->verdict = judge_database(output->bytes.data(), output->bytes.size());
  switch (output->verdict.status) {
    case DATABASE_SOUND:
      return OUTPUT_TAKEN;
    case DATABASE_MALFORMED:
      return OUTPUT_NOT_DATABASE;
    case DATABASE_DAMAGED:
      break;
  }
  return OUTPUT_DAMAGED;
}

}  // namespace

output_status take_output(const char *name, output_file *output) {
  output->target[0] = '\0';
  output->identity = file_identity{};
  output->bytes.clear();
  output->lock = output_lock{LOCK_NO_HANDLE, LOCK_NO_HANDLE, {}};
  output->lock_error = 0;
  output->verdict = database_verdict{};

  char error[REPLACE_ERROR_SIZE];
  const int resolved = resolve_target(name, output->target, error);
  if (resolved == REPLACE_FOREIGN_LINK) return OUTPUT_FOREIGN_LINK;
  if (resolved != 0) return OUTPUT_UNREADABLE;
  output_status status = take_lock(output);
  if (status != OUTPUT_TAKEN) return status;
  // The lock is held, so no new file of this output can belong to a run
  // still going: what is there was left by a run killed outright.
  remove_leftover_new_files(output->target);
  status = read_whole(output);
  if (status == OUTPUT_TAKEN) status = may_make_files_beside(output);
  if (status != OUTPUT_TAKEN) return status;
  return judge_content(output);
}

void release_output(output_file *output) {
  lock_release(&output->lock);
}
