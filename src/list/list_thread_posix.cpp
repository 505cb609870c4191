// The list's helper thread on POSIX systems.
#include <signal.h>

#include <system_error>

#include "list_thread.h"

// A new thread inherits the signal mask of the one that starts it: with
// every signal blocked around the start, none can be delivered to the
// helper at any moment of its life.
bool start_helper_thread(std::thread *thread, void (*work)(void *), void *argument) {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  if (pthread_sigmask(SIG_BLOCK, &all, &previous) != 0) return false;
  bool started = true;
  try {
    *thread = std::thread(work, argument);
  } catch (const std::system_error &) {
    started = false;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return started;
}
