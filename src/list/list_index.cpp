// The name index. The nodes whose name comes first in chain order
// ("leaders") sit in an open-address table of slots, each with the leader's
// hash beside it, so that a lookup of a missing name mostly reads the table
// alone; each leader heads the nodes of the same name by same_name (in no
// particular order). A lookup by name still answers with the node that a
// walk from head would meet first.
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
#include "list_test_seams.h"
#include "list_values.h"

struct index_slot {
  list_node *leader;  // null: the slot is free
  unsigned hash;
};

struct list_index {
  unsigned slot_count;    // a power of two
  unsigned leader_count;  // distinct names, below slot_count
  index_slot *slots;      // in the same block
  size_t block_size;      // bytes of that block
  bool missed_valid;      // no node named missed_name is in the index
  unsigned missed_hash;
  char missed_name[LIST_SLOT_SIZE];
};

namespace {

constexpr unsigned MIN_SLOTS = 16;
constexpr unsigned MAX_SLOTS = 0x40000000u;  // doubling stays within unsigned

static_assert(sizeof(list_index) % alignof(index_slot) == 0, "slots follow the index aligned");

// ---- the hash of names --------------------------------------------------

struct hash_key {
  highwayhash::HH_U64 words[2];
};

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

// The key of the name hash, the same for every list of the process. It is
// drawn when the first name is hashed, where nothing can skip it.
hash_key &process_key() {
  static hash_key key = draw_key();
  return key;
}

// ---- slots and leaders --------------------------------------------------

list_index *make_index(unsigned slot_count) {
  size_t size = sizeof(list_index) + slot_count * sizeof(index_slot);
  auto *index = static_cast<list_index *>(take_sized_block(&size));
  if (index == nullptr) return nullptr;
  index->slot_count = slot_count;
  index->slots = reinterpret_cast<index_slot *>(index + 1);
  index->block_size = size;
  return index;
}

void release_index(list_index *index) {
  if (index != nullptr) give_back_sized_block(index, index->block_size);
}

// The slot of the leader named `text`, or the free slot where it would go.
index_slot *slot_for(list_index *index, unsigned hash, const char *text) {
  const unsigned mask = index->slot_count - 1;
  for (unsigned i = hash & mask;; i = (i + 1) & mask) {
    index_slot *slot = &index->slots[i];
    if (slot->leader == nullptr ||
        (slot->hash == hash && compare_text(slot->leader->name, text) == 0)) {
      return slot;
    }
  }
}

list_node *find_leader(list_index *index, unsigned hash, const char *text) {
  return slot_for(index, hash, text)->leader;
}

// The caller has made room (make_room, or an index sized for the names).
void link_leader(list_index *index, list_node *node) {
  index_slot *slot = slot_for(index, node->name_hash, node->name);
  slot->leader = node;
  slot->hash = node->name_hash;
  ++index->leader_count;
}

bool has_room(const list_index *index) {
  return index->leader_count < index->slot_count / 4 * 3;
}

// Whether the index can take one more name, doubling it when it is full.
bool make_room(list_header *list) {
  list_index *old_index = list->index;
  if (has_room(old_index)) return true;
  if (old_index->slot_count >= MAX_SLOTS) return false;
  list_index *index = make_index(old_index->slot_count * 2);
  if (index == nullptr) return false;
  // The leaders' names are all different and their hashes are in their
  // slots: moving them reads no node, where reading each would be a wait
  // on memory per name.
  const unsigned mask = index->slot_count - 1;
  for (unsigned i = 0; i < old_index->slot_count; ++i) {
    const index_slot &old_slot = old_index->slots[i];
    if (old_slot.leader == nullptr) continue;
    unsigned place = old_slot.hash & mask;
    while (index->slots[place].leader != nullptr) place = (place + 1) & mask;
    index->slots[place] = old_slot;
  }
  index->leader_count = old_index->leader_count;
  release_index(old_index);
  list->index = index;
  return true;
}

void add_follower(list_node *leader, list_node *node) {
  node->same_name = leader->same_name;
  leader->same_name = node;
}

void add_leader(list_index *index, list_node *node) {
  index->missed_valid = false;
  link_leader(index, node);
}

// `node` now comes first among the nodes of its name: it takes the place
// of the former leader in its slot.
void replace_leader(list_index *index, list_node *leader, list_node *node) {
  slot_for(index, leader->name_hash, leader->name)->leader = node;
  node->same_name = leader;
}

// Builds the index over the chain with room for `names` names; false when
// there is no memory for it (the list has none then).
bool build_index(list_header *list, unsigned names) {
  unsigned slot_count = MIN_SLOTS;
  while (slot_count / 4 * 3 < names && slot_count < MAX_SLOTS) slot_count *= 2;
  if (slot_count / 4 * 3 < names) return false;
  list_index *index = make_index(slot_count);
  if (index == nullptr) return false;
  list_node *node = list->head;
  for (int count = 0; count < list->num; ++count, node = node->next) {
    // In chain order, so that the first node of each name leads it.
    node->same_name = nullptr;
    list_node *leader = find_leader(index, node->name_hash, node->name);
    if (leader != nullptr) {
      add_follower(leader, node);
    } else {
      link_leader(index, node);
    }
  }
  list->index = index;
  return true;
}

// Whether the last lookup that missed was for this very name, and nothing
// named so has joined the index since.
bool known_missing(const list_index *index, const char *name) {
  return index->missed_valid && compare_text(index->missed_name, name) == 0;
}

}  // namespace

void list_set_hash_key(const unsigned long long key[2], unsigned long long previous[2]) {
  hash_key &in_force = process_key();
  if (previous != nullptr) {
    previous[0] = in_force.words[0];
    previous[1] = in_force.words[1];
  }
  in_force.words[0] = key[0];
  in_force.words[1] = key[1];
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

bool named_alike(const list_node *first, const list_node *second) {
  return first->name_hash == second->name_hash && compare_text(first->name, second->name) == 0;
}

list_index *index_of(list_header *list) {
  list->index_wanted = true;
  if (list->index == nullptr) build_index(list, static_cast<unsigned>(list->num));
  return list->index;
}

list_node *index_find(list_index *index, const char *text) {
  return index_find_hashed(index, text, hash_text(text));
}

list_node *index_find_hashed(list_index *index, const char *text, unsigned hash) {
  list_node *leader = find_leader(index, hash, text);
  if (leader == nullptr) {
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
void index_fetch_slot(const list_index *index, unsigned hash) {
  __builtin_prefetch(&index->slots[hash & (index->slot_count - 1)]);
}

// Only reads slots, most likely fetched already: the first one in the run
// whose hash matches names the node a lookup compares first. A node's name
// and type follow it in the same piece of memory (list.cpp), so the node's
// first lines hold all that the lookup and its answer read of a short entry.
void index_fetch_leader(const list_index *index, unsigned hash) {
  constexpr size_t NODE_LINES = 3;
  constexpr size_t LINE_SIZE = 64;
  const unsigned mask = index->slot_count - 1;
  for (unsigned i = hash & mask;; i = (i + 1) & mask) {
    const index_slot &slot = index->slots[i];
    if (slot.leader == nullptr) return;
    if (slot.hash == hash) {
      const char *node = reinterpret_cast<const char *>(slot.leader);
      for (size_t line = 0; line < NODE_LINES; ++line) __builtin_prefetch(node + line * LINE_SIZE);
      return;
    }
  }
}

// Building here covers a list that wanted its index when memory was
// wanting, and one whose re-ordering dropped it.
bool ready_index_for(list_header *list, const list_node *node, list_node **leader) {
  *leader = nullptr;
  if (list->index == nullptr) {
    if (!list->index_wanted) return true;
    if (!build_index(list, static_cast<unsigned>(list->num) + 1)) return false;
  }
  if (!known_missing(list->index, node->name)) {
    *leader = find_leader(list->index, node->name_hash, node->name);
    if (*leader != nullptr) return true;
  }
  return make_room(list);
}

void note_appended(list_header *list, list_node *node, list_node *leader) {
  if (list->index == nullptr) return;
  node->same_name = nullptr;
  if (leader != nullptr) {
    add_follower(leader, node);
  } else {
    add_leader(list->index, node);
  }
}

void note_inserted(list_header *list, list_node *node, bool preceded) {
  if (list->index == nullptr) return;
  node->same_name = nullptr;
  list_node *leader = find_leader(list->index, node->name_hash, node->name);
  if (leader == nullptr) {
    add_leader(list->index, node);
  } else if (preceded) {
    add_follower(leader, node);
  } else {
    replace_leader(list->index, leader, node);
  }
}

void drop_index(list_header *list) {
  release_index(list->index);
  list->index = nullptr;
}
