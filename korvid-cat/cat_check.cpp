#include <cerrno>
#include <cstring>

#include "const_reader.h"
#include "db_format.h"
#include "file_load.h"
#include "korvid.h"
#include "korvid_cat.h"
#include "stored_line.h"

namespace {

constexpr int PROBLEMS_SHOWN = 20;

struct check_report {
  const char *path;
  FILE *out;
  int problems;
};

void problem(check_report &report, size_t offset, const char *what) {
  if (++report.problems <= PROBLEMS_SHOWN) {
    std::fprintf(report.out, "%s: byte %zu: %s\n", report.path, offset, what);
  }
}

void report_damaged_groups(check_report &report, const unsigned char *data, size_t size,
                           size_t line_start) {
  size_t at = 0;
  while ((at += first_damaged_group(data + at, size - at)) < size) {
    char what[64];
    std::snprintf(what, sizeof what, "a group begins with 0x%02X, above 4", data[at]);
    problem(report, line_start + at, what);
    at += GROUP_SIZE;
  }
}

// Walks the file stored line by stored line, as the reader does, and
// returns the number of stored lines.
size_t check_lines(const file_bytes &bytes, check_report &report) {
  size_t lines = 0;
  size_t offset = 0;
  stored_line line;
  while (read_stored_line(bytes.data(), bytes.size(), &offset, &line) == STORED_LINE_FOUND) {
    report_damaged_groups(report, line.data, line.size,
                          static_cast<size_t>(line.data - bytes.data()));
    ++lines;
  }
  if (offset < bytes.size()) {
    problem(report, offset, "the bytes from here on end without a terminator");
  }
  return lines;
}

bool first_line_is_constants(const file_bytes &bytes) {
  char constants[CONST_LINE_SIZE];
  return read_constants_bytes(bytes.data(), bytes.size(), constants) == 0;
}

}  // namespace

int cat_check_file(const char *path, FILE *out, FILE *err) {
  file_bytes bytes;
  if (load_file(path, bytes) != FILE_LOADED) {
    std::fprintf(err, "korvid-cat: %s: cannot read: %s\n", path, std::strerror(errno));
    return CAT_FILE_FAILED;
  }
  check_report report{path, out, 0};
  if (bytes.empty()) {
    problem(report, 0, "the file is empty: no constants line");
  } else {
    const size_t lines = check_lines(bytes, report);
    if (lines > 0 && !first_line_is_constants(bytes)) {
      problem(report, 0, "the first stored line is not a constants line");
    }
    if (report.problems == 0) {
      std::fprintf(out, "%s: sound, %zu stored lines\n", path, lines);
      return CAT_DONE;
    }
  }
  if (report.problems > PROBLEMS_SHOWN) {
    std::fprintf(out, "%s: %d more problems not shown\n", path, report.problems - PROBLEMS_SHOWN);
  }
  std::fprintf(out, "%s: not sound\n", path);
  return CAT_FILE_FAILED;
}
