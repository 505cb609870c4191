// Drives the Windows diagnostics in a process of its own, so that a check
// outside can read what reached the debugger output channel (under wine:
// standard error with WINEDEBUG=+debugstr). The exit status tells whether
// the results seen in-process were right.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "cmnUtility.h"
#include "cmn_test_seams.h"

namespace {
// debugprint with the debug switch off and the nickname switch on.
int probe_debug() {
  debug = 0;
  cmn_set_prepend_exe_name(1);
  debugprint("probe %d%%", 7);
  return 0;
}

// errorprint when the error file cannot be opened: a directory stands
// where "kv_err.log" would be.
int probe_blocked_error_file() {
  const auto directory = std::filesystem::temp_directory_path() /
                         ("cmn_probe_" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(directory / "kv_err.log");
  std::filesystem::current_path(directory);
  const int status = errorprint("blocked %s %d", "message", 42);
  std::filesystem::current_path(directory.parent_path());
  std::filesystem::remove_all(directory);
  return status == -1 ? 0 : 1;
}
}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && strcmp(argv[1], "debug") == 0) return probe_debug();
  if (argc == 2 && strcmp(argv[1], "blocked") == 0) return probe_blocked_error_file();
  fprintf(stderr, "usage: debugstr_probe debug|blocked\n");
  return 2;
}
