// The files korvid-cat reads and writes: a name, or "-" for standard input
// and standard output.
#include <cerrno>
#include <cstring>

#include "db_writer.h"
#include "file_replace.h"
#include "korvid_cat.h"

const char *cat_name(const char *path) {
  return std::strcmp(path, STANDARD_STREAM) == 0 ? "standard input" : path;
}

bool cat_load(const char *path, file_bytes &bytes, FILE *err) {
  const bool standard = std::strcmp(path, STANDARD_STREAM) == 0;
  if ((standard ? load_standard_input(bytes) : load_file(path, bytes)) == FILE_LOADED) return true;
  if (err != nullptr) std::fprintf(err, "korvid-cat: %s: cannot read: %s\n", cat_name(path), std::strerror(errno));
  return false;
}

namespace {

int save_failed(const char *output, const char *why, FILE *err) {
  std::fprintf(err, "korvid-cat: %s: cannot save: %s\n", cat_name_out(output), why);
  return CAT_FILE_FAILED;
}

int saved(const char *output, const file_replacement &replacement, FILE *err) {
  if (replacement.warning[0] != '\0') {
    std::fprintf(err, "korvid-cat: %s: %s\n", output, replacement.warning);
  }
  return CAT_DONE;
}

int save_to_standard_output(const std::vector<unsigned char> &content, FILE *err) {
  char error[REPLACE_ERROR_SIZE];
  if (write_standard_output(content.data(), content.size(), error) == 0) return CAT_DONE;
  return save_failed(STANDARD_STREAM, error, err);
}

}  // namespace

const char *cat_name_out(const char *path) {
  return std::strcmp(path, STANDARD_STREAM) == 0 ? "standard output" : path;
}

int cat_save(const char *output, const std::vector<unsigned char> &content, FILE *err) {
  if (std::strcmp(output, STANDARD_STREAM) == 0) return save_to_standard_output(content, err);
  file_replacement replacement;
  if (file_replace_begin(output, &replacement) != 0 ||
      file_replace_write(&replacement, content.data(), content.size()) != 0 ||
      file_replace_commit(&replacement) != 0) {
    return save_failed(output, replacement.error, err);
  }
  return saved(output, replacement, err);
}

bool cat_begin_database(cat_output *out, const char *path, const char *const_line, FILE *err) {
  out->path = path;
  out->standard = std::strcmp(path, STANDARD_STREAM) == 0;
  bool begun = false;
  if (out->standard) {
    begun = begin_database_bytes(&out->writer, &out->bytes, const_line);
  } else if (file_replace_begin(path, &out->replacement) == 0) {
    // Written as it is encoded, in large writes: a database of millions of
    // entries is never held whole in memory a second time.
    begun = begin_database(&out->writer, &out->replacement, const_line);
  } else {
    std::memcpy(out->writer.error, out->replacement.error, sizeof out->writer.error);
  }
  if (!begun) save_failed(path, out->writer.error, err);
  return begun;
}

bool cat_write_entry(cat_output *out, const char *key, const char *value, FILE *err) {
  if (write_database_entry(&out->writer, key, value)) return true;
  save_failed(out->path, out->writer.error, err);
  return false;
}

int cat_finish_database(cat_output *out, FILE *err) {
  if (finish_database(&out->writer) != WRITE_DONE) {
    return save_failed(out->path, out->writer.error, err);
  }
  if (out->standard) return save_to_standard_output(out->bytes, err);
  return saved(out->path, out->replacement, err);
}
