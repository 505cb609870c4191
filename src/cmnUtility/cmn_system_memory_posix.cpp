// System memory in the POSIX build: anonymous mappings, advised into huge pages.
#include <sys/mman.h>

#include <cerrno>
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

// One call populates the whole block writable: a first read would map the
// shared zero page and the first write then copy it, two faults per page
// and a copy. Kernels before 5.14 know no MADV_POPULATE_WRITE (EINVAL):
// there a write to each page does it, the caller owning the untouched
// block. Any other failure (no memory to populate with) leaves the pages
// to be faulted in when they are used, as without this call.
void platform_make_resident(void *block, size_t size) {
  if (madvise(block, size, MADV_POPULATE_WRITE) == 0 || errno != EINVAL) return;
  constexpr size_t PAGE = 4096;
  auto *bytes = static_cast<volatile char *>(block);
  for (size_t offset = 0; offset < size; offset += PAGE) bytes[offset] = 0;
}
