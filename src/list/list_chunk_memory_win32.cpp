#include <windows.h>

#include "list_chunk_memory.h"

// Committed pages are zeroed by the system, as the list needs: nodes carved
// from a chunk are not cleared field by field. Plain pages: large pages need
// a privilege that users rarely hold.
void *take_chunk_memory(size_t size) {
  return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void give_back_chunk_memory(void *block, size_t) {
  VirtualFree(block, 0, MEM_RELEASE);
}
