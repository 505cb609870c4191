// The typed list: the chain of nodes and the public operations on it.
//
// Each node is one piece of memory: the node record, then its name value,
// then its type value, each sized to what it holds (at least MIN_VALUE_SIZE
// bytes), the whole a multiple of 8 bytes, carved from the list's chunks
// (list_memory.h). A type that outgrows its room on list_update moves to a
// block of its own.
// Lookups by a string name go through the index of the names (list_index.h).
// What a nature means to each operation comes from its row in list_natures.h.
#include "list.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "list_index.h"
#include "list_memory.h"
#include "list_natures.h"
#include "list_report.h"
#include "list_values.h"

namespace {

// Every value storage holds at least this much, zero-filled past its value,
// so that any kind read from any storage (a double from an int name, a
// string from a double) stays inside it and finds a terminator. Values are
// read and written by copying (list_values.h): storages are byte-aligned,
// and a string takes only its length and terminator.
constexpr size_t MIN_VALUE_SIZE = 8;
constexpr size_t NODE_ALIGN = 8;  // the record's pointers

static_assert(sizeof(list_node) % NODE_ALIGN == 0, "the name follows the record");
static_assert(sizeof(double) <= MIN_VALUE_SIZE && sizeof(void *) <= MIN_VALUE_SIZE,
              "any kind fits any storage");
static_assert(LIST_SLOT_SIZE <= 0xFFFF, "type_capacity holds any string storage");

constexpr char NO_SUCH_NATURE[] = "There is no such nature of list.\n";

// ---- values -------------------------------------------------------------

size_t round_up(size_t size) {
  return (size + NODE_ALIGN - 1) / NODE_ALIGN * NODE_ALIGN;
}

size_t text_room(size_t length) {
  return length + 1 < MIN_VALUE_SIZE ? MIN_VALUE_SIZE : length + 1;
}

size_t text_storage_size(const char *text) {
  return text_room(text_length(text));
}

// An argument for a new node's storage, a string measured once for both
// its room and its copy: a merge makes a node per new key.
struct node_value {
  value_kind kind;
  const void *argument;
  size_t length;  // of a string argument, cut as text_length cuts it
};

node_value measure_value(value_kind kind, const void *argument) {
  const bool text = kind == KIND_STR && argument != nullptr;
  return {kind, argument, text ? text_length(static_cast<const char *>(argument)) : 0};
}

bool is_text(const node_value &value) {
  return value.kind == KIND_STR && value.argument != nullptr;
}

size_t storage_size(const node_value &value) {
  return is_text(value) ? text_room(value.length) : MIN_VALUE_SIZE;
}

// Copies a string, an integer or a double from where it is to where it
// goes: a storage, or a caller's argument or result (a string result has
// room for LIST_SLOT_SIZE bytes). Other kinds are not values to copy.
void copy_value(void *to, value_kind kind, const void *from) {
  switch (kind) {
    case KIND_STR:
      copy_text(to, static_cast<const char *>(from));
      break;
    case KIND_INT:
      std::memcpy(to, from, sizeof(int));
      break;
    case KIND_DBL:
      std::memcpy(to, from, sizeof(double));
      break;
    case KIND_LST:
    case KIND_FIL:
    case KIND_NONE:
      break;
  }
}

// Fills a storage from an argument passed as its kind says: a value to copy,
// or (list, file reference) the reference itself. A string goes only into
// zeroed storage that storage_size sized for it; no argument leaves the
// storage zeroed.
void store_value(char *storage, value_kind kind, const void *argument) {
  if (kind == KIND_LST || kind == KIND_FIL) {
    write_reference(storage, argument);
  } else if (argument != nullptr) {
    copy_value(storage, kind, argument);
  }
}

// store_value for a new node's storage, zeroed and sized by storage_size.
void store_node_value(char *storage, const node_value &value) {
  if (is_text(value)) {
    std::memcpy(storage, value.argument, value.length);
    storage[value.length] = '\0';
  } else {
    store_value(storage, value.kind, value.argument);
  }
}

// Whether a stored value equals an argument passed as its kind says. A
// file reference is the very reference, not an equal object.
bool matches_argument(value_kind kind, const char *storage, const void *argument) {
  switch (kind) {
    case KIND_STR:
      return compare_text(storage, static_cast<const char *>(argument)) == 0;
    case KIND_INT:
      return read_int(storage) == read_int(argument);
    case KIND_DBL:
      return read_double(storage) == read_double(argument);
    case KIND_FIL:
      return read_reference(storage) == argument;
    case KIND_LST:
    case KIND_NONE:
      return false;
  }
  return false;
}

// The order of two stored values of one kind: negative, zero or positive as
// `first` comes before, with or after `second`. Zero means equal, doubles
// by IEEE equality. A NaN has no place among numbers: it comes after all of
// them, and a NaN given as `second` after every NaN too, so that NaNs keep
// their order of arrival and never equal anything.
int order_of(value_kind kind, const char *first, const char *second) {
  switch (kind) {
    case KIND_STR:
      return compare_text(first, second);
    case KIND_INT: {
      const int a = read_int(first);
      const int b = read_int(second);
      return a < b ? -1 : (a > b ? 1 : 0);
    }
    case KIND_DBL: {
      const double a = read_double(first);
      const double b = read_double(second);
      if (std::isnan(b)) return -1;
      if (std::isnan(a)) return 1;
      return a < b ? -1 : (a > b ? 1 : 0);
    }
    case KIND_LST:
    case KIND_FIL:
    case KIND_NONE:
      return 0;  // no nature orders by these
  }
  return 0;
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
  const size_t size = round_up(text_storage_size(text));
  auto *block = static_cast<char *>(take_memory(size));
  if (block == nullptr) return 0;
  std::memcpy(block, text, length);  // the text may be the old type: copy first
  if (node->type_own_block != 0) give_back(node->type);
  node->type = block;
  node->type_capacity = static_cast<unsigned short>(size);
  node->type_own_block = 1;
  return 1;
}

// ---- nodes --------------------------------------------------------------

// A node whose values are read from the arguments by the two kinds, and
// its reference; null when memory is exhausted.
list_node *make_node(list_header *list, int nature, value_kind name_kind, value_kind type_kind,
                     const void *name, const void *type, node_ref *ref) {
  const node_value name_value = measure_value(name_kind, name);
  const node_value type_value = measure_value(type_kind, type);
  // A number or a reference is stored aligned, a string wherever the name
  // ends: a merge's keys and values take no padding between them.
  const bool packed = name_kind == KIND_STR && type_kind == KIND_STR;
  const size_t name_size = packed ? storage_size(name_value) : round_up(storage_size(name_value));
  const size_t type_size = storage_size(type_value);
  auto *node = static_cast<list_node *>(
      take_node_room(list, round_up(sizeof(list_node) + name_size + type_size), ref));
  if (node == nullptr) return nullptr;
  node->nature = nature;
  node->type = node->name + name_size;
  node->type_capacity = static_cast<unsigned short>(type_size);
  store_node_value(node->name, name_value);
  store_node_value(node->type, type_value);
  return node;
}

// A node's room stays carved in its chunk until the list goes.
void release_node(list_node *node) {
  if (node->type_own_block != 0) give_back(node->type);
}

// The hash the name index needs of a new node: none while the list wants
// no index, which builds from the chain when it is first asked for.
unsigned index_hash_of(const list_header *list, const list_node *node) {
  return list->index != nullptr || list->index_wanted ? hash_of_new_name(list, node->name) : 0;
}

// Every failure for want of memory in an operation that changes the list.
int out_of_memory(list_header *list, const char *message, int report_code) {
  list->out_of_memory = true;
  list_report_error(message, report_code);
  return 0;
}

// ---- lookups --------------------------------------------------------------

// The first node in chain order whose name matches, reading every node by
// `traits`; null when none does.
list_node *find_by_name(list_header *list, const nature_traits &traits, const void *name) {
  if (traits.name_kind == KIND_STR && index_of(list) != nullptr) {
    return index_find(list, static_cast<const char *>(name));
  }
  list_node *node = list->head;
  for (int count = 0; count < list->num; ++count, node = node->next) {
    if (matches_argument(traits.name_kind, node->name, name)) return node;
  }
  return nullptr;
}

// Whether a node whose name already matched also has the given type, as
// list_exist reads it; a nature without a type (150, 250, 350) does not
// read the argument.
bool type_matches_for_exist(const nature_traits &traits, const list_node *node, const void *type) {
  return traits.type_kind == KIND_NONE || matches_argument(traits.type_kind, node->type, type);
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

// The values list_insert's rule compares, as storages, so that re-ordering
// by type can hand in a node's type as its name and its name as its type.
struct rule_values {
  value_kind name_kind;
  value_kind type_kind;
  const char *name;
  const char *type;
};

rule_values rule_values_of(const nature_traits &traits, const list_node *node, bool by_type) {
  if (by_type) return {traits.type_kind, traits.name_kind, node->type, node->name};
  return {traits.name_kind, traits.type_kind, node->name, node->type};
}

// Where a new node goes relative to the current one by `rule`, one that
// list_insert handles. The duplicate test comes first.
placement place_by_rule(insert_rule rule, const rule_values &current, const rule_values &added) {
  const int names = order_of(added.name_kind, current.name, added.name);
  if (rule == RULE_DESCENDING) return names <= 0 ? PLACE_BEFORE : PLACE_PASS;
  const int types = order_of(added.type_kind, current.type, added.type);
  if (names == 0 && types == 0) return PLACE_DUPLICATE;
  // Among equal names the type decides only for RULE_NAME_TYPE; otherwise
  // the new node goes in front of them.
  const int order = (names == 0 && rule == RULE_NAME_TYPE) ? types : names;
  return order >= 0 ? PLACE_BEFORE : PLACE_PASS;
}

// Links `node` where the rule of `traits` (one that list_insert handles)
// puts it, with name and type exchanged when `by_type`. 0 for a duplicate:
// the node is then not linked and the list is unchanged.
int link_by_rule(list_header *list, list_node *node, node_ref ref, unsigned hash,
                 const nature_traits &traits, bool by_type) {
  const rule_values added = rule_values_of(traits, node, by_type);
  list_node *before = nullptr;
  list_node *current = list->head;
  bool preceded = false;  // by a node of the same name read as a string
  int count = 0;
  for (; count < list->num; ++count) {
    const placement place =
        place_by_rule(traits.insert, rule_values_of(traits, current, by_type), added);
    if (place == PLACE_DUPLICATE) return 0;
    if (place == PLACE_BEFORE) break;
    if (list->index != nullptr && !preceded && compare_text(current->name, node->name) == 0) {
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
  note_inserted(list, ref, hash, preceded);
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
// handle with its message. The target has no index (detach_chain dropped
// it, or it is new): the next lookup builds one over the chain.
void relink_chain(list_header *target, list_node *chain, bool by_type) {
  while (chain != nullptr) {
    list_node *node = chain;
    chain = chain->next;
    node->next = nullptr;
    const nature_traits &traits = nature_traits_of(node->nature);
    if (traits.insert == RULE_REFUSED) {
      std::fputs(NO_SUCH_NATURE, stdout);
      release_node(node);
    } else if (link_by_rule(target, node, NO_NODE, 0, traits, by_type) == 0) {
      release_node(node);
    }
  }
}

// Name and type of different kinds: exchanged, neither would fit the
// other's place. The natures list_insert refuses are dropped on the way
// instead, as re-ordering by name drops them.
bool refused_by_orderby_type(const nature_traits &traits) {
  return traits.insert != RULE_REFUSED && traits.name_kind != traits.type_kind;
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
  const nature_traits &traits = nature_traits_of(nature);
  const bool handled = traits.insert != RULE_REFUSED;
  // The node is taken before the nature is looked at, so that memory
  // running out is reported whatever the nature.
  const value_kind name_kind = handled ? traits.name_kind : KIND_NONE;
  const value_kind type_kind = handled ? traits.type_kind : KIND_NONE;
  node_ref ref = NO_NODE;
  list_node *node = make_node(list, nature, name_kind, type_kind, name, type, &ref);
  if (node == nullptr) return out_of_memory(list, LIST_OUT_OF_MEMORY, LIST_REPORT_CODE_INSERT);
  if (!handled) {
    std::fputs(NO_SUCH_NATURE, stdout);
    release_node(node);
    return 0;
  }
  const unsigned hash = index_hash_of(list, node);
  list_node *leader = nullptr;
  if (!ready_index_for(list, node->name, hash, &leader)) {
    release_node(node);
    return out_of_memory(list, LIST_OUT_OF_MEMORY, LIST_REPORT_CODE_INSERT);
  }
  if (link_by_rule(list, node, ref, hash, traits, false) == 0) {
    release_node(node);
    return 0;
  }
  return 1;
}

int list_append(list_header *list, int nature, const void *name, const void *type) {
  if (list == nullptr) return 0;
  const nature_traits &traits = nature_traits_of(nature);
  const bool new_sublist = traits.type_kind == KIND_LST;
  node_ref ref = NO_NODE;
  list_node *node = make_node(list, nature, traits.name_kind, traits.type_kind, name,
                              new_sublist ? nullptr : type, &ref);
  if (node == nullptr) return out_of_memory(list, LIST_OUT_OF_MEMORY, LIST_REPORT_CODE_APPEND);
  // Before the sublist: what fails after it would have to release it too.
  const unsigned hash = index_hash_of(list, node);
  list_node *leader = nullptr;
  if (!ready_index_for(list, node->name, hash, &leader)) {
    release_node(node);
    return out_of_memory(list, LIST_OUT_OF_MEMORY, LIST_REPORT_CODE_APPEND);
  }
  if (new_sublist) {
    list_header *sublist = list_init();
    if (sublist == nullptr) {
      release_node(node);
      return out_of_memory(list, LIST_OUT_OF_MEMORY, LIST_REPORT_CODE_APPEND);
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
  note_appended(list, ref, hash, leader);
  return 1;
}

int list_search(list_header *list, int nature, const void *name, void *result) {
  if (list == nullptr || list->num <= 0) return 0;
  const nature_traits &traits = nature_traits_of(nature);
  if (!traits.search) return 0;
  const list_node *node = find_by_name(list, traits, name);
  if (node == nullptr) return 0;
  copy_value(result, traits.type_kind, node->type);
  return 1;
}

int list_update(list_header *list, int nature, const void *name, const void *value) {
  if (list == nullptr || list->num <= 0) return 0;
  const nature_traits &traits = nature_traits_of(nature);
  if (!traits.update) return 0;
  list_node *node = find_by_name(list, traits, name);
  if (node == nullptr) return 0;
  if (traits.type_kind != KIND_STR) {
    store_value(node->type, traits.type_kind, value);
  } else if (store_text_type(node, static_cast<const char *>(value)) == 0) {
    return out_of_memory(list, LIST_OUT_OF_MEMORY, LIST_REPORT_CODE_UPDATE);
  }
  if (node->type_own_block != 0) list->type_blocks = true;
  return 1;
}

int list_exist(list_header *list, int nature, const void *name, const void *type) {
  if (list == nullptr || list->num <= 0) return 0;
  const nature_traits &traits = nature_traits_of(nature);
  if (!traits.exist) return 0;
  const list_node *node = list->head;
  // The index gives the first node of the name: none before it has it, and
  // the walk starts there.
  if (traits.name_kind == KIND_STR && index_of(list) != nullptr) {
    node = index_find(list, static_cast<const char *>(name));
  }
  for (; node != nullptr; node = node->next) {
    if (matches_argument(traits.name_kind, node->name, name) &&
        type_matches_for_exist(traits, node, type)) {
      return 1;
    }
  }
  return 0;
}

int list_search_type(list_header *list, int nature, int match_mode, void *name_result, void *type) {
  if (list == nullptr || list->num <= 0) return 0;
  const nature_traits &traits = nature_traits_of(nature);
  if (!traits.search_type) return 0;
  // A string type is matched as text by the mode; an integer one by equality.
  const bool by_text = traits.type_kind == KIND_STR;
  if (by_text && (match_mode < 0 || match_mode > 2)) return 0;
  // The caller's text is overwritten on a match; compare against a copy.
  char text[LIST_SLOT_SIZE];
  std::memset(text, 0, sizeof text);
  if (by_text) copy_text(text, static_cast<const char *>(type));
  const list_node *node = list->head;
  for (int count = 0; count < list->num; ++count, node = node->next) {
    const bool matched = by_text ? search_type_matches(match_mode, node->type, text)
                                 : read_int(node->type) == read_int(type);
    if (!matched) continue;
    copy_value(name_result, traits.name_kind, node->name);
    if (by_text) copy_text(type, node->type);
    return 1;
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
    if (refused_by_orderby_type(nature_traits_of(node->nature))) return 0;
  }
  // The working list is made before the chain is detached, so that a
  // failure leaves the list as it was instead of emptied.
  list_header *sorted = list_init();
  if (sorted == nullptr) {
    return out_of_memory(list, LIST_REORDER_OUT_OF_MEMORY, LIST_REPORT_CODE_ORDERBY_TYPE);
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
  // Only a type moved to a block of its own needs its node released: the
  // walk would read every node of a large list once more for nothing.
  list_node *node = list->type_blocks ? list->head : nullptr;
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

int list_name_int(const list_node *node) {
  return read_int(node->name);
}

int list_type_int(const list_node *node) {
  return read_int(node->type);
}

double list_name_double(const list_node *node) {
  return read_double(node->name);
}

double list_type_double(const list_node *node) {
  return read_double(node->type);
}
