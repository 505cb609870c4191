// The typed list: the chain of nodes and the public operations on it.
//
// Each node is one piece of memory: the node record, then its name value,
// then its type value, each sized to what it holds (at least kMinValueSize
// bytes, a multiple of 8), carved from the list's chunks (list_memory.h). A
// type that outgrows its room on list_update moves to a block of its own.
// Lookups by a string name go through the index of the names (list_index.h).
#include "list.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "list_index.h"
#include "list_memory.h"
#include "list_report.h"
#include "list_values.h"

namespace {

// Every value storage holds at least this much, zero-filled past its value,
// so that any kind read from any storage (a double from an int name, a
// string from a double) stays inside it and finds a terminator.
constexpr size_t kMinValueSize = 16;
constexpr size_t kValueAlign = 8;  // doubles and references

static_assert(sizeof(list_node) % kValueAlign == 0, "values follow the node aligned");
static_assert(LIST_SLOT_SIZE <= 0xFFFF, "type_capacity holds any string storage");

constexpr char kNoSuchNature[] = "There is no such nature of list.\n";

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

// ---- nodes --------------------------------------------------------------

// A node whose values are read from the arguments by `kinds`; null when
// memory is exhausted.
list_node *make_node(list_header *list, int nature, nature_kinds kinds, const void *name,
                     const void *type) {
  const size_t name_size = storage_size(kinds.name, name);
  const size_t type_size = storage_size(kinds.type, type);
  bool carved = false;
  auto *node = static_cast<list_node *>(
      take_node_room(&list->chunks, sizeof(list_node) + name_size + type_size, &carved));
  if (node == nullptr) return nullptr;
  node->in_chunk = carved ? 1 : 0;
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
    if (index != nullptr) return index_find(index, static_cast<const char *>(name));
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
    if (list->index != nullptr && !preceded && named_alike(current, node)) preceded = true;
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
      for (const list_node *node = index_find(index, static_cast<const char *>(name));
           node != nullptr; node = node->same_name) {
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
  release_chunks(&list->chunks);
  give_back(list);
  *handle = nullptr;
}
