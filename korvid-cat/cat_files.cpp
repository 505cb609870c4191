// The files korvid-cat reads and writes: a name, or "-" for standard input
// and standard output.
#include "cat_files.h"

#include <cerrno>
#include <cstring>

#include "cmn_standard_streams.h"
#include "console.h"
#include "db_writer.h"
#include "file_replace.h"
#include "interrupt_notice.h"
#include "output_words.h"

static_assert(INTERRUPTED_AFTER_SAVE_STATUS == CAT_DONE,
              "an interrupt after the save ends as a saved run");

shown_text cat_name(const char *path) {
  return shown(std::strcmp(path, STANDARD_STREAM) == 0 ? "standard input" : path);
}

// A pipe named on the command line (a FIFO, a shell's process
// substitution) is read as standard input is.
bool cat_load(const char *path, file_bytes &bytes, FILE *err) {
  const bool standard = std::strcmp(path, STANDARD_STREAM) == 0;
  if ((standard ? load_standard_input(bytes) : load_file_or_pipe(path, bytes)) == FILE_LOADED) {
    return true;
  }
  if (err != nullptr) {
    cmn_print(err, "korvid-cat: %s: cannot read: %s\n", cat_name(path).text, std::strerror(errno));
  }
  return false;
}

namespace {

int save_failed(const char *output, const char *why, FILE *err) {
  cmn_print(err, "korvid-cat: %s: cannot save: %s\n", cat_name_out(output).text, shown(why).text);
  return CAT_FILE_FAILED;
}

int to_standard_output(const cmn_bytes &content, FILE *err) {
  char error[REPLACE_ERROR_SIZE];
  if (write_standard_output(content.data(), content.size(), error) == 0) return CAT_DONE;
  save_failed(STANDARD_STREAM, error, err);
  return CAT_OUTPUT_FAILED;
}

// After the rename: what of the old file's permissions could not be kept.
int saved(const cat_output &out, FILE *err) {
  if (out.replacement.warning[0] != '\0') {
    cmn_print(err, "korvid-cat: %s: %s\n", shown(out.path).text,
              shown(out.replacement.warning).text);
  }
  return CAT_DONE;
}

// The replacement failed: a file changed meanwhile by another program is
// said as korvid says it.
int replace_failed(const cat_output &out, int status, const char *why, FILE *err) {
  if (status == REPLACE_TARGET_CHANGED) {
    cmn_print(err,
              "korvid-cat: output file %s was changed by another program meanwhile; it was "
              "not replaced\n",
              shown(out.path).text);
    return CAT_FILE_FAILED;
  }
  return save_failed(out.path, why, err);
}

bool begin_replacement(cat_output *out, FILE *err) {
  if (file_replace_begin_at(out->file.target, &out->file.identity, &out->replacement) == 0) {
    return true;
  }
  save_failed(out->path, out->replacement.error, err);
  return false;
}

}  // namespace

shown_text cat_name_out(const char *path) {
  return shown(std::strcmp(path, STANDARD_STREAM) == 0 ? "standard output" : path);
}

bool cat_claim_output(cat_output *out, const char *path, FILE *err) {
  out->path = path;
  out->standard = std::strcmp(path, STANDARD_STREAM) == 0;
  out->file.lock.file = LOCK_NO_HANDLE;
  out->replacement.handle = REPLACE_NO_HANDLE;
  out->replacement.temporary[0] = '\0';
  if (out->standard) return true;
  const output_status status = claim_output(path, &out->file);
  if (status != OUTPUT_TAKEN) {
    char why[sizeof(shown_text) + 128];
    output_refusal_text(status, out->file, why, sizeof why);
    cmn_print(err, "korvid-cat: output file %s %s; nothing was written\n", shown(path).text, why);
    release_output(&out->file);
    return false;
  }
  // From here an interrupt says what it left: the output as it was, or
  // once the save has replaced it, the new file.
  say_output_kept_on_interrupt("korvid-cat", path, "its new content");
  return true;
}

void cat_release_output(cat_output *out) {
  if (out->standard) return;
  file_replace_abandon(&out->replacement);
  say_nothing_on_interrupt();
  release_output(&out->file);
}

int cat_save(cat_output *out, const cmn_bytes &content, FILE *err) {
  if (out->standard) return to_standard_output(content, err);
  if (!begin_replacement(out, err)) return CAT_FILE_FAILED;
  if (file_replace_write(&out->replacement, content.data(), content.size()) != 0) {
    return save_failed(out->path, out->replacement.error, err);
  }
  const int committed = file_replace_commit(&out->replacement);
  if (committed != 0) return replace_failed(*out, committed, out->replacement.error, err);
  return saved(*out, err);
}

bool cat_begin_database(cat_output *out, const char *const_line, FILE *err) {
  bool begun = false;
  if (out->standard) {
    begun = begin_database_bytes(&out->writer, &out->bytes, const_line);
  } else if (begin_replacement(out, err)) {
    // Written as it is encoded, in large writes: a database of millions of
    // entries is never held whole in memory a second time.
    begun = begin_database(&out->writer, &out->replacement, const_line);
  } else {
    return false;
  }
  if (!begun) save_failed(out->path, out->writer.error, err);
  return begun;
}

bool cat_write_entry(cat_output *out, const char *key, const char *value, FILE *err) {
  if (write_database_entry(&out->writer, key, value)) return true;
  save_failed(out->path, out->writer.error, err);
  return false;
}

int cat_finish_database(cat_output *out, FILE *err) {
  const write_status status = finish_database(&out->writer);
  if (status == WRITE_TARGET_CHANGED) {
    return replace_failed(*out, REPLACE_TARGET_CHANGED, out->writer.error, err);
  }
  if (status != WRITE_DONE) return save_failed(out->path, out->writer.error, err);
  if (out->standard) return to_standard_output(out->bytes, err);
  return saved(*out, err);
}
