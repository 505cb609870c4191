// Windows build: errorprint appends a record to "kv_err.log" in the working
// directory, "\nDATE:<date>\nERROR:  <message>\n" in text mode.
#include <cstdio>

#include "list_test_support.h"

namespace {
constexpr char ERROR_FILE[] = "kv_err.log";
constexpr char ERROR_TAG[] = "\nERROR:  ";
constexpr char DATE_TAG[] = "\nDATE:";
}  // namespace

void begin_error_capture() {
  std::remove(ERROR_FILE);
}

std::string end_error_capture() {
  std::FILE *file = std::fopen(ERROR_FILE, "r");
  if (file == nullptr) return "";
  std::string content;
  char buffer[512];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, got);
  std::fclose(file);
  std::remove(ERROR_FILE);
  // Each record is "\nDATE:<date>\nERROR:  <message>\n"; the messages are
  // joined, as they would follow each other on standard error.
  std::string messages;
  size_t position = 0;
  while ((position = content.find(ERROR_TAG, position)) != std::string::npos) {
    const size_t start = position + std::strlen(ERROR_TAG);
    size_t end = content.find(DATE_TAG, start);
    if (end == std::string::npos) end = content.size();
    if (end == start || content[end - 1] != '\n') return "<unterminated record: " + content + ">";
    messages += content.substr(start, end - 1 - start);
    position = end;
  }
  return messages;
}

// The message, wrapped with the module's name and the line that marks each place.
const report_text LIST_REPORTS[REPORT_PLACES] = {
    {REPORT_INSERT, "KV Internal Error: ERROR: Out of memory.\n\n File: list\n  Line: 63"},
    {REPORT_APPEND, "KV Internal Error: ERROR: Out of memory.\n\n File: list\n  Line: 244"},
    {REPORT_UPDATE, "KV Internal Error: ERROR: Out of memory.\n\n File: list\n  Line: 500"},
    {REPORT_ORDERBY_TYPE,
     "KV Internal Error: Out of memory to reorder list\n File: list\n  Line: 745"},
};
