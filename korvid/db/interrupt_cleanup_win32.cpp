// Removing a run's scratch files when it is interrupted, in the Windows
// build: the console's control events.
#include <windows.h>

#include <cstring>

#include "file_replace.h"
#include "interrupt_cleanup.h"

namespace {

// The handler runs on a thread of its own, so what it reads is guarded by
// a flag, set only once the name beside it is complete, and it waits while
// the main thread holds interrupts.
char new_file[REPLACE_PATH_SIZE];
volatile LONG new_file_armed = 0;
char message[REPLACE_PATH_SIZE];
volatile LONG message_armed = 0;

bool installed = false;
CRITICAL_SECTION held;

// The status an interrupted run ends with, as the POSIX build's shell
// reports a signal: 128 and the C runtime's number of the signal the event
// stands for (SIGINT for Ctrl-C, SIGBREAK for Ctrl-Break), and 130 for the
// console closing or the session ending, which have none.
constexpr UINT INTERRUPTED_BASE = 128;
constexpr UINT SIGNAL_INTERRUPT = 2;
constexpr UINT SIGNAL_BREAK = 21;

UINT status_of(DWORD event) {
  return INTERRUPTED_BASE + (event == CTRL_BREAK_EVENT ? SIGNAL_BREAK : SIGNAL_INTERRUPT);
}

BOOL WINAPI on_control(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT &&
      event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT) {
    return FALSE;
  }
  EnterCriticalSection(&held);
  // Files are opened with delete sharing, so a file still open is removed
  // once the ending process closes it. The lock file is deleted on close.
  if (new_file_armed != 0) DeleteFileA(new_file);
  if (message_armed != 0) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), message, static_cast<DWORD>(std::strlen(message)),
              &written, nullptr);
  }
  // Ended here, with the main thread wherever it stands and the critical
  // section still held, so that nothing more is written or saved. The
  // system's own ending would report success.
  TerminateProcess(GetCurrentProcess(), status_of(event));
  return TRUE;
}

void install_handler() {
  if (installed) return;
  installed = true;
  InitializeCriticalSection(&held);
  SetConsoleCtrlHandler(on_control, TRUE);
}

// Copies text into buffer (REPLACE_PATH_SIZE bytes) and then sets armed; a
// text that does not fit leaves it unarmed.
void arm(volatile LONG *armed, char *buffer, const char *text) {
  install_handler();
  InterlockedExchange(armed, 0);
  const size_t length = std::strlen(text);
  if (length >= REPLACE_PATH_SIZE) return;
  std::memcpy(buffer, text, length + 1);
  InterlockedExchange(armed, 1);
}

}  // namespace

void end_on_interrupt() {
  install_handler();
}

void remove_new_file_on_interrupt(const char *name) {
  arm(&new_file_armed, new_file, name);
}

void keep_new_file_on_interrupt() {
  InterlockedExchange(&new_file_armed, 0);
}

// The lock file is opened to be deleted when its handle closes, which the
// system does however the process ends.
void remove_lock_on_interrupt(intptr_t, const char *, intptr_t) {
  install_handler();
}

void keep_lock_on_interrupt() {}

void say_on_interrupt(const char *text) {
  arm(&message_armed, message, text);
}

void say_nothing_on_interrupt() {
  InterlockedExchange(&message_armed, 0);
}

void hold_interrupts() {
  install_handler();
  EnterCriticalSection(&held);
}

void release_interrupts() {
  LeaveCriticalSection(&held);
}
