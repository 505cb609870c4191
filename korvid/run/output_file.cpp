// Taking the output file of a save: resolve, look, lock, tidy, probe; and
// for korvid's merge, read.
#include "output_file.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cmn_standard_streams.h"
#include "console.h"
#include "db_check.h"
#include "file_names.h"
#include "interrupt_cleanup.h"
#include "output_lock_platform.h"

namespace {

constexpr char LOCK_SUFFIX[] = ".kvlock";

output_status take_lock(output_file *output) {
  char *lock_name = output->lock.name;
  if (!name_beside(output->target, LOCK_SUFFIX, lock_name)) return OUTPUT_NOT_WRITABLE;
  const lock_result taken = lock_take(lock_name, &output->lock);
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

output_status read_whole(output_file *output) {
  switch (load_file_identified(output->target, output->bytes, &output->identity)) {
    case FILE_LOADED:
      return OUTPUT_TAKEN;
    case FILE_NOT_OPENED:
      if (errno != ENOENT) return OUTPUT_UNREADABLE;
      output->identity = file_identity{};  // a new output: the save creates it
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
// removing it again (a lock file already there says nothing of it), and by
// what the platform can tell of the rename. A folder that lets a file be
// made but not removed (append-only where the build cannot see the mark,
// or an access list that grants the one and not the other) keeps the
// probe, and would as surely keep the save's new file from being renamed.
output_status may_replace(const output_file *output) {
  const output_status kept = what_keeps_replacing(output->target, output->identity);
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
  const output_status kind = output_kind(output->target);
  if (kind != OUTPUT_TAKEN) return kind;
  return what_keeps_making_beside(output->target);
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
  if (status == OUTPUT_TAKEN) status = what_keeps_replacing(output->target, output->identity);
  if (status != OUTPUT_TAKEN) return status;
  return judge_content(output);
}

void release_output(output_file *output) {
  lock_release(&output->lock);
}

namespace {

// What a refusal's text names besides the fixed words.
enum refusal_detail : int {
  NAMES_NOTHING,
  NAMES_LOCK,              // the lock file's name
  NAMES_LOCK_AND_ERROR,    // the lock file's name, then the system's reason
  NAMES_ERROR,             // the system's reason
  NAMES_FOLDER_AND_ERROR,  // the output's folder, then the system's reason
};

struct refusal_text {
  output_status status;
  refusal_detail detail;
  const char *format;
};

constexpr refusal_text REFUSALS[] = {
    {OUTPUT_TAKEN, NAMES_NOTHING, "is taken"},
    {OUTPUT_BUSY, NAMES_NOTHING, "is being merged by another run"},
    {OUTPUT_NOT_REGULAR, NAMES_NOTHING, "is not a regular file"},
    {OUTPUT_UNREADABLE, NAMES_NOTHING, "cannot be read"},
    {OUTPUT_NOT_WRITABLE, NAMES_NOTHING, "is not writable"},
    {OUTPUT_NOT_DATABASE, NAMES_NOTHING, "is not a database file"},
    {OUTPUT_DAMAGED, NAMES_NOTHING, "has damaged lines"},
    {OUTPUT_LOCK_NOT_REGULAR, NAMES_LOCK, "cannot be locked: %s is a link or not a regular file"},
    {OUTPUT_LOCK_DENIED, NAMES_LOCK_AND_ERROR, "cannot be locked: %s cannot be opened (%s)"},
    {OUTPUT_NO_LOCKS, NAMES_NOTHING, "cannot be locked: its file system offers no locks"},
    {OUTPUT_LOCK_FAILED, NAMES_ERROR, "cannot be locked: %s"},
    {OUTPUT_FOREIGN_LINK, NAMES_NOTHING,
     "is a link that another user made in a shared sticky directory"},
    {OUTPUT_OTHERS_FILE, NAMES_NOTHING,
     "is another user's file in a shared sticky directory, which only they may replace"},
    {OUTPUT_IMMUTABLE, NAMES_NOTHING, "is immutable or append-only, or in such a directory"},
    {OUTPUT_IN_USE, NAMES_NOTHING,
     "is held open by another program that keeps it from being replaced"},
    {OUTPUT_LINK, NAMES_NOTHING,
     "is a link, which this build does not follow; name the file itself"},
    {OUTPUT_DEVICE_NAME, NAMES_NOTHING, "is a Windows device name, not a file"},
    {OUTPUT_NO_FOLDER, NAMES_NOTHING, "cannot be made: no such folder"},
    {OUTPUT_MOUNT_POINT, NAMES_NOTHING, "is a mount point, which a rename cannot replace"},
    {OUTPUT_UNREMOVABLE, NAMES_NOTHING,
     "is in a folder where files can be made but not removed, so it cannot be replaced (the "
     "file made beside it to find this out is left there)"},
    {OUTPUT_DIRECTORY, NAMES_NOTHING, "is a directory"},
    {OUTPUT_FOLDER_CLOSED, NAMES_FOLDER_AND_ERROR,
     "cannot be saved: %s does not let a new file be made (%s)"},
};

// "the folder NAME", or "the current folder", of the output's target: its
// folder part without the separator that ends it.
void folder_words(const char *target, char *words, size_t size) {
  char folder[REPLACE_PATH_SIZE];
  directory_of(target, folder);
  size_t length = std::strlen(folder);
  while (length > 1 && (folder[length - 1] == '/' || folder[length - 1] == '\\')) --length;
  folder[length] = '\0';
  if (std::strcmp(folder, ".") == 0) {
    std::snprintf(words, size, "the current folder");
  } else {
    std::snprintf(words, size, "the folder %s", shown(folder).text);
  }
}

}  // namespace

void output_refusal_text(output_status status, const output_file &output, char *why, size_t size) {
  why[0] = '\0';
  for (const refusal_text &refusal : REFUSALS) {
    if (refusal.status != status) continue;
    const shown_text lock = shown(output.lock.name);
    const char *error = std::strerror(output.error);
    switch (refusal.detail) {
      case NAMES_NOTHING:
        std::snprintf(why, size, "%s", refusal.format);
        return;
      case NAMES_LOCK:
        std::snprintf(why, size, refusal.format, lock.text);
        return;
      case NAMES_LOCK_AND_ERROR:
        std::snprintf(why, size, refusal.format, lock.text, error);
        return;
      case NAMES_ERROR:
        std::snprintf(why, size, refusal.format, error);
        return;
      case NAMES_FOLDER_AND_ERROR: {
        char folder[sizeof(shown_text) + 32];
        folder_words(output.target, folder, sizeof folder);
        std::snprintf(why, size, refusal.format, folder, error);
        return;
      }
    }
  }
}

std::string command_word(const char *name) {
  bool plain = name[0] != '\0';
  for (const char *c = name; *c != '\0' && plain; ++c) {
    plain =
        std::isalnum(static_cast<unsigned char>(*c)) != 0 || std::strchr("._/-+", *c) != nullptr;
  }
  std::string word(name);
  if (!plain) {
    word.insert(word.begin(), '"');
    word.push_back('"');
  }
  return word;
}

void report_output_refusal(output_status status, const output_file &output, const char *name,
                           const console &io) {
  char why[sizeof(shown_text) + 128];
  output_refusal_text(status, output, why, sizeof why);
  console_print(io, "\n\nERROR: output file %s %s; nothing was merged.\n", shown(name).text, why);
  if (status == OUTPUT_DAMAGED) {
    console_note(io, "korvid: %s: byte %zu: %s; run korvid-cat --check %s to see the damage\n",
                 shown(name).text, output.verdict.offset, output.verdict.reason,
                 shown(command_word(name).c_str()).text);
  }
}