// The list's helper thread in the Windows build. The console's interrupts
// come on a thread of the system's own, never on this one.
#include <system_error>

#include "list_thread.h"

bool start_helper_thread(std::thread *thread, void (*work)(void *), void *argument) {
  try {
    *thread = std::thread(work, argument);
  } catch (const std::system_error &) {
    return false;
  }
  return true;
}
