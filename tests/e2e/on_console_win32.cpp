// Runs a program on this process's console, whose output code page it sets
// to 437 first (an OEM code page, as a Command Prompt has, which lacks most
// letters of a name), then says which code page the console has once the
// program has ended, and the program's exit status:
// "on_console: code page 437, status 0".
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr UINT OEM_CODE_PAGE = 437;

// The arguments as a command line the C runtime splits back into them.
std::wstring command_line(int argc, wchar_t **argv) {
  std::wstring line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += L' ';
    line += L'"';
    line += argv[i];
    line += L'"';
  }
  return line;
}

}  // namespace

int wmain(int argc, wchar_t **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: on_console PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  DWORD mode = 0;
  if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) ||
      !SetConsoleOutputCP(OEM_CODE_PAGE)) {
    std::fprintf(stderr, "on_console: standard output is no console\n");
    return 2;
  }
  std::wstring line = command_line(argc, argv);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "on_console: cannot start the program: error %lu\n", GetLastError());
    return 2;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::printf("on_console: code page %u, status %lu\n", GetConsoleOutputCP(), status);
  return 0;
}
