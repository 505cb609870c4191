// Process set-up shared by the platforms: how standard output is buffered.
#include "process_setup.h"

#include <cstdio>

#include "cmn_process_text.h"
#include "cmn_standard_streams.h"
#include "interrupt_cleanup.h"
#include "process_setup_platform.h"

namespace {

// A merge can write tens of thousands of report lines. Unbuffered (as the
// Windows C runtime may leave it) that is a system call per character; in
// blocks of this size it is a few calls. Every read of an answer flushes
// first (console_read_line), and exit flushes the rest, so each prompt
// still shows before its answer is read.
constexpr size_t STDOUT_BUFFER_SIZE = size_t{64} * 1024;

}  // namespace

console prepare_process() {
  cmn_open_closed_standard_streams();
  end_on_interrupt();
  console io = standard_console();
  cmn_console_shows_utf8();
  switch (prepare_platform_process()) {
    case OUTPUT_LINE_BUFFERED:
      std::setvbuf(stdout, nullptr, _IOLBF, STDOUT_BUFFER_SIZE);
      break;
    case OUTPUT_FLUSHED_BY_US:
      io.flush_lines = true;
      std::setvbuf(stdout, nullptr, _IOFBF, STDOUT_BUFFER_SIZE);
      break;
    case OUTPUT_NOT_A_TERMINAL:
      std::setvbuf(stdout, nullptr, _IOFBF, STDOUT_BUFFER_SIZE);
      break;
  }
  return io;
}

bool take_utf8_arguments(const char *program, int *argc, char ***argv) {
  const int refused = cmn_utf8_arguments(argc, argv);
  if (refused == 0) return true;
  if (refused < 0) {
    cmn_print(stderr, "%s: out of memory\n", program);
  } else {
    cmn_print(stderr,
              "%s: argument %d is not Unicode text (it holds half of a UTF-16 surrogate "
              "pair), so it can name no file\n",
              program, refused);
  }
  return false;
}
