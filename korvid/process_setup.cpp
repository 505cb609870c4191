// Process set-up shared by the platforms: how standard output is buffered.
#include "process_setup.h"

#include <cstdio>

#include "cmn_standard_streams.h"
#include "process_setup_platform.h"

namespace {

// A merge can write tens of thousands of report lines. Unbuffered (as the
// Windows C runtime may leave it) that is a system call per character, and
// line by line on a console a call per line; in blocks of this size it is
// a few calls. Every read of an answer flushes first (console_read_line),
// and exit flushes the rest, so each prompt still shows before its answer
// is read.
constexpr size_t STDOUT_BUFFER_SIZE = size_t{64} * 1024;

}  // namespace

void prepare_process() {
  cmn_open_closed_standard_streams();
  prepare_platform_process();
  std::setvbuf(stdout, nullptr, _IOFBF, STDOUT_BUFFER_SIZE);
}
