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
// the Windows build), so each notice is guarded by a flag, set only once
// the text beside it is complete. A text longer than NOTICE_TEXT_MAX is not
// taken.
constexpr int NOTICE_TEXT_MAX = 4095;  // a line naming any file a run may name
struct notice {
  char text[NOTICE_TEXT_MAX + 1];
  size_t length;
  std::atomic<bool> armed;
};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler may read the flag");

notice before_save;
notice after_save;

void prepare(notice *said, const char *text) {
  said->armed.store(false);
  const size_t length = std::strlen(text);
  if (length > NOTICE_TEXT_MAX) return;
  std::memcpy(said->text, text, length + 1);
  said->length = length;
  said->armed.store(true);
}

void say(const notice &said) {
  if (said.armed.load()) write_standard_error_now(said.text, said.length);
}

// Once the output is replaced the merge is saved, and the run ends as a
// saved run ends: a script that took the signal's status for a run that
// saved nothing would run it again (and zoom the constants twice).
int on_interrupt(bool output_replaced) {
  if (!output_replaced) {
    say(before_save);
    return END_AS_SIGNAL;
  }
  say(after_save);
  return INTERRUPTED_AFTER_SAVE_STATUS;
}

}  // namespace

void say_nothing_on_interrupt() {
  before_save.armed.store(false);
}

void say_output_kept_on_interrupt(const char *program, const char *output_name, const char *saved) {
  const shown_text name = shown(output_name);
  char kept_text[sizeof(shown_text) + 64];
  char saved_text[sizeof(shown_text) + 128];
  std::snprintf(kept_text, sizeof kept_text, "%s: interrupted; %s was not replaced.\n", program,
                name.text);
  std::snprintf(saved_text, sizeof saved_text,
                "%s: interrupted after %s was replaced: %s is saved.\n", program, name.text, saved);
  also_on_interrupt(on_interrupt);
  prepare(&before_save, kept_text);
  prepare(&after_save, saved_text);
}
