// Diagnostics of the Windows build: a console program has no one watching its
// standard error, so errors and debug text go to the debugger output channel,
// and every error is also appended to the error file "kv_err.log".
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cmnUtility.h"
#include "cmn_common.h"

namespace {
// A formatted message is cut to MESSAGE_SIZE - 1 characters.
constexpr size_t MESSAGE_SIZE = 5000;
constexpr size_t DATE_SIZE = 256;
constexpr char ERROR_FILE_NAME[] = "kv_err.log";

// Formats into message (MESSAGE_SIZE bytes), cut to fit.
void format_message(char *message, const char *format, va_list arguments) {
  memset(message, 0, MESSAGE_SIZE);
  vsnprintf(message, MESSAGE_SIZE, format, arguments);
}
}  // namespace

int errorprint(const char *format, ...) {
  char message[MESSAGE_SIZE];
  va_list arguments;
  va_start(arguments, format);
  format_message(message, format, arguments);
  va_end(arguments);
  OutputDebugStringA(message);
  return errorPrintToFile(message);
}

int errorPrintToFile(const char *message) {
  char date[DATE_SIZE];
  cmn_format_local_time(date, sizeof date);
  FILE *error_file = fopen(ERROR_FILE_NAME, "a+");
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
  char message[MESSAGE_SIZE];
  va_list arguments;
  va_start(arguments, format);
  format_message(message, format, arguments);
  va_end(arguments);
  if (cmn_prepends_exe_name()) {
    OutputDebugStringA("[");
    OutputDebugStringA(dbg_app_nickname != nullptr ? dbg_app_nickname : "");
    OutputDebugStringA("]");
  }
  OutputDebugStringA(message);
}
