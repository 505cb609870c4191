#include <cerrno>
#include <cstring>
#include <vector>

#include "db_format.h"
#include "file_load.h"
#include "korvid_cat.h"
#include "line_codec.h"
#include "stored_line.h"

int cat_print_file(const char *path, FILE *out, FILE *err) {
  file_bytes bytes;
  if (load_file(path, bytes) != FILE_LOADED) {
    std::fprintf(err, "korvid-cat: %s: cannot read: %s\n", path, std::strerror(errno));
    return CAT_FILE_FAILED;
  }
  std::vector<char> text;
  size_t offset = 0;
  stored_line line;
  while (read_stored_line(bytes.data(), bytes.size(), &offset, &line) == STORED_LINE_FOUND) {
    text.resize(line.size + 1);
    size_t length = 0;
    line_to_ascii(line.data, line.size, text.data(), text.size(), &length);
    // The reader reads a decoded line as a string: an all-space group ends it.
    std::fprintf(out, "%s\n", text.data());
  }
  return CAT_DONE;
}
