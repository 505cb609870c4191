// Memory for korvid's libraries, each block counted as one allocation.
#include "cmn_memory.h"

#include <cstdlib>

#include "cmn_system_memory_platform.h"

// malloc(0) may give null; one byte keeps null meaning "no room".
void *cmn_take_memory(size_t size) {
  return cmn_may_allocate() ? std::malloc(size == 0 ? 1 : size) : nullptr;
}

void *cmn_take_cleared_memory(size_t size) {
  return cmn_may_allocate() ? std::calloc(1, size == 0 ? 1 : size) : nullptr;
}

void cmn_give_back_memory(void *block) {
  std::free(block);
}

void *cmn_take_system_memory(size_t size) {
  return cmn_may_allocate() ? platform_take_system_memory(size) : nullptr;
}

void cmn_give_back_system_memory(void *block, size_t size) {
  platform_give_back_system_memory(block, size);
}

void *cmn_take_system_memory_ahead(size_t size) {
  return platform_take_system_memory(size);
}

void cmn_make_system_memory_resident(void *block, size_t size) {
  platform_make_resident(block, size);
}
