// The database layer's test hooks and the faults they arm: built into its
// test build only.
#include "db_test_seams.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "db_faults.h"

namespace {

int fail_at = 0;  // operation number that fails (file_replace_fail_operation); 0: none
int performed = 0;
bool fired = false;
int interrupt_signal = 0;  // raised at fail_at instead of failing; 0: none

long long readable_bytes = -1;  // bytes before reads fail (load_fail_reads_after); -1 off

}  // namespace

bool replace_step_fails(const char *step, char *error, size_t size) {
  if (fail_at == 0) return false;
  ++performed;
  if (performed != fail_at) return false;
  fired = true;
  if (interrupt_signal != 0) {
    std::raise(interrupt_signal);
    return false;  // the signal was ignored or handled: the step goes on
  }
  std::snprintf(error, size, "%s: injected fault", step);
  return true;
}

bool load_read_fails(size_t *size, size_t already_read) {
  if (readable_bytes < 0) return false;
  const auto readable = static_cast<size_t>(readable_bytes);
  const size_t left = readable > already_read ? readable - already_read : 0;
  if (left == 0) {
    errno = EIO;
    return true;
  }
  *size = std::min(*size, left);
  return false;
}

void file_replace_fail_operation(int which) {
  fail_at = which;
  performed = 0;
  fired = false;
  interrupt_signal = 0;
}

void file_replace_interrupt_at_operation(int which, int signal_number) {
  file_replace_fail_operation(which);
  interrupt_signal = signal_number;
}

bool file_replace_fault_fired() {
  return fired;
}

void load_fail_reads_after(long long bytes) {
  readable_bytes = bytes;
}
