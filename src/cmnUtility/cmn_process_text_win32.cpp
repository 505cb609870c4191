// The Windows build's arguments and console, as UTF-8.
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
  if (!is_console(STD_OUTPUT_HANDLE) && !is_console(STD_ERROR_HANDLE)) return;
  const UINT own = GetConsoleOutputCP();
  if (own == 0 || own == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8)) return;
  InterlockedExchange(&console_code_page, static_cast<LONG>(own));
  std::atexit(restore_at_exit);
}

void cmn_restore_console() {
  const LONG own = InterlockedExchange(&console_code_page, 0);
  if (own != 0) SetConsoleOutputCP(static_cast<UINT>(own));
}
