// Time-stamped log lines, alike in both builds.
#include <cstdio>
#include <cstring>

#include "cmnUtility.h"
#include "cmn_common.h"

namespace {
constexpr size_t STAMP_SIZE = 80;
constexpr char DEFAULT_LOG_NAME[] = "rcm.log";
}  // namespace

int cmnLog(char *logName, const char *message) {
  char stamp[STAMP_SIZE];
  cmn_format_local_time(stamp, sizeof stamp);

  const char *name = DEFAULT_LOG_NAME;
  if (logName != nullptr) {
    // The caller's buffer learns the default name, so a second call with it
    // appends to the same file.
    if (logName[0] == '\0') memcpy(logName, DEFAULT_LOG_NAME, sizeof DEFAULT_LOG_NAME);
    name = logName;
  }

  // A log line is a courtesy: when the file cannot be opened the line is
  // lost, and the caller, who has no way to act on it, still gets 0.
  FILE *log = fopen(name, "a+");
  if (log == nullptr) return 0;
  fprintf(log, "%s - %s\n", stamp, message != nullptr ? message : "");
  fclose(log);
  return 0;
}
