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

// The system has no call that commits pages in ahead of use: a write to
// each page does it, the caller owning the untouched block.
void platform_make_resident(void *block, size_t size) {
  constexpr size_t PAGE = 4096;
  auto *bytes = static_cast<volatile char *>(block);
  for (size_t offset = 0; offset < size; offset += PAGE) bytes[offset] = 0;
}
