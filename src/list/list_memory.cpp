// The list's memory: plain heap blocks, and the large chunks that nodes are
// carved from, each block and each node counted by the common module.
#include "list_memory.h"

#include <algorithm>
#include <cstring>

#include "cmn_memory.h"
#include "list_supply.h"

// Nodes are carved from large blocks that the list owns and releases with
// itself: one heap block per node would spend most of a merge in the
// allocator, and a pointer per node in the name index twice the room of a
// reference into the chunks.
struct list_chunk {
  size_t used;
  size_t size;  // of the whole block, this record included
};

namespace {

// Chunks and large tables are sized in whole huge pages. A list's first
// chunk is smaller and from the heap: most lists (the names of a run's
// files) hold a few nodes, and a huge page is resident whole once touched.
constexpr size_t CHUNK_SIZE = size_t{2} << 20;
constexpr size_t FIRST_CHUNK_SIZE = size_t{64} << 10;
constexpr size_t REF_UNIT = 8;
constexpr int OFFSET_BITS = 18;  // CHUNK_SIZE / REF_UNIT offsets
constexpr unsigned MAX_CHUNKS = 1u << (32 - OFFSET_BITS);
constexpr unsigned FIRST_CHUNK_ROOM = 16;
// The chunk table holds addresses, not records.
constexpr size_t CHUNK_ADDRESS_SIZE = sizeof(list_chunk *);  // NOLINT(bugprone-sizeof-expression)
static_assert(CHUNK_SIZE / REF_UNIT == size_t{1} << OFFSET_BITS, "an offset fills its bits");
static_assert(sizeof(list_chunk) % REF_UNIT == 0,
              "nodes follow the chunk record aligned, and no node is at offset 0");
static_assert(NODE_ROOM_MAX < FIRST_CHUNK_SIZE / 16, "a chunk holds many nodes");

// Room in the list's table for one more chunk. false when memory is
// exhausted or the references can name no more chunks.
bool room_for_a_chunk(list_header *list) {
  if (list->chunk_count < list->chunk_room) return true;
  if (list->chunk_count == MAX_CHUNKS) return false;
  const unsigned room = list->chunk_room == 0 ? FIRST_CHUNK_ROOM : list->chunk_room * 2;
  auto *table = static_cast<list_chunk **>(take_memory(room * CHUNK_ADDRESS_SIZE));
  if (table == nullptr) return false;
  std::copy_n(list->chunks, list->chunk_count, table);
  give_back(list->chunks);
  list->chunks = table;
  list->chunk_room = room;
  return true;
}

// A whole chunk for nodes, made ready by the list's helper when it has
// one ready. The helper starts with the list's first such chunk: a list
// that stays within its first small chunk never starts one.
list_chunk *take_large_chunk(list_header *list) {
  if (!list->supply_tried) {
    list->supply_tried = true;
    list->supply = start_supply(CHUNK_SIZE);
  }
  void *chunk = list->supply == nullptr ? nullptr : take_ready_chunk(list->supply);
  if (chunk == nullptr) return static_cast<list_chunk *>(cmn_take_system_memory(CHUNK_SIZE));
  // The helper counted nothing: taking its chunk is this thread's allocation.
  if (cmn_may_allocate()) return static_cast<list_chunk *>(chunk);
  cmn_give_back_system_memory(chunk, CHUNK_SIZE);
  return nullptr;
}

}  // namespace

void *take_memory(size_t size) {
  return cmn_take_cleared_memory(size);
}

void give_back(void *block) {
  cmn_give_back_memory(block);
}

void *take_sized_block(list_header *list, size_t *size) {
  if (*size < CHUNK_SIZE) return take_memory(*size);
  const size_t rounded = (*size + CHUNK_SIZE - 1) / CHUNK_SIZE * CHUNK_SIZE;
  void *block = cmn_take_system_memory(rounded);
  if (block == nullptr) return nullptr;
  make_block_resident(list->supply, block, rounded);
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

void *take_node_room(list_header *list, size_t size, node_ref *ref) {
  list_chunk *chunk = list->chunk_count == 0 ? nullptr : list->chunks[list->chunk_count - 1];
  // One node is one allocation whether or not it opens a chunk, so that the
  // Nth allocation is the same call whatever the chunks' size: the chunk
  // taken counts as the node's.
  if (chunk == nullptr || chunk->size - chunk->used < size) {
    if (!room_for_a_chunk(list)) return nullptr;
    const bool first = list->chunk_count == 0;
    chunk =
        first ? static_cast<list_chunk *>(take_memory(FIRST_CHUNK_SIZE)) : take_large_chunk(list);
    if (chunk == nullptr) return nullptr;
    chunk->used = sizeof(list_chunk);
    chunk->size = first ? FIRST_CHUNK_SIZE : CHUNK_SIZE;
    list->chunks[list->chunk_count++] = chunk;
  } else if (!cmn_may_allocate()) {
    return nullptr;
  }
  *ref = ((list->chunk_count - 1) << OFFSET_BITS) | static_cast<node_ref>(chunk->used / REF_UNIT);
  void *room = reinterpret_cast<char *>(chunk) + chunk->used;
  chunk->used += size;
  return room;
}

list_node *node_at(const list_header *list, node_ref ref) {
  char *chunk = reinterpret_cast<char *>(list->chunks[ref >> OFFSET_BITS]);
  return reinterpret_cast<list_node *>(chunk + (ref & ((1u << OFFSET_BITS) - 1)) * REF_UNIT);
}

node_ref node_ref_in(const list_header *list, unsigned chunk, const list_node *node) {
  const auto offset = static_cast<size_t>(reinterpret_cast<const char *>(node) -
                                          reinterpret_cast<const char *>(list->chunks[chunk]));
  return (chunk << OFFSET_BITS) | static_cast<node_ref>(offset / REF_UNIT);
}

void release_chunks(list_header *list) {
  stop_supply(list->supply);
  list->supply = nullptr;
  list->supply_tried = false;
  for (unsigned i = 0; i < list->chunk_count; ++i) {
    list_chunk *chunk = list->chunks[i];
    if (chunk->size == FIRST_CHUNK_SIZE) {
      give_back(chunk);
    } else {
      cmn_give_back_system_memory(chunk, CHUNK_SIZE);
    }
  }
  give_back(list->chunks);
  list->chunks = nullptr;
  list->chunk_count = 0;
  list->chunk_room = 0;
}
