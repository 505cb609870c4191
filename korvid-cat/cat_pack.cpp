#include <cstring>
#include <string>
#include <vector>

#include "db_format.h"
#include "file_replace.h"
#include "korvid_cat.h"
#include "stored_line.h"

namespace {

constexpr char LOWEST_KEPT = ' ';
constexpr char HIGHEST_KEPT = 'z';

// Reads one line of any length without its line feed (and without a
// carriage return before it, so that CRLF text packs as it reads). false at
// the end of input with nothing read.
bool read_text_line(FILE *in, std::string &line) {
  line.clear();
  char chunk[4096];
  bool read_any = false;
  while (std::fgets(chunk, sizeof chunk, in) != nullptr) {
    read_any = true;
    line += chunk;
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
  }
  return read_any;
}

// Why line would not come back from the file as written, or nullptr. The
// reason names a column (1-based) where one applies.
const char *lossy_reason(const std::string &line, size_t &column) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] < LOWEST_KEPT || line[i] > HIGHEST_KEPT) {
      column = i + 1;
      return "a character outside space to z is stored changed";
    }
  }
  // A group of four spaces packs to zero, which reads back as the end of the
  // line: inside the text it cuts the rest off, at the end it drops spaces.
  for (size_t i = 0; i < line.size(); i += GROUP_SIZE) {
    bool all_spaces = true;
    for (size_t k = i; k < i + GROUP_SIZE && k < line.size(); ++k) all_spaces &= line[k] == ' ';
    if (all_spaces) {
      column = i + 1;
      return i + GROUP_SIZE <= line.size() ? "four spaces on a group boundary end the line there"
                                           : "spaces at the end of the line are lost";
    }
  }
  column = 0;
  const size_t comma = line.find(',');
  const size_t key_length = comma == std::string::npos ? line.size() : comma;
  if (key_length > TEXT_MAX) return "the key is longer than 255 characters";
  const size_t padding = (GROUP_SIZE - line.size() % GROUP_SIZE) % GROUP_SIZE;
  if (comma != std::string::npos && line.size() - comma - 1 + padding > TEXT_MAX) {
    return "the value, with the padding the file adds, is longer than 255 characters";
  }
  return nullptr;
}

int save(const char *output, const std::vector<unsigned char> &content, FILE *err) {
  file_replacement replacement;
  if (file_replace_begin(output, &replacement) != 0 ||
      file_replace_write(&replacement, content.data(), content.size()) != 0 ||
      file_replace_commit(&replacement) != 0) {
    std::fprintf(err, "korvid-cat: %s: cannot save: %s\n", output, replacement.error);
    return CAT_FILE_FAILED;
  }
  return CAT_DONE;
}

}  // namespace

int cat_pack(FILE *in, const char *source, const char *output, bool lossy, FILE *err) {
  std::vector<unsigned char> content;
  std::string line;
  int refused = 0;
  for (long number = 1; read_text_line(in, line); ++number) {
    size_t column = 0;
    const char *reason = lossy ? nullptr : lossy_reason(line, column);
    if (reason != nullptr) {
      ++refused;
      if (column > 0) {
        std::fprintf(err, "korvid-cat: %s:%ld:%zu: %s\n", source, number, column, reason);
      } else {
        std::fprintf(err, "korvid-cat: %s:%ld: %s\n", source, number, reason);
      }
    } else if (refused == 0 && !store_line((line + '\n').c_str(), content)) {
      std::fprintf(err, "korvid-cat: %s:%ld: cannot encode the line\n", source, number);
      return CAT_FILE_FAILED;
    }
  }
  if (std::ferror(in)) {
    std::fprintf(err, "korvid-cat: %s: read error\n", source);
    return CAT_FILE_FAILED;
  }
  if (refused > 0) {
    std::fprintf(err,
                 "korvid-cat: %d line(s) would not read back as written; %s not written "
                 "(--lossy packs them anyway)\n",
                 refused, output);
    return CAT_FILE_FAILED;
  }
  return save(output, content, err);
}
