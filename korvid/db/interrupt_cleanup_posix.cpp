// Removing a save's new file when the run is interrupted, on POSIX systems.
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "disk.h"
#include "file_replace.h"
#include "interrupt_cleanup.h"

namespace {

constexpr int INTERRUPTS[] = {SIGINT, SIGTERM, SIGHUP};

// The handler may run at any point of the main flow, so what it reads is
// guarded by a flag, set only once what it guards is complete.
char new_file[REPLACE_PATH_SIZE];
volatile sig_atomic_t new_file_armed = 0;
volatile sig_atomic_t target_replaced = 0;
interrupt_step volatile step_above = nullptr;

bool installed = false;
sigset_t held_previous;

void on_interrupt(int signal_number) {
  if (new_file_armed) unlink(new_file);
  disk_remove_lock_in_interrupt();
  int status = END_AS_SIGNAL;
  if (interrupt_step step = step_above) status = step(target_replaced != 0);
  if (status != END_AS_SIGNAL) _exit(status);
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
  if (installed) return;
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

bool copy_name(char *into, const char *name) {
  const size_t length = std::strlen(name);
  if (length >= REPLACE_PATH_SIZE) return false;
  std::memcpy(into, name, length + 1);
  return true;
}

}  // namespace

void end_on_interrupt() {
  install_handlers();
}

void remove_new_file_on_interrupt(const char *name) {
  install_handlers();
  new_file_armed = 0;
  target_replaced = 0;
  new_file_armed = copy_name(new_file, name) ? 1 : 0;
}

void keep_new_file_on_interrupt(bool replaced) {
  new_file_armed = 0;
  if (replaced) target_replaced = 1;
}

void also_on_interrupt(interrupt_step step) {
  install_handlers();
  step_above = step;
}

void hold_interrupts() {
  install_handlers();
  sigset_t interrupts;
  sigemptyset(&interrupts);
  for (const int signal_number : INTERRUPTS) sigaddset(&interrupts, signal_number);
  sigprocmask(SIG_BLOCK, &interrupts, &held_previous);
}

void release_interrupts() {
  sigprocmask(SIG_SETMASK, &held_previous, nullptr);
}
