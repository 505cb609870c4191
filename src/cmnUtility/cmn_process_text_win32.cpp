// The Windows build's arguments and console, as UTF-8.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "cmn_process_text.h"
#include "cmn_wide_text.h"

// The C runtime's own splitter of the wide command line, and its setting
// of wildcard expansion, so that the wide arguments are exactly the ones
// main was given, in number and in order.
extern "C" int __wgetmainargs(int *argc, wchar_t ***argv, wchar_t ***environment,
                              int expand_wildcards, int *startup_info);
extern "C" int _dowildcard;

namespace {

// One UTF-8 character takes at most three bytes for each UTF-16 unit.
constexpr size_t UTF8_PER_UNIT = 3;

// The code page the console had, or 0 while it is unchanged.
volatile LONG console_code_page = 0;

// Standard output and error, when each is such a console.
bool output_console = false;
bool error_console = false;

// Room for any one print; a longer one reaches the console in pieces.
constexpr size_t CONSOLE_BUFFER_SIZE = size_t{64} * 1024;

// The stream on a console takes bytes as they are, through a buffer.
void take_as_bytes(FILE *stream) {
  _setmode(_fileno(stream), _O_BINARY);
  std::setvbuf(stream, nullptr, _IOFBF, CONSOLE_BUFFER_SIZE);
}

void restore_at_exit() {
  std::fflush(stdout);
  std::fflush(stderr);
  cmn_restore_console();
}

bool is_console(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

int cmn_utf8_arguments(int *argc, char ***argv) {
  int count = 0;
  wchar_t **wide = nullptr;
  wchar_t **environment = nullptr;
  int startup_info = 0;
  if (__wgetmainargs(&count, &wide, &environment, _dowildcard, &startup_info) != 0 ||
      wide == nullptr) {
    return -1;
  }
  char **texts = new (std::nothrow) char *[static_cast<size_t>(count) + 1]();
  if (texts == nullptr) return -1;
  for (int i = 0; i < count; ++i) {
    const size_t size = wcslen(wide[i]) * UTF8_PER_UNIT + 1;
    texts[i] = new (std::nothrow) char[size];
    if (texts[i] == nullptr) return -1;
    // The program's own path names nothing the program opens.
    if (!cmn_utf8_of(wide[i], -1, texts[i], size) && i > 0) return i;
  }
  // The texts stay for the rest of the process, as main's own do.
  *argc = count;
  *argv = texts;
  return 0;
}

void cmn_console_shows_utf8() {
  output_console = is_console(STD_OUTPUT_HANDLE);
  error_console = is_console(STD_ERROR_HANDLE);
  if (!output_console && !error_console) return;
  const UINT own = GetConsoleOutputCP();
  if (own != CP_UTF8 && (own == 0 || !SetConsoleOutputCP(CP_UTF8))) {
    output_console = error_console = false;  // its own code page, and the text as it was
    return;
  }
  if (output_console) take_as_bytes(stdout);
  if (error_console) take_as_bytes(stderr);
  if (own == CP_UTF8) return;
  InterlockedExchange(&console_code_page, static_cast<LONG>(own));
  std::atexit(restore_at_exit);
}

bool cmn_is_utf8_console(FILE *stream) {
  return (stream == stdout && output_console) || (stream == stderr && error_console);
}

void cmn_restore_console() {
  const LONG own = InterlockedExchange(&console_code_page, 0);
  if (own != 0) SetConsoleOutputCP(static_cast<UINT>(own));
}
