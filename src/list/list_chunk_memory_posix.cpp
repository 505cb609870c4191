#include <sys/mman.h>

#include "list_chunk_memory.h"

// A large list touches tens of megabytes of fresh memory; in huge pages
// that costs one page fault per 2 MiB instead of one per 4 KiB.
void *take_chunk_memory(size_t size) {
  void *block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  madvise(block, size, MADV_HUGEPAGE);
  return block;
}

void give_back_chunk_memory(void *block, size_t size) {
  munmap(block, size);
}
