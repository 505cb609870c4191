// Removing a run's scratch files when it is interrupted, on POSIX systems.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "file_replace.h"
#include "interrupt_cleanup.h"

namespace {

constexpr int INTERRUPTS[] = {SIGINT, SIGTERM, SIGHUP};

// The handler may run at any point of the main flow, so what it reads is
// guarded by a flag, set only once what it guards is complete.
char new_file[REPLACE_PATH_SIZE];
volatile sig_atomic_t new_file_armed = 0;

char lock_base[REPLACE_PATH_SIZE];
int lock_directory = -1;
int lock_fd = -1;
volatile sig_atomic_t lock_armed = 0;

char message[REPLACE_PATH_SIZE];
size_t message_length = 0;
volatile sig_atomic_t message_armed = 0;

bool installed = false;
sigset_t held_previous;

void remove_lock() {
  struct stat opened;
  struct stat named;
  if (fstat(lock_fd, &opened) == 0 &&
      fstatat(lock_directory, lock_base, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
    unlinkat(lock_directory, lock_base, 0);
  }
}

void on_interrupt(int signal_number) {
  if (new_file_armed) unlink(new_file);
  if (lock_armed) remove_lock();
  if (message_armed) (void)!write(STDERR_FILENO, message, message_length);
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
  new_file_armed = copy_name(new_file, name) ? 1 : 0;
}

void keep_new_file_on_interrupt() {
  new_file_armed = 0;
}

void remove_lock_on_interrupt(intptr_t directory, const char *base, intptr_t lock) {
  install_handlers();
  lock_armed = 0;
  lock_directory = static_cast<int>(directory);
  lock_fd = static_cast<int>(lock);
  lock_armed = copy_name(lock_base, base) ? 1 : 0;
}

void keep_lock_on_interrupt() {
  lock_armed = 0;
}

void say_on_interrupt(const char *text) {
  install_handlers();
  message_armed = 0;
  if (!copy_name(message, text)) return;
  message_length = std::strlen(message);
  message_armed = 1;
}

void say_nothing_on_interrupt() {
  message_armed = 0;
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
