// Diagnostics of the Windows build: a console program has no one watching its
// standard error, so errors and debug text go to the debugger output channel,
// and every error is also appended to the error file "kv_err.log".
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "cmnUtility.h"
#include "cmn_test_seams.h"

namespace {
// A formatted message is cut to kMessageSize - 1 characters.
constexpr size_t kMessageSize = 5000;
constexpr size_t kDateSize = 256;
constexpr char kErrorFileName[] = "kv_err.log";
constexpr char kDateFormat[] = "%Y-%b-%d %H:%M:%S";

// Private switch: non-zero puts the program's nickname in brackets in front
// of every debug message.
int prepend_exe_name = 0;

void format_local_date(char *buffer, size_t size) {
  memset(buffer, 0, size);
  const time_t now = time(nullptr);
  const struct tm *local = localtime(&now);
  // Without a local time the record still gets written, with an empty date.
  if (local != nullptr) strftime(buffer, size, kDateFormat, local);
}

// Formats into message (kMessageSize bytes), cut to fit.
void format_message(char *message, const char *format, va_list arguments) {
  memset(message, 0, kMessageSize);
  vsnprintf(message, kMessageSize, format, arguments);
}
}  // namespace

void cmn_set_prepend_exe_name(int value) {
  prepend_exe_name = value;
}

int errorprint(const char *format, ...) {
  char message[kMessageSize];
  va_list arguments;
  va_start(arguments, format);
  format_message(message, format, arguments);
  va_end(arguments);
  OutputDebugStringA(message);
  return errorPrintToFile(message);
}

int errorPrintToFile(const char *message) {
  char date[kDateSize];
  format_local_date(date, sizeof date);
  FILE *error_file = fopen(kErrorFileName, "a+");
  if (error_file == nullptr) {
    debugprint("\n Error opening kv_err.log file for writing.");
    return -1;
  }
  fprintf(error_file, "\nDATE:%s", date);
  fprintf(error_file, "\nERROR:  %s\n", message != nullptr ? message : "");
  fclose(error_file);
  return 0;
}

// The debug switch is not consulted here: the debugger channel costs nothing
// when no debugger listens.
void debugprint(const char *format, ...) {
  char message[kMessageSize];
  va_list arguments;
  va_start(arguments, format);
  format_message(message, format, arguments);
  va_end(arguments);
  if (prepend_exe_name != 0) {
    OutputDebugStringA("[");
    OutputDebugStringA(dbg_app_nickname != nullptr ? dbg_app_nickname : "");
    OutputDebugStringA("]");
  }
  OutputDebugStringA(message);
}
