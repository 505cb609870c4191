// The name index. The nodes whose name comes first in chain order
// ("leaders") sit in an open-address table of slots, each a 32-bit
// reference to the leader (list_memory.h) with the leader's hash beside it,
// so that a lookup of a missing name mostly reads the table alone, and a
// slot takes 8 bytes where a pointer and a hash took 16. A lookup by name
// answers with the node that a walk from head would meet first; the other
// nodes of its name follow it in the chain.
//
// A merge looks a key up and, when it is missing, appends it at once. The
// index remembers the name its last lookup missed, so that such an append
// need not look it up, nor hash it, a second time.
//
// The index never fills past three quarters of its slots: beyond that the
// runs of taken slots that a lookup reads grow long. An operation that
// would take a new name into a full index and cannot double it fails for
// want of memory instead, before anything in the list changes.
#include "list_index.h"

#include <chrono>
#include <cstdint>

#include "highwayhash/sip_hash.h"
#include "list_memory.h"
#include "list_random.h"
#include "list_values.h"

struct index_slot {
  node_ref leader;  // NO_NODE: the slot is free
  unsigned hash;
};

struct list_index {
  unsigned slot_count;    // a power of two
  unsigned leader_count;  // distinct names, below slot_count
  index_slot *slots;      // a block of their own, exactly their size: a large
                          // one is whole huge pages, and no record pushes it
                          // into one more
  size_t block_size;      // bytes of that block
  bool missed_valid;      // no node named missed_name is in the index
  unsigned missed_hash;
  char missed_name[LIST_SLOT_SIZE];
};

namespace {

constexpr unsigned MIN_SLOTS = 16;
constexpr unsigned MAX_SLOTS = 0x40000000u;  // doubling stays within unsigned

// ---- the hash of names --------------------------------------------------

// Without randomness from the system the key still differs from run to run
// and is not known when a file is made: the clocks at their finest and the
// places where the system put the stack and the code (address-space
// randomisation), mixed by the hash itself. A fixed key would silently give
// the flooding back.
hash_key key_from_the_run() {
  int on_the_stack = 0;
  const highwayhash::HH_U64 material[] = {
      static_cast<highwayhash::HH_U64>(std::chrono::steady_clock::now().time_since_epoch().count()),
      static_cast<highwayhash::HH_U64>(std::chrono::system_clock::now().time_since_epoch().count()),
      reinterpret_cast<std::uintptr_t>(&on_the_stack),
      reinterpret_cast<std::uintptr_t>(&key_from_the_run),
  };
  const char *bytes = reinterpret_cast<const char *>(material);
  const highwayhash::HH_U64 mixer[2] = {material[0], material[2]};
  hash_key key;
  key.words[0] = highwayhash::SipHash13(mixer, bytes, sizeof material);
  const highwayhash::HH_U64 second_mixer[2] = {key.words[0], material[1]};
  key.words[1] = highwayhash::SipHash13(second_mixer, bytes, sizeof material);
  return key;
}

hash_key draw_key() {
  hash_key key;
  if (!list_os_random(key.words, sizeof key.words)) key = key_from_the_run();
  return key;
}

// ---- slots and leaders --------------------------------------------------

list_index *make_index(list_header *list, unsigned slot_count) {
  auto *index = static_cast<list_index *>(take_memory(sizeof(list_index)));
  if (index == nullptr) return nullptr;
  size_t size = slot_count * sizeof(index_slot);
  index->slots = static_cast<index_slot *>(take_sized_block(list, &size));
  if (index->slots == nullptr) {
    give_back(index);
    return nullptr;
  }
  index->slot_count = slot_count;
  index->block_size = size;
  return index;
}

void release_index(list_index *index) {
  if (index == nullptr) return;
  give_back_sized_block(index->slots, index->block_size);
  give_back(index);
}

// The slot of the leader named `text`, or the free slot where it would go.
index_slot *slot_for(const list_header *list, unsigned hash, const char *text) {
  list_index *index = list->index;
  const unsigned mask = index->slot_count - 1;
  for (unsigned i = hash & mask;; i = (i + 1) & mask) {
    index_slot *slot = &index->slots[i];
    if (slot->leader == NO_NODE ||
        (slot->hash == hash && compare_text(node_at(list, slot->leader)->name, text) == 0)) {
      return slot;
    }
  }
}

list_node *find_leader(const list_header *list, unsigned hash, const char *text) {
  const index_slot *slot = slot_for(list, hash, text);
  return slot->leader == NO_NODE ? nullptr : node_at(list, slot->leader);
}

// The caller has made room (make_room, or an index sized for the names).
void link_leader(list_header *list, node_ref ref, unsigned hash) {
  index_slot *slot = slot_for(list, hash, node_at(list, ref)->name);
  slot->leader = ref;
  slot->hash = hash;
  ++list->index->leader_count;
}

bool has_room(const list_index *index) {
  return index->leader_count < index->slot_count / 4 * 3;
}

// Whether the index can take one more name, doubling it when it is full.
bool make_room(list_header *list) {
  list_index *old_index = list->index;
  if (has_room(old_index)) return true;
  if (old_index->slot_count >= MAX_SLOTS) return false;
  list_index *index = make_index(list, old_index->slot_count * 2);
  if (index == nullptr) return false;
  // The leaders' names are all different and their hashes are in their
  // slots: moving them reads no node, where reading each would be a wait
  // on memory per name.
  const unsigned mask = index->slot_count - 1;
  for (unsigned i = 0; i < old_index->slot_count; ++i) {
    const index_slot &old_slot = old_index->slots[i];
    if (old_slot.leader == NO_NODE) continue;
    unsigned place = old_slot.hash & mask;
    while (index->slots[place].leader != NO_NODE) place = (place + 1) & mask;
    index->slots[place] = old_slot;
  }
  index->leader_count = old_index->leader_count;
  release_index(old_index);
  list->index = index;
  return true;
}

void add_leader(list_header *list, node_ref ref, unsigned hash) {
  list->index->missed_valid = false;
  link_leader(list, ref, hash);
}

// The chunks of a list in the order of their addresses, to find the
// reference of a node met in the chain: a node keeps no reference of its
// own, where four more bytes each would be room for a name.
struct chunk_place {
  const char *start;
  unsigned number;
};

chunk_place *chunks_by_address(const list_header *list) {
  auto *places =
      static_cast<chunk_place *>(take_memory((list->chunk_count + 1) * sizeof(chunk_place)));
  if (places == nullptr) return nullptr;
  for (unsigned i = 0; i < list->chunk_count; ++i) {
    chunk_place place{reinterpret_cast<const char *>(list->chunks[i]), i};
    unsigned at = i;
    for (; at > 0 && places[at - 1].start > place.start; --at) places[at] = places[at - 1];
    places[at] = place;
  }
  return places;
}

node_ref ref_of(const list_header *list, const chunk_place *places, const list_node *node) {
  const char *address = reinterpret_cast<const char *>(node);
  unsigned low = 0;
  unsigned high = list->chunk_count;  // the chunk is below high
  while (high - low > 1) {
    const unsigned middle = low + (high - low) / 2;
    if (places[middle].start <= address) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return node_ref_in(list, places[low].number, node);
}

// Builds the index over the chain with room for `names` names; false when
// there is no memory for it (the list has none then).
bool build_index(list_header *list, unsigned names) {
  unsigned slot_count = MIN_SLOTS;
  while (slot_count / 4 * 3 < names && slot_count < MAX_SLOTS) slot_count *= 2;
  if (slot_count / 4 * 3 < names) return false;
  chunk_place *places = chunks_by_address(list);
  if (places == nullptr) return false;
  list->index = make_index(list, slot_count);
  if (list->index == nullptr) {
    give_back(places);
    return false;
  }
  const list_node *node = list->head;
  for (int count = 0; count < list->num; ++count, node = node->next) {
    // In chain order, so that the first node of each name leads it.
    const unsigned hash = hash_text(node->name);
    if (find_leader(list, hash, node->name) == nullptr) {
      link_leader(list, ref_of(list, places, node), hash);
    }
  }
  give_back(places);
  return true;
}

// Whether the last lookup that missed was for this very name, and nothing
// named so has joined the index since.
bool known_missing(const list_index *index, const char *name) {
  return index->missed_valid && compare_text(index->missed_name, name) == 0;
}

}  // namespace

hash_key &process_key() {
  static hash_key key = draw_key();
  return key;
}

// The string, cut as compare_text cuts it, hashed by SipHash-1-3 under the
// process's key. With a hash that anyone can compute, a file can be made
// whose names all fall on a few slots, and each lookup then reads through
// all of them; a keyed hash built against that leaves no way to aim at a
// slot without the key. The 1-3 rounds variant is the one hash tables use:
// about as cheap as a plain multiply-and-xor hash on names of ten to twenty
// bytes. The index takes the low bits of the low 32 bits.
unsigned hash_text(const char *text) {
  return static_cast<unsigned>(
      highwayhash::SipHash13(process_key().words, text, text_length(text)));
}

// Hashing the name again would double the hashing of a merge.
unsigned hash_of_new_name(const list_header *list, const char *name) {
  const list_index *index = list->index;
  if (index != nullptr && known_missing(index, name)) return index->missed_hash;
  return hash_text(name);
}

list_index *index_of(list_header *list) {
  list->index_wanted = true;
  if (list->index == nullptr) build_index(list, static_cast<unsigned>(list->num));
  return list->index;
}

list_node *index_find(list_header *list, const char *text) {
  return index_find_hashed(list, text, hash_text(text));
}

list_node *index_find_hashed(list_header *list, const char *text, unsigned hash) {
  list_node *leader = find_leader(list, hash, text);
  if (leader == nullptr) {
    list_index *index = list->index;
    index->missed_valid = true;
    index->missed_hash = hash;
    copy_text(index->missed_name, text);
  }
  return leader;
}

// A table of a million names is far larger than the caches: each lookup
// waits on memory for its slot, and a found name again for its node. A
// caller that knows its next names asks for their memory early, so that
// the waits overlap.
void index_fetch_slot(const list_header *list, unsigned hash) {
  const list_index *index = list->index;
  __builtin_prefetch(&index->slots[hash & (index->slot_count - 1)]);
}

// Only reads slots, most likely fetched already: the first one in the run
// whose hash matches names the node a lookup compares first. A node's name
// and type follow its record in the same piece of memory (list.cpp), so
// the node's first lines hold all that the lookup and its answer read of a
// short entry.
void index_fetch_leader(const list_header *list, unsigned hash) {
  constexpr size_t NODE_LINES = 2;
  constexpr size_t LINE_SIZE = 64;
  const list_index *index = list->index;
  const unsigned mask = index->slot_count - 1;
  for (unsigned i = hash & mask;; i = (i + 1) & mask) {
    const index_slot &slot = index->slots[i];
    if (slot.leader == NO_NODE) return;
    if (slot.hash == hash) {
      const char *node = reinterpret_cast<const char *>(node_at(list, slot.leader));
      for (size_t line = 0; line < NODE_LINES; ++line) __builtin_prefetch(node + line * LINE_SIZE);
      return;
    }
  }
}

// Building here covers a list that wanted its index when memory was
// wanting, and one whose re-ordering dropped it.
bool ready_index_for(list_header *list, const char *name, unsigned hash, list_node **leader) {
  *leader = nullptr;
  if (list->index == nullptr) {
    if (!list->index_wanted) return true;
    if (!build_index(list, static_cast<unsigned>(list->num) + 1)) return false;
  }
  if (!known_missing(list->index, name)) {
    *leader = find_leader(list, hash, name);
    if (*leader != nullptr) return true;
  }
  return make_room(list);
}

void note_appended(list_header *list, node_ref ref, unsigned hash, const list_node *leader) {
  if (list->index == nullptr || leader != nullptr) return;
  add_leader(list, ref, hash);
}

// A node linked in front of its name's leader takes the leader's place.
void note_inserted(list_header *list, node_ref ref, unsigned hash, bool preceded) {
  if (list->index == nullptr) return;
  const list_node *node = node_at(list, ref);
  index_slot *slot = slot_for(list, hash, node->name);
  if (slot->leader == NO_NODE) {
    add_leader(list, ref, hash);
  } else if (!preceded) {
    slot->leader = ref;
  }
}

void drop_index(list_header *list) {
  release_index(list->index);
  list->index = nullptr;
}
