// Diagnostics of the POSIX build: errors and debug text go to standard error,
// and there is no error file.
#include <cstdarg>
#include <cstdio>

#include "cmnUtility.h"
#include "cmn_test_seams.h"

namespace {
// Private switch: non-zero puts the program's nickname in brackets in front
// of every debug message.
int prepend_exe_name = 0;
}  // namespace

void cmn_set_prepend_exe_name(int value) {
  prepend_exe_name = value;
}

int errorprint(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  vfprintf(stderr, format, arguments);
  va_end(arguments);
  return 0;
}

int errorPrintToFile(const char *message) {
  (void)message;
  return 0;
}

void debugprint(const char *format, ...) {
  if (debug == 0) return;
  if (prepend_exe_name != 0) {
    fprintf(stderr, "[%s]", dbg_app_nickname != nullptr ? dbg_app_nickname : "");
  }
  va_list arguments;
  va_start(arguments, format);
  vfprintf(stderr, format, arguments);
  va_end(arguments);
}
