// Process set-up shared by the platforms: how standard output is buffered.
#include "process_setup.h"

#include <cstdio>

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
