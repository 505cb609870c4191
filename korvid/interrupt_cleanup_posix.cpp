// Removing a run's scratch files when it is interrupted, on POSIX systems.
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "file_replace.h"
#include "interrupt_cleanup.h"

namespace {

constexpr int INTERRUPTS[] = {SIGINT, SIGTERM, SIGHUP};

// The handler may run at any point of the main flow, so what it reads is a
// flag per slot, set only once the name beside it is complete.
char names[CLEANUP_SLOTS][REPLACE_PATH_SIZE];
volatile sig_atomic_t armed[CLEANUP_SLOTS];
bool installed = false;

void on_interrupt(int signal_number) {
  for (int slot = 0; slot < CLEANUP_SLOTS; ++slot) {
    if (armed[slot]) unlink(names[slot]);
  }
  // End as the signal asks: with the default action the status tells the
  // parent which signal it was.
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  raise(signal_number);
}

void install_handlers() {
  installed = true;
  for (const int signal_number : INTERRUPTS) {
    struct sigaction previous;
    if (sigaction(signal_number, nullptr, &previous) != 0) continue;
    if (previous.sa_handler == SIG_IGN) continue;  // e.g. started under nohup
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    for (const int other : INTERRUPTS) sigaddset(&action.sa_mask, other);
    sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace

void remove_on_interrupt(cleanup_slot slot, const char *name) {
  if (!installed) install_handlers();
  armed[slot] = 0;
  if (std::strlen(name) >= sizeof names[slot]) return;
  std::memcpy(names[slot], name, std::strlen(name) + 1);
  armed[slot] = 1;
}

void keep_on_interrupt(cleanup_slot slot) {
  armed[slot] = 0;
}
