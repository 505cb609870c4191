// Process set-up on POSIX systems.
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "process_setup_platform.h"

terminal_output prepare_platform_process() {
  // By default a write to a pipe without a reader kills the process, which
  // here could be in the middle of a merge, before the save. Ignored, the
  // write fails with EPIPE instead; the texts go nowhere and the run goes on.
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
  return isatty(STDOUT_FILENO) ? OUTPUT_LINE_BUFFERED : OUTPUT_NOT_A_TERMINAL;
}

void write_standard_error_now(const char *text, size_t length) {
  (void)!write(STDERR_FILENO, text, length);
}
