// Time-stamped log lines, alike in both builds.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "cmnUtility.h"

namespace {
constexpr size_t kStampSize = 80;
constexpr char kStampFormat[] = "%Y-%b-%d %H:%M:%S";
constexpr char kDefaultLogName[] = "rcm.log";
}  // namespace

int cmnLog(char *logName, const char *message) {
  char stamp[kStampSize];
  memset(stamp, 0, sizeof stamp);
  const time_t now = time(nullptr);
  const struct tm *local = localtime(&now);
  if (local != nullptr) strftime(stamp, sizeof stamp, kStampFormat, local);

  const char *name = kDefaultLogName;
  if (logName != nullptr) {
    // The caller's buffer learns the default name, so a second call with it
    // appends to the same file.
    if (logName[0] == '\0') memcpy(logName, kDefaultLogName, sizeof kDefaultLogName);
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
