// Where the list takes the large blocks it carves nodes from.
#pragma once

#include <cstddef>

// A zeroed block of size bytes (a multiple of LIST_CHUNK_ALIGN), or null.
void *take_chunk_memory(size_t size);
void give_back_chunk_memory(void *block, size_t size);

// Blocks are sized in whole huge pages where the system has them.
constexpr size_t LIST_CHUNK_ALIGN = size_t{2} << 20;
