// System memory in the POSIX build: anonymous mappings, advised into huge pages.
#include <sys/mman.h>

#include <cstdint>

#include "cmn_system_memory_platform.h"

namespace {

constexpr size_t HUGE_PAGE_SIZE = size_t{2} << 20;

// Mappings are made in whole huge pages: the kernel places only those on a
// huge page boundary, and one that is not gets small pages at both ends.
size_t mapping_size(size_t size) {
  return (size + HUGE_PAGE_SIZE - 1) / HUGE_PAGE_SIZE * HUGE_PAGE_SIZE;
}

}  // namespace

void *platform_take_system_memory(size_t size) {
  if (size > SIZE_MAX - HUGE_PAGE_SIZE) return nullptr;
  void *block =
      mmap(nullptr, mapping_size(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  // Advice only: without transparent huge pages the block is as good.
  madvise(block, mapping_size(size), MADV_HUGEPAGE);
  return block;
}

void platform_give_back_system_memory(void *block, size_t size) {
  munmap(block, mapping_size(size));
}
