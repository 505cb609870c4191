// The typed list: nodes, insertion, lookup, update, re-ordering and release.
//
// Each node is one piece of memory: the node record, then its name value,
// then its type value, each sized to what it holds (at least kMinValueSize
// bytes, a multiple of 8), carved from the list's chunks (see list_chunk). A
// type that outgrows its room on list_update moves to a block of its own.
// Lookups by a string name go through a hash index of the names (see
// list_index), built on first use and kept exact from then on.
#include "list.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "highwayhash/sip_hash.h"
#include "list_chunk_memory.h"
#include "list_random.h"
#include "list_report.h"
#include "list_values.h"

// The name index. Every node's name, read as a string, is hashed. The nodes
// whose name comes first in chain order ("leaders") sit in an open-address
// table of slots, each with the leader's hash beside it, so that a lookup of
// a missing name mostly reads the table alone; each leader heads the nodes
// of the same name by same_name (in no particular order). A lookup by name
// still answers with the node that a walk from head would meet first.
//
// A merge looks a key up and, when it is missing, appends it at once. The
// index remembers the name its last lookup missed, so that such an append
// need not look it up a second time.
//
// The index never fills past three quarters of its slots: beyond that the
// runs of taken slots that a lookup reads grow long. An operation that
// would take a new name into a full index and cannot double it fails for
// want of memory instead, before anything in the list changes.
struct index_slot {
  list_node *leader;  // null: the slot is free
  unsigned hash;
};

struct list_index {
  unsigned slot_count;    // a power of two
  unsigned leader_count;  // distinct names, below slot_count
  index_slot *slots;      // in the same heap block
  size_t block_size;      // bytes of that block
  bool missed_valid;      // no node named missed_name is in the index
  unsigned missed_hash;
  char missed_name[LIST_SLOT_SIZE];
};

namespace {

// Every value storage holds at least this much, zero-filled past its value,
// so that any kind read from any storage (a double from an int name, a
// string from a double) stays inside it and finds a terminator.
constexpr size_t kMinValueSize = 16;
constexpr size_t kValueAlign = 8;  // doubles and references
constexpr unsigned kMinSlots = 16;
constexpr unsigned kMaxSlots = 0x40000000u;  // doubling stays within unsigned

static_assert(sizeof(list_node) % kValueAlign == 0, "values follow the node aligned");
static_assert(sizeof(list_index) % alignof(index_slot) == 0, "slots follow the index aligned");
static_assert(LIST_SLOT_SIZE <= 0xFFFF, "type_capacity holds any string storage");

constexpr char kNoSuchNature[] = "There is no such nature of list.\n";

// ---- allocation ---------------------------------------------------------

// Allocations still allowed before they fail; negative: no limit.
int allocations_left = -1;

// The one way this module takes memory, so that tests can exhaust it.
// Blocks come back zero-filled.
void *take_memory(size_t size) {
  if (allocations_left == 0) return nullptr;
  if (allocations_left > 0) --allocations_left;
  return std::calloc(1, size);
}

void give_back(void *block) {
  std::free(block);
}

// ---- the hash of names --------------------------------------------------

// The key of the name hash, the same for every list of the process.
highwayhash::HH_U64 hash_key[2];
bool hash_keyed = false;

// Without randomness from the system the key still differs from run to run
// and is not known when a file is made: the clocks at their finest and the
// places where the system put the stack and the code (address-space
// randomisation), mixed by the hash itself. A fixed key would silently give
// the flooding back.
void key_from_the_run() {
  int on_the_stack = 0;
  const highwayhash::HH_U64 material[] = {
      static_cast<highwayhash::HH_U64>(std::chrono::steady_clock::now().time_since_epoch().count()),
      static_cast<highwayhash::HH_U64>(std::chrono::system_clock::now().time_since_epoch().count()),
      reinterpret_cast<std::uintptr_t>(&on_the_stack),
      reinterpret_cast<std::uintptr_t>(&key_from_the_run),
  };
  const char *bytes = reinterpret_cast<const char *>(material);
  const highwayhash::HH_U64 mixer[2] = {material[0], material[2]};
  hash_key[0] = highwayhash::SipHash13(mixer, bytes, sizeof material);
  const highwayhash::HH_U64 second_mixer[2] = {hash_key[0], material[1]};
  hash_key[1] = highwayhash::SipHash13(second_mixer, bytes, sizeof material);
}

// The key is drawn when the first name is hashed, where nothing can skip it.
void key_the_hash() {
  if (hash_keyed) return;
  if (!list_os_random(hash_key, sizeof hash_key)) key_from_the_run();
  hash_keyed = true;
}

}  // namespace

// Nodes are carved from large blocks that the list owns and releases with
// itself: one heap block per node would spend most of a merge in the
// allocator. A node given back before the list goes keeps its room.
struct list_chunk {
  list_chunk *next;
  size_t used;
  size_t size;
};

namespace {

constexpr size_t kChunkSize = LIST_CHUNK_ALIGN;
// Nodes larger than this take a heap block of their own.
constexpr size_t kChunkedNodeMax = kChunkSize / 16;
static_assert(sizeof(list_chunk) % 8 == 0, "nodes follow the chunk record aligned");

// Zeroed room for a node of `size` bytes (a multiple of 8), counted as one
// allocation like any other.
list_node *take_node_memory(list_header *list, size_t size) {
  if (size > kChunkedNodeMax) return static_cast<list_node *>(take_memory(size));
  if (allocations_left == 0) return nullptr;
  list_chunk *chunk = list->chunks;
  if (chunk == nullptr || chunk->size - chunk->used < size) {
    chunk = static_cast<list_chunk *>(take_chunk_memory(kChunkSize));
    if (chunk == nullptr) return nullptr;
    chunk->next = list->chunks;
    chunk->used = sizeof(list_chunk);
    chunk->size = kChunkSize;
    list->chunks = chunk;
  }
  if (allocations_left > 0) --allocations_left;
  auto *node = reinterpret_cast<list_node *>(reinterpret_cast<char *>(chunk) + chunk->used);
  chunk->used += size;
  node->in_chunk = 1;
  return node;
}

void release_chunks(list_header *list) {
  while (list->chunks != nullptr) {
    list_chunk *following = list->chunks->next;
    give_back_chunk_memory(list->chunks, list->chunks->size);
    list->chunks = following;
  }
}

// ---- values -------------------------------------------------------------

enum value_kind { KIND_NONE, KIND_STR, KIND_INT, KIND_DBL, KIND_LST, KIND_FIL };

struct nature_kinds {
  value_kind name;
  value_kind type;
};

nature_kinds kinds_of(int nature) {
  switch (nature) {
    case NATURE_STR_STR:
      return {KIND_STR, KIND_STR};
    case NATURE_STR_INT:
      return {KIND_STR, KIND_INT};
    case NATURE_STR_NUL:
      return {KIND_STR, KIND_NONE};
    case NATURE_INT_INT:
      return {KIND_INT, KIND_INT};
    case NATURE_INT_DBL:
      return {KIND_INT, KIND_DBL};
    case NATURE_INT_NUL:
      return {KIND_INT, KIND_NONE};
    case NATURE_INT_STR:
      return {KIND_INT, KIND_STR};
    case NATURE_INT_LST:
      return {KIND_INT, KIND_LST};
    case NATURE_DBL_DBL:
      return {KIND_DBL, KIND_DBL};
    case NATURE_DBL_STR:
      return {KIND_DBL, KIND_STR};
    case NATURE_DBL_NUL:
      return {KIND_DBL, KIND_NONE};
    case NATURE_FIL_INT:
      return {KIND_FIL, KIND_INT};
    default:
      return {KIND_NONE, KIND_NONE};
  }
}

bool insert_handles(int nature) {
  switch (nature) {
    case NATURE_STR_STR:
    case NATURE_STR_INT:
    case NATURE_INT_INT:
    case NATURE_INT_STR:
    case NATURE_INT_LST:
    case NATURE_DBL_STR:
      return true;
    default:
      return false;
  }
}

size_t text_length(const char *text) {
  return strnlen(text, LIST_STRING_MAX);
}

// Strings are compared as if cut at LIST_STRING_MAX characters, the way
// they are stored; unsigned bytes, strcmp order.
int compare_text(const char *first, const char *second) {
  return std::strncmp(first, second, LIST_STRING_MAX);
}

// Copies a string cut at LIST_STRING_MAX characters, with its terminator;
// `destination` has room for LIST_SLOT_SIZE bytes.
void copy_text(void *destination, const char *source) {
  const size_t length = text_length(source);
  std::memmove(destination, source, length);
  static_cast<char *>(destination)[length] = '\0';
}

size_t round_up(size_t size) {
  return (size + kValueAlign - 1) / kValueAlign * kValueAlign;
}

size_t text_storage_size(const char *text) {
  const size_t needed = round_up(text_length(text) + 1);
  return needed < kMinValueSize ? kMinValueSize : needed;
}

size_t storage_size(value_kind kind, const void *argument) {
  if (kind == KIND_STR && argument != nullptr) {
    return text_storage_size(static_cast<const char *>(argument));
  }
  return kMinValueSize;
}

// Fills a zeroed storage from an argument passed as its kind says: a string
// or a location to copy from, or (list, file reference) the reference itself.
void store_value(char *storage, value_kind kind, const void *argument) {
  switch (kind) {
    case KIND_STR:
      if (argument != nullptr) copy_text(storage, static_cast<const char *>(argument));
      break;
    case KIND_INT:
      std::memcpy(storage, argument, sizeof(int));
      break;
    case KIND_DBL:
      std::memcpy(storage, argument, sizeof(double));
      break;
    case KIND_LST:
    case KIND_FIL:
      write_reference(storage, argument);
      break;
    case KIND_NONE:
      break;
  }
}

// The string, cut as compare_text cuts it, hashed by SipHash-1-3 under the
// process's key. With a hash that anyone can compute, a file can be made
// whose names all fall on a few slots, and each lookup then reads through
// all of them; a keyed hash built against that leaves no way to aim at a
// slot without the key. The 1-3 rounds variant is the one hash tables use:
// about as cheap as a plain multiply-and-xor hash on names of ten to twenty
// bytes. The index takes the low bits of the low 32 bits.
unsigned hash_text(const char *text) {
  key_the_hash();
  return static_cast<unsigned>(highwayhash::SipHash13(hash_key, text, text_length(text)));
}

// ---- nodes --------------------------------------------------------------

// The hash of a new node's stored name. A merge appends the very name that
// its last lookup missed, whose hash the index still holds: hashing it again
// would double the hashing of a merge.
unsigned hash_of_new_name(const list_header *list, const char *name) {
  const list_index *index = list->index;
  if (index != nullptr && index->missed_valid && compare_text(index->missed_name, name) == 0) {
    return index->missed_hash;
  }
  return hash_text(name);
}

// A node whose values are read from the arguments by `kinds`; null when
// memory is exhausted.
list_node *make_node(list_header *list, int nature, nature_kinds kinds, const void *name,
                     const void *type) {
  const size_t name_size = storage_size(kinds.name, name);
  const size_t type_size = storage_size(kinds.type, type);
  list_node *node = take_node_memory(list, sizeof(list_node) + name_size + type_size);
  if (node == nullptr) return nullptr;
  node->nature = nature;
  node->name = reinterpret_cast<char *>(node + 1);
  node->type = node->name + name_size;
  node->type_capacity = static_cast<unsigned short>(type_size);
  store_value(node->name, kinds.name, name);
  store_value(node->type, kinds.type, type);
  node->name_hash = hash_of_new_name(list, node->name);
  return node;
}

void release_node(list_node *node) {
  if (node->type_own_block != 0) give_back(node->type);
  if (node->in_chunk == 0) give_back(node);
}

// Replaces a node's type by a string. The storage ends in a zero byte before
// and after, whatever kinds were written into it in between, since only a
// string reaches its last byte and then ends there. 0 when a larger block
// is needed and cannot be had (node unchanged).
int store_text_type(list_node *node, const char *text) {
  const size_t length = text_length(text);
  if (length + 1 <= node->type_capacity) {
    std::memmove(node->type, text, length);
    node->type[length] = '\0';
    return 1;
  }
  const size_t size = text_storage_size(text);
  auto *block = static_cast<char *>(take_memory(size));
  if (block == nullptr) return 0;
  std::memcpy(block, text, length);  // the text may be the old type: copy first
  if (node->type_own_block != 0) give_back(node->type);
  node->type = block;
  node->type_capacity = static_cast<unsigned short>(size);
  node->type_own_block = 1;
  return 1;
}

// ---- the name index -----------------------------------------------------

// Large indexes take chunk memory, for the page faults it saves.
list_index *make_index(unsigned slot_count) {
  size_t size = sizeof(list_index) + slot_count * sizeof(index_slot);
  list_index *index = nullptr;
  if (size < LIST_CHUNK_ALIGN) {
    index = static_cast<list_index *>(take_memory(size));
  } else if (allocations_left != 0) {
    size = (size + LIST_CHUNK_ALIGN - 1) / LIST_CHUNK_ALIGN * LIST_CHUNK_ALIGN;
    index = static_cast<list_index *>(take_chunk_memory(size));
    if (index != nullptr && allocations_left > 0) --allocations_left;
  }
  if (index == nullptr) return nullptr;
  index->slot_count = slot_count;
  index->slots = reinterpret_cast<index_slot *>(index + 1);
  index->block_size = size;
  return index;
}

void release_index(list_index *index) {
  if (index == nullptr) return;
  if (index->block_size < LIST_CHUNK_ALIGN) {
    give_back(index);
  } else {
    give_back_chunk_memory(index, index->block_size);
  }
}

void drop_index(list_header *list) {
  release_index(list->index);
  list->index = nullptr;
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
  if (old_index->slot_count >= kMaxSlots) return false;
  list_index *index = make_index(old_index->slot_count * 2);
  if (index == nullptr) return false;
  for (unsigned i = 0; i < old_index->slot_count; ++i) {
    if (old_index->slots[i].leader != nullptr) link_leader(index, old_index->slots[i].leader);
  }
  release_index(old_index);
  list->index = index;
  return true;
}

void add_follower(list_node *leader, list_node *node) {
  node->same_name = leader->same_name;
  leader->same_name = node;
}

// Builds the index over the chain with room for `names` names; false when
// there is no memory for it (the list has none then).
bool build_index(list_header *list, unsigned names) {
  unsigned slot_count = kMinSlots;
  while (slot_count / 4 * 3 < names && slot_count < kMaxSlots) slot_count *= 2;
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
bool known_missing(const list_index *index, const list_node *node) {
  return index->missed_valid && index->missed_hash == node->name_hash &&
         compare_text(index->missed_name, node->name) == 0;
}

void remember_miss(list_index *index, unsigned hash, const char *text) {
  index->missed_valid = true;
  index->missed_hash = hash;
  copy_text(index->missed_name, text);
}

void add_leader(list_index *index, list_node *node) {
  index->missed_valid = false;
  link_leader(index, node);
}

// Makes the index ready to take `node` before the node is linked, so that
// a failure leaves the list as it was: builds it when a lookup has asked
// for it and none is there (memory wanting then, or re-ordering dropped
// it), and makes room when the name is new. *leader receives the node that
// leads the name, null for a new name. false when memory is wanting.
bool ready_index_for(list_header *list, const list_node *node, list_node **leader) {
  *leader = nullptr;
  if (list->index == nullptr) {
    if (!list->index_wanted) return true;
    if (!build_index(list, static_cast<unsigned>(list->num) + 1)) return false;
  }
  if (!known_missing(list->index, node)) {
    *leader = find_leader(list->index, node->name_hash, node->name);
    if (*leader != nullptr) return true;
  }
  return make_room(list);
}

// Takes an appended node in; `leader` as ready_index_for gave it.
void note_appended(list_header *list, list_node *node, list_node *leader) {
  if (list->index == nullptr) return;
  node->same_name = nullptr;
  if (leader != nullptr) {
    add_follower(leader, node);
  } else {
    add_leader(list->index, node);
  }
}

// `node` now comes first among the nodes of its name: it takes the place
// of the former leader in its slot.
void replace_leader(list_index *index, list_node *leader, list_node *node) {
  slot_for(index, leader->name_hash, leader->name)->leader = node;
  node->same_name = leader;
}

// Takes an inserted node in, after ready_index_for. `preceded` tells
// whether a node of the same name comes before `node` in the chain; only
// then does the former leader keep its place.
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

// The index of the list, built now if it has none; null when there is no
// memory for it: the caller then walks the chain, and the next append or
// insert builds the index or fails.
list_index *index_of(list_header *list) {
  list->index_wanted = true;
  if (list->index == nullptr) build_index(list, static_cast<unsigned>(list->num));
  return list->index;
}

bool has_text_name(int nature) {
  return nature == NATURE_STR_STR || nature == NATURE_STR_INT || nature == NATURE_STR_NUL;
}

// ---- matching -----------------------------------------------------------

// Whether a node's name equals the given one, both read by `nature`.
bool name_matches(int nature, const list_node *node, const void *name) {
  switch (kinds_of(nature).name) {
    case KIND_STR:
      return compare_text(node->name, static_cast<const char *>(name)) == 0;
    case KIND_INT:
      return read_int(node->name) == read_int(name);
    case KIND_DBL:
      return read_double(node->name) == read_double(name);
    case KIND_FIL:
      return read_reference(node->name) == name;
    case KIND_LST:
    case KIND_NONE:
      return false;
  }
  return false;
}

// The first node in chain order whose name matches, reading every node by
// `nature`; null when none does.
list_node *find_by_name(list_header *list, int nature, const void *name) {
  if (has_text_name(nature)) {
    list_index *index = index_of(list);
    const auto *text = static_cast<const char *>(name);
    if (index != nullptr) {
      const unsigned hash = hash_text(text);
      list_node *leader = find_leader(index, hash, text);
      if (leader == nullptr) remember_miss(index, hash, text);
      return leader;
    }
  }
  list_node *node = list->head;
  for (int count = 0; count < list->num; ++count, node = node->next) {
    if (name_matches(nature, node, name)) return node;
  }
  return nullptr;
}

// Whether a node whose name already matched also has the given type, as
// list_exist reads it for `nature`.
bool type_matches_for_exist(int nature, const list_node *node, const void *type) {
  switch (nature) {
    case NATURE_STR_STR:
    case NATURE_INT_STR:
      return compare_text(node->type, static_cast<const char *>(type)) == 0;
    case NATURE_STR_INT:
    case NATURE_INT_INT:
      return read_int(node->type) == read_int(type);
    default:
      return true;  // 150, 250, 350: the type is not read
  }
}

bool search_type_matches(int match_mode, const char *node_type, const char *text) {
  switch (match_mode) {
    case 0:
      return std::strcmp(node_type, text) == 0;
    case 1:
      return std::strstr(node_type, text) != nullptr;
    case 2:
      return std::strstr(text, node_type) != nullptr;
    default:
      return false;
  }
}

// ---- ordered linking ----------------------------------------------------

enum placement { PLACE_PASS, PLACE_BEFORE, PLACE_DUPLICATE };

// Where a new node goes relative to the current one by the nature's rule.
// The values are given as storages, so that re-ordering by type can hand
// in a node's type as its name and its name as its type.
placement place_by_rule(int nature, const char *current_name, const char *current_type,
                        const char *new_name, const char *new_type) {
  switch (nature) {
    case NATURE_STR_STR: {
      const int names = compare_text(current_name, new_name);
      if (names == 0 && compare_text(current_type, new_type) == 0) return PLACE_DUPLICATE;
      return names >= 0 ? PLACE_BEFORE : PLACE_PASS;
    }
    case NATURE_STR_INT: {
      const int names = compare_text(current_name, new_name);
      if (names == 0 && read_int(current_type) == read_int(new_type)) return PLACE_DUPLICATE;
      return names >= 0 ? PLACE_BEFORE : PLACE_PASS;
    }
    case NATURE_INT_INT: {
      const int current = read_int(current_name);
      const int added = read_int(new_name);
      if (current == added && read_int(current_type) == read_int(new_type)) return PLACE_DUPLICATE;
      return current >= added ? PLACE_BEFORE : PLACE_PASS;
    }
    case NATURE_INT_STR: {
      const int current = read_int(current_name);
      const int added = read_int(new_name);
      const int types = compare_text(current_type, new_type);
      if (current == added && types == 0) return PLACE_DUPLICATE;
      return (current > added || (current == added && types >= 0)) ? PLACE_BEFORE : PLACE_PASS;
    }
    case NATURE_INT_LST:
      return read_int(current_name) <= read_int(new_name) ? PLACE_BEFORE : PLACE_PASS;
    case NATURE_DBL_STR: {
      const double current = read_double(current_name);
      const double added = read_double(new_name);
      if (current == added && compare_text(current_type, new_type) == 0) return PLACE_DUPLICATE;
      // A NaN has no place among numbers; it goes after all of them, and
      // after the NaNs that came before it.
      if (std::isnan(added)) return PLACE_PASS;
      return (std::isnan(current) || current >= added) ? PLACE_BEFORE : PLACE_PASS;
    }
    default:
      return PLACE_PASS;
  }
}

// Links `node` where the rule of `nature` (one that list_insert handles)
// puts it, with name and type exchanged when `by_type`. 0 for a duplicate:
// the node is then not linked and the list is unchanged.
int link_by_rule(list_header *list, list_node *node, int nature, bool by_type) {
  const char *new_name = by_type ? node->type : node->name;
  const char *new_type = by_type ? node->name : node->type;
  list_node *before = nullptr;
  list_node *current = list->head;
  bool preceded = false;  // by a node of the same name read as a string
  int count = 0;
  for (; count < list->num; ++count) {
    const char *current_name = by_type ? current->type : current->name;
    const char *current_type = by_type ? current->name : current->type;
    const placement place = place_by_rule(nature, current_name, current_type, new_name, new_type);
    if (place == PLACE_DUPLICATE) return 0;
    if (place == PLACE_BEFORE) break;
    if (list->index != nullptr && !preceded && current->name_hash == node->name_hash &&
        compare_text(current->name, node->name) == 0) {
      preceded = true;
    }
    before = current;
    current = current->next;
  }
  node->next = count < list->num ? current : nullptr;
  if (before == nullptr) {
    list->head = node;
  } else {
    before->next = node;
  }
  if (node->next == nullptr) list->tail = node;
  ++list->num;
  note_inserted(list, node, preceded);
  return 1;
}

// Takes the chain from the list, leaving it empty; the nodes stay linked by next.
list_node *detach_chain(list_header *list) {
  drop_index(list);
  list_node *chain = list->head;
  list->head = nullptr;
  list->tail = nullptr;
  list->num = 0;
  return chain;
}

// Re-links each node of a detached chain into `target` by its own nature,
// the way list_insert would place a copy of it. Nodes that list_insert
// would refuse are released: duplicates silently, natures it does not
// handle with its message.
void relink_chain(list_header *target, list_node *chain, bool by_type) {
  while (chain != nullptr) {
    list_node *node = chain;
    chain = chain->next;
    node->next = nullptr;
    if (!insert_handles(node->nature)) {
      std::fputs(kNoSuchNature, stdout);
      release_node(node);
    } else if (link_by_rule(target, node, node->nature, by_type) == 0) {
      release_node(node);
    }
  }
}

// Every failure for want of memory in an operation that changes the list.
int out_of_memory(list_header *list, const char *message, int line) {
  list->out_of_memory = true;
  list_report_error(message, line);
  return 0;
}

bool refused_by_orderby_type(int nature) {
  // Their name and type are of different kinds: exchanged, neither would
  // fit the other's place.
  return nature == NATURE_STR_INT || nature == NATURE_INT_STR || nature == NATURE_INT_LST ||
         nature == NATURE_DBL_STR;
}

}  // namespace

void list_fail_allocations_after(int count) {
  allocations_left = count < 0 ? -1 : count;
}

void list_set_hash_key(const unsigned long long key[2], unsigned long long previous[2]) {
  key_the_hash();
  if (previous != nullptr) {
    previous[0] = hash_key[0];
    previous[1] = hash_key[1];
  }
  hash_key[0] = key[0];
  hash_key[1] = key[1];
}

list_header *list_init() {
  auto *list = static_cast<list_header *>(take_memory(sizeof(list_header)));
  if (list == nullptr) return nullptr;
  list->mark = -999;
  return list;
}

int list_insert(list_header *list, int nature, const void *name, const void *type) {
  if (list == nullptr) return 0;
  const bool handled = insert_handles(nature);
  // The node is taken before the nature is looked at, so that memory
  // running out is reported whatever the nature.
  const nature_kinds kinds = handled ? kinds_of(nature) : nature_kinds{KIND_NONE, KIND_NONE};
  list_node *node = make_node(list, nature, kinds, name, type);
  if (node == nullptr) return out_of_memory(list, LIST_OUT_OF_MEMORY, LIST_LINE_INSERT);
  if (!handled) {
    std::fputs(kNoSuchNature, stdout);
    release_node(node);
    return 0;
  }
  list_node *leader = nullptr;
  if (!ready_index_for(list, node, &leader)) {
    release_node(node);
    return out_of_memory(list, LIST_OUT_OF_MEMORY, LIST_LINE_INSERT);
  }
  if (link_by_rule(list, node, nature, false) == 0) {
    release_node(node);
    return 0;
  }
  return 1;
}

int list_append(list_header *list, int nature, const void *name, const void *type) {
  if (list == nullptr) return 0;
  const bool new_sublist = nature == NATURE_INT_LST;
  list_node *node = make_node(list, nature, kinds_of(nature), name, new_sublist ? nullptr : type);
  if (node == nullptr) return out_of_memory(list, LIST_OUT_OF_MEMORY, LIST_LINE_APPEND);
  // Before the sublist: what fails after it would have to release it too.
  list_node *leader = nullptr;
  if (!ready_index_for(list, node, &leader)) {
    release_node(node);
    return out_of_memory(list, LIST_OUT_OF_MEMORY, LIST_LINE_APPEND);
  }
  if (new_sublist) {
    list_header *sublist = list_init();
    if (sublist == nullptr) {
      release_node(node);
      return out_of_memory(list, LIST_OUT_OF_MEMORY, LIST_LINE_APPEND);
    }
    write_reference(node->type, sublist);
  }
  if (list->num == 0) {
    list->head = node;
  } else {
    list->tail->next = node;
  }
  list->tail = node;
  ++list->num;
  note_appended(list, node, leader);
  return 1;
}

int list_search(list_header *list, int nature, const void *name, void *result) {
  if (list == nullptr || list->num <= 0) return 0;
  switch (nature) {
    case NATURE_STR_STR:
    case NATURE_STR_INT:
    case NATURE_INT_INT:
    case NATURE_INT_DBL:
    case NATURE_INT_STR:
    case NATURE_FIL_INT:
      break;
    default:
      return 0;
  }
  const list_node *node = find_by_name(list, nature, name);
  if (node == nullptr) return 0;
  switch (nature) {
    case NATURE_STR_STR:
    case NATURE_INT_STR:
      copy_text(result, node->type);
      break;
    case NATURE_INT_DBL:
      std::memcpy(result, node->type, sizeof(double));
      break;
    default:
      std::memcpy(result, node->type, sizeof(int));
      break;
  }
  return 1;
}

int list_update(list_header *list, int nature, const void *name, const void *value) {
  if (list == nullptr || list->num <= 0) return 0;
  switch (nature) {
    case NATURE_STR_STR:
    case NATURE_STR_INT:
    case NATURE_INT_INT:
    case NATURE_INT_DBL:
    case NATURE_INT_STR:
    case NATURE_INT_LST:
    case NATURE_FIL_INT:
      break;
    default:
      return 0;
  }
  list_node *node = find_by_name(list, nature, name);
  if (node == nullptr) return 0;
  switch (nature) {
    case NATURE_STR_STR:
    case NATURE_INT_STR:
      if (store_text_type(node, static_cast<const char *>(value)) == 0) {
        return out_of_memory(list, LIST_OUT_OF_MEMORY, LIST_LINE_UPDATE);
      }
      break;
    case NATURE_INT_DBL:
      std::memcpy(node->type, value, sizeof(double));
      break;
    case NATURE_INT_LST:
      write_reference(node->type, value);
      break;
    default:
      std::memcpy(node->type, value, sizeof(int));
      break;
  }
  return 1;
}

int list_exist(list_header *list, int nature, const void *name, const void *type) {
  if (list == nullptr || list->num <= 0) return 0;
  switch (nature) {
    case NATURE_STR_STR:
    case NATURE_STR_INT:
    case NATURE_STR_NUL:
    case NATURE_INT_INT:
    case NATURE_INT_NUL:
    case NATURE_INT_STR:
    case NATURE_DBL_NUL:
      break;
    default:
      return 0;
  }
  if (has_text_name(nature)) {
    list_index *index = index_of(list);
    if (index != nullptr) {
      const auto *text = static_cast<const char *>(name);
      for (const list_node *node = find_leader(index, hash_text(text), text); node != nullptr;
           node = node->same_name) {
        if (type_matches_for_exist(nature, node, type)) return 1;
      }
      return 0;
    }
  }
  const list_node *node = list->head;
  for (int count = 0; count < list->num; ++count, node = node->next) {
    if (name_matches(nature, node, name) && type_matches_for_exist(nature, node, type)) return 1;
  }
  return 0;
}

int list_search_type(list_header *list, int nature, int match_mode, void *name_result, void *type) {
  if (list == nullptr || list->num <= 0) return 0;
  const bool by_text = nature == NATURE_STR_STR || nature == NATURE_INT_STR;
  if (!by_text && nature != NATURE_STR_INT) return 0;
  if (by_text && (match_mode < 0 || match_mode > 2)) return 0;
  // The caller's text is overwritten on a match; compare against a copy.
  char text[LIST_SLOT_SIZE];
  std::memset(text, 0, sizeof text);
  if (by_text) copy_text(text, static_cast<const char *>(type));
  const list_node *node = list->head;
  for (int count = 0; count < list->num; ++count, node = node->next) {
    if (by_text) {
      if (!search_type_matches(match_mode, node->type, text)) continue;
      if (nature == NATURE_STR_STR) {
        copy_text(name_result, node->name);
      } else {
        std::memcpy(name_result, node->name, sizeof(int));
      }
      copy_text(type, node->type);
      return 1;
    }
    if (read_int(node->type) == read_int(type)) {
      copy_text(name_result, node->name);
      return 1;
    }
  }
  return 0;
}

int list_orderby_name(list_header *list) {
  if (list == nullptr) return 0;
  // The nodes are re-linked rather than copied: re-ordering takes no
  // memory, so no node can be lost to memory running out on the way.
  relink_chain(list, detach_chain(list), false);
  return 1;
}

int list_orderby_type(list_header *list) {
  if (list == nullptr) return 0;
  for (const list_node *node = list->head; node != nullptr; node = node->next) {
    if (refused_by_orderby_type(node->nature)) return 0;
  }
  // The working list is made before the chain is detached, so that a
  // failure leaves the list as it was instead of emptied.
  list_header *sorted = list_init();
  if (sorted == nullptr) {
    return out_of_memory(list, LIST_REORDER_OUT_OF_MEMORY, LIST_LINE_ORDERBY_TYPE);
  }
  relink_chain(sorted, detach_chain(list), true);
  list->head = sorted->head;
  list->tail = sorted->tail;
  list->num = sorted->num;
  sorted->head = nullptr;
  sorted->tail = nullptr;
  sorted->num = 0;
  list_free(&sorted);
  return 1;
}

int list_out_of_memory(const list_header *list) {
  return list != nullptr && list->out_of_memory ? 1 : 0;
}

void list_free(list_header **handle) {
  if (handle == nullptr || *handle == nullptr) return;
  list_header *list = *handle;
  list_node *node = list->head;
  for (int count = 0; count < list->num && node != nullptr; ++count) {
    list_node *following = node->next;
    release_node(node);
    node = following;
  }
  drop_index(list);
  release_chunks(list);
  give_back(list);
  *handle = nullptr;
}
