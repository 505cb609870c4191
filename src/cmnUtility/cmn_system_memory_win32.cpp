// System memory in the Windows build: committed pages, which the system
// zeroes. Plain pages: large pages need a privilege that users rarely hold.
#include <windows.h>

#include "cmn_system_memory_platform.h"

void *platform_take_system_memory(size_t size) {
  return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void platform_give_back_system_memory(void *block, size_t) {
  VirtualFree(block, 0, MEM_RELEASE);
}
