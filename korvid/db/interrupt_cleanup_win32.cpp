// Removing a run's scratch files when it is interrupted, in the Windows
// build: the console's control events.
#include <windows.h>

#include <cstring>

#include "cmn_process_text.h"
#include "cmn_wide_text.h"
#include "disk.h"
#include "file_replace.h"
#include "interrupt_cleanup.h"

namespace {

// The handler runs on a thread of its own, so what it reads is guarded by
// a flag, set only once the name beside it is complete, and it waits while
// the main thread holds interrupts. The name is kept as the system takes
// it, so that the handler converts nothing.
cmn_wide_name new_file;
volatile LONG new_file_armed = 0;
volatile LONG target_replaced = 0;
interrupt_step volatile step_above = nullptr;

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
  // once the ending process closes it.
  if (new_file_armed != 0) DeleteFileW(new_file.text);
  disk_remove_lock_in_interrupt();
  int status = END_AS_SIGNAL;
  if (interrupt_step step = step_above) status = step(target_replaced != 0);
  cmn_restore_console();
  // Ended here, with the main thread wherever it stands and the critical
  // section still held, so that nothing more is written or saved. The
  // system's own ending would report success.
  TerminateProcess(GetCurrentProcess(),
                   status == END_AS_SIGNAL ? status_of(event) : static_cast<UINT>(status));
  return TRUE;
}

void install_handler() {
  if (installed) return;
  installed = true;
  InitializeCriticalSection(&held);
  SetConsoleCtrlHandler(on_control, TRUE);
}

}  // namespace

void end_on_interrupt() {
  install_handler();
}

void remove_new_file_on_interrupt(const char *name) {
  install_handler();
  InterlockedExchange(&new_file_armed, 0);
  InterlockedExchange(&target_replaced, 0);
  if (std::strlen(name) >= REPLACE_PATH_SIZE) return;
  new_file = cmn_wide(name);
  if (new_file.text[0] != L'\0') InterlockedExchange(&new_file_armed, 1);
}

void keep_new_file_on_interrupt(bool replaced) {
  InterlockedExchange(&new_file_armed, 0);
  if (replaced) InterlockedExchange(&target_replaced, 1);
}

void also_on_interrupt(interrupt_step step) {
  install_handler();
  step_above = step;
}

void hold_interrupts() {
  install_handler();
  EnterCriticalSection(&held);
}

void release_interrupts() {
  LeaveCriticalSection(&held);
}
