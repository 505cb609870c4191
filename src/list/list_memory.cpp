// The list's memory: plain heap blocks, and the large chunks that nodes are
// carved from, all counted by one failure seam.
#include "list_memory.h"

#include <cstdlib>

#include "cmn_system_memory.h"
#include "list.h"
#include "list_test_seams.h"

// Nodes are carved from large blocks that the list owns and releases with
// itself: one heap block per node would spend most of a merge in the
// allocator. A node given back before the list goes keeps its room.
struct list_chunk {
  list_chunk *next;
  size_t used;
  size_t size;
};

namespace {

// Chunks and large tables are sized in whole huge pages.
constexpr size_t CHUNK_SIZE = size_t{2} << 20;
// Nodes larger than this take a heap block of their own.
constexpr size_t CHUNKED_NODE_MAX = CHUNK_SIZE / 16;
static_assert(sizeof(list_chunk) % 8 == 0, "nodes follow the chunk record aligned");

// Allocations still allowed before they fail; negative: no limit.
int allocations_left = -1;

bool seam_closed() {
  return allocations_left == 0;
}

void count_allocation() {
  if (allocations_left > 0) --allocations_left;
}

}  // namespace

void list_fail_allocations_after(int count) {
  allocations_left = count < 0 ? -1 : count;
}

void *take_memory(size_t size) {
  if (seam_closed()) return nullptr;
  count_allocation();
  return std::calloc(1, size);
}

void give_back(void *block) {
  std::free(block);
}

void *take_sized_block(size_t *size) {
  if (*size < CHUNK_SIZE) return take_memory(*size);
  if (seam_closed()) return nullptr;
  const size_t rounded = (*size + CHUNK_SIZE - 1) / CHUNK_SIZE * CHUNK_SIZE;
  void *block = cmn_take_system_memory(rounded);
  if (block == nullptr) return nullptr;
  count_allocation();
  *size = rounded;
  return block;
}

void give_back_sized_block(void *block, size_t size) {
  if (size < CHUNK_SIZE) {
    give_back(block);
  } else {
    cmn_give_back_system_memory(block, size);
  }
}

void *take_node_room(list_chunk **chunks, size_t size, bool *carved) {
  *carved = false;
  if (size > CHUNKED_NODE_MAX) return take_memory(size);
  if (seam_closed()) return nullptr;
  list_chunk *chunk = *chunks;
  if (chunk == nullptr || chunk->size - chunk->used < size) {
    chunk = static_cast<list_chunk *>(cmn_take_system_memory(CHUNK_SIZE));
    if (chunk == nullptr) return nullptr;
    chunk->next = *chunks;
    chunk->used = sizeof(list_chunk);
    chunk->size = CHUNK_SIZE;
    *chunks = chunk;
  }
  // One node is one allocation whether or not it opened a chunk, so that
  // the Nth allocation is the same call whatever the chunks' size.
  count_allocation();
  void *room = reinterpret_cast<char *>(chunk) + chunk->used;
  chunk->used += size;
  *carved = true;
  return room;
}

void release_chunks(list_chunk **chunks) {
  while (*chunks != nullptr) {
    list_chunk *following = (*chunks)->next;
    cmn_give_back_system_memory(*chunks, (*chunks)->size);
    *chunks = following;
  }
}
