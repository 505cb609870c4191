// Lookups made ready ahead (list.h): the name hashed once, and the memory a
// lookup reads asked for before the lookup is made.
#include <cstring>

#include "list.h"
#include "list_index.h"
#include "list_natures.h"
#include "list_values.h"

void list_hash_lookup(const char *name, list_lookup *lookup) {
  lookup->hash = hash_text(name);
}

void list_ready_lookup_slot(const list_header *list, const list_lookup *lookup) {
  // Without an index yet (the first lookup builds it) there is nothing to fetch.
  if (list != nullptr && list->index != nullptr) index_fetch_slot(list, lookup->hash);
}

void list_ready_lookup_node(const list_header *list, const list_lookup *lookup) {
  if (list != nullptr && list->index != nullptr) index_fetch_leader(list, lookup->hash);
}

int list_search_ready(list_header *list, int nature, const char *name, const list_lookup *lookup,
                      void *result) {
  if (list == nullptr || list->num <= 0) return 0;
  const nature_traits &traits = nature_traits_of(nature);
  // Only string names are in the index, and found by its hash.
  if (nature != NATURE_STR_STR && nature != NATURE_STR_INT) {
    return list_search(list, nature, name, result);
  }
  // No memory for the index: list_search walks the chain instead.
  if (index_of(list) == nullptr) return list_search(list, nature, name, result);
  const list_node *node = index_find_hashed(list, name, lookup->hash);
  if (node == nullptr) return 0;
  if (traits.type_kind == KIND_STR) {
    copy_text(result, node->type);
  } else {
    const int value = read_int(node->type);
    std::memcpy(result, &value, sizeof value);
  }
  return 1;
}
