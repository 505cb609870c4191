// Process set-up in the Windows build.
#include <windows.h>

#include "process_setup_platform.h"

terminal_output prepare_platform_process() {
  // A write to a pipe without a reader fails with an error here and ends
  // nothing, so a closed standard output needs no set-up. The C runtime
  // takes line buffering for full buffering: on a console every print is
  // flushed instead.
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) ? OUTPUT_FLUSHED_BY_US
                                                                : OUTPUT_NOT_A_TERMINAL;
}

void write_standard_error_now(const char *text, size_t length) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(length), &written, nullptr);
}
