// The run's part when an interrupt ends the process.
#include "interrupt_notice.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "interrupt_cleanup.h"
#include "process_setup_platform.h"

namespace {

// The handler may run at any point of the main flow (on another thread in
// the Windows build), so the notice is guarded by a flag, set only once the
// text beside it is complete.
char notice[NOTICE_TEXT_MAX + 1];
size_t notice_length = 0;
std::atomic<bool> notice_armed{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler may read the flag");

void on_interrupt(bool output_replaced) {
  if (!output_replaced && notice_armed.load()) write_standard_error_now(notice, notice_length);
}

}  // namespace

void say_on_interrupt(const char *text) {
  also_on_interrupt(on_interrupt);
  notice_armed.store(false);
  const size_t length = std::strlen(text);
  if (length > NOTICE_TEXT_MAX) return;
  std::memcpy(notice, text, length + 1);
  notice_length = length;
  notice_armed.store(true);
}

void say_nothing_on_interrupt() {
  notice_armed.store(false);
}

void say_output_kept_on_interrupt(const char *program, const char *output_name) {
  char interrupted[sizeof(shown_text) + 64];
  std::snprintf(interrupted, sizeof interrupted, "%s: interrupted; %s was not replaced.\n", program,
                shown(output_name).text);
  say_on_interrupt(interrupted);
}
