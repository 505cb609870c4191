// Diagnostics of the POSIX build: errors and debug text go to standard error,
// and there is no error file.
#include <cstdarg>
#include <cstdio>

#include "cmnUtility.h"
#include "cmn_common.h"

namespace {

// Standard output may be fully buffered; what it holds was said first, so it
// goes out before the message when both streams reach one terminal.
void flush_output_first() {
  fflush(stdout);
}

}  // namespace

int errorprint(const char *format, ...) {
  flush_output_first();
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
  flush_output_first();
  if (cmn_prepends_exe_name()) {
    fprintf(stderr, "[%s]", dbg_app_nickname != nullptr ? dbg_app_nickname : "");
  }
  va_list arguments;
  va_start(arguments, format);
  vfprintf(stderr, format, arguments);
  va_end(arguments);
}
