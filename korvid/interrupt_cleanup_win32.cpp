// Removing a run's scratch files when it is interrupted, in the Windows
// build: the console's control events.
#include <windows.h>

#include <cstring>

#include "file_replace.h"
#include "interrupt_cleanup.h"

namespace {

// The handler runs on a thread of its own, so what it reads is a flag per
// slot, set only once the name beside it is complete.
char names[CLEANUP_SLOTS][REPLACE_PATH_SIZE];
volatile LONG armed[CLEANUP_SLOTS];
bool installed = false;

BOOL WINAPI on_control(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT ||
      event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // Files are opened with delete sharing, so a file still open is removed
    // once the ending process closes it.
    for (int slot = 0; slot < CLEANUP_SLOTS; ++slot) {
      if (armed[slot] != 0) DeleteFileA(names[slot]);
    }
  }
  return FALSE;  // the default handler then ends the process
}

}  // namespace

void remove_on_interrupt(cleanup_slot slot, const char *name) {
  if (!installed) {
    installed = true;
    SetConsoleCtrlHandler(on_control, TRUE);
  }
  InterlockedExchange(&armed[slot], 0);
  if (std::strlen(name) >= sizeof names[slot]) return;
  std::memcpy(names[slot], name, std::strlen(name) + 1);
  InterlockedExchange(&armed[slot], 1);
}

void keep_on_interrupt(cleanup_slot slot) {
  InterlockedExchange(&armed[slot], 0);
}
