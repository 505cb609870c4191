#include <cstdlib>

#include "list_chunk_memory.h"

void *take_chunk_memory(size_t size) {
  return std::malloc(size);
}

void give_back_chunk_memory(void *block, size_t) {
  std::free(block);
}
