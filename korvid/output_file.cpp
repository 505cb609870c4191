// Taking the output file of a run: resolve, lock, tidy, read, judge.
#include "output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "db_check.h"
#include "file_replace_platform.h"
#include "interrupt_cleanup.h"
#include "output_lock_platform.h"

namespace {

constexpr char LOCK_SUFFIX[] = ".kvlock";

// New files of earlier saves of this output that never finished, left by a
// run that was killed outright. The lock is held, so none of them can belong
// to a run still going. A name cut to REPLACE_BASE_MAX characters could be
// another output's: those are left alone.
void remove_leftover_new_files(const char *target) {
  const char *base = target + platform_directory_length(target);
  if (std::strlen(base) > static_cast<size_t>(REPLACE_BASE_MAX)) return;
  char prefix[REPLACE_PATH_SIZE];
  std::snprintf(prefix, sizeof prefix, ".%s%s", base, REPLACE_NEW_FILE_INFIX);
  remove_files_named(target, prefix);
}

output_status take_lock(output_file *output) {
  if (!name_beside(output->target, LOCK_SUFFIX, output->lock_name)) return OUTPUT_NOT_WRITABLE;
  switch (lock_take(output->lock_name, &output->lock)) {
    case LOCK_TAKEN:
      remove_on_interrupt(CLEANUP_LOCK_FILE, output->lock_name);
      return OUTPUT_TAKEN;
    case LOCK_BUSY:
      return OUTPUT_BUSY;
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
  output->lock = OUTPUT_NO_LOCK;
  output->lock_name[0] = '\0';

  char error[REPLACE_ERROR_SIZE];
  if (platform_resolve_target(name, output->target, error) != 0) return OUTPUT_UNREADABLE;
  output_status status = take_lock(output);
  if (status != OUTPUT_TAKEN) return status;
  remove_leftover_new_files(output->target);
  status = read_whole(output);
  if (status != OUTPUT_TAKEN) return status;
  if (output->identity.exists && !may_write(output->target)) return OUTPUT_NOT_WRITABLE;
  return judge_content(output);
}

void release_output(output_file *output) {
  if (output->lock == OUTPUT_NO_LOCK) return;
  keep_on_interrupt(CLEANUP_LOCK_FILE);
  lock_release(output->lock_name, output->lock);
  output->lock = OUTPUT_NO_LOCK;
}
