#include <cerrno>
#include <cstring>
#include <vector>

#include "db_format.h"
#include "file_load.h"
#include "korvid_cat.h"
#include "line_codec.h"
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

bool is_terminator(const unsigned char *bytes, size_t size, size_t at) {
  return at + TERMINATOR_SIZE <= size && std::memcmp(bytes + at, TERMINATOR, TERMINATOR_SIZE) == 0;
}

// Walks the file group by group and returns the number of stored lines.
size_t check_lines(const std::vector<unsigned char> &bytes, check_report &report) {
  size_t lines = 0;
  size_t offset = 0;
  while (offset < bytes.size()) {
    const size_t start = offset;
    // A stored line holds at least one group before its terminator, so the
    // terminator is looked for only on later group boundaries.
    for (;;) {
      if (offset > start && is_terminator(bytes.data(), bytes.size(), offset)) break;
      if (bytes.size() - offset < static_cast<size_t>(GROUP_SIZE)) {
        problem(report, start, "the bytes from here on end without a terminator");
        return lines;
      }
      if (bytes[offset] > MAX_GROUP_LEAD) {
        char what[64];
        std::snprintf(what, sizeof what, "a group begins with 0x%02X, above 4", bytes[offset]);
        problem(report, offset, what);
      }
      offset += GROUP_SIZE;
    }
    offset += TERMINATOR_SIZE;
    ++lines;
  }
  return lines;
}

bool first_line_is_constants(const std::vector<unsigned char> &bytes) {
  size_t offset = 0;
  stored_line line;
  if (read_stored_line(bytes.data(), bytes.size(), &offset, &line) != STORED_LINE_FOUND) {
    return false;
  }
  std::vector<char> text(line.size + 1);
  size_t length = 0;
  line_to_ascii(line.data, line.size, text.data(), text.size(), &length);
  return std::strncmp(text.data(), CONST_KEYWORD, CONST_KEYWORD_LENGTH) == 0 &&
         std::strchr(text.data(), ',') != nullptr;
}

}  // namespace

int cat_check_file(const char *path, FILE *out, FILE *err) {
  std::vector<unsigned char> bytes;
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
