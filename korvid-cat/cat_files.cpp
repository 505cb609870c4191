// The files korvid-cat reads: a name, or "-" for standard input.
#include <cerrno>
#include <cstring>

#include "korvid_cat.h"

const char *cat_name(const char *path) {
  return std::strcmp(path, STANDARD_STREAM) == 0 ? "standard input" : path;
}

bool cat_load(const char *path, file_bytes &bytes, FILE *err) {
  const bool standard = std::strcmp(path, STANDARD_STREAM) == 0;
  if ((standard ? load_standard_input(bytes) : load_file(path, bytes)) == FILE_LOADED) return true;
  std::fprintf(err, "korvid-cat: %s: cannot read: %s\n", cat_name(path), std::strerror(errno));
  return false;
}
