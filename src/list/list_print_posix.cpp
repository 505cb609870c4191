// The print-out of a list on standard output, a diagnostic aid of the POSIX
// build. Each node is read by its own nature.
#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "list.h"
#include "list_natures.h"
#include "list_values.h"

namespace {

// One line "<label>: <value>" as the kind says; nothing for a kind that
// holds no value.
void print_value(const char *label, value_kind kind, const char *storage) {
  switch (kind) {
    case KIND_STR:
      std::printf("%s: %s\n", label, storage);
      break;
    case KIND_INT:
      std::printf("%s: %d\n", label, read_int(storage));
      break;
    case KIND_DBL:
      std::printf("%s: %f\n", label, read_double(storage));
      break;
    case KIND_LST: {
      // The address as a signed 64-bit number: every reference fits, where
      // a 32-bit "%d" would cut it.
      const auto address =
          static_cast<long long>(reinterpret_cast<intptr_t>(read_reference(storage)));
      std::printf("%s: %lld\n", label, address);
      break;
    }
    case KIND_FIL:
      // An opaque reference, not a string: shown as a pointer.
      std::printf("%s: %p\n", label, read_reference(storage));
      break;
    case KIND_NONE:
      break;
  }
}

void print_node(const list_node *node) {
  const nature_traits &traits = nature_traits_of(node->nature);
  if (traits.tag == nullptr) return;
  std::printf("%s\n", traits.tag);
  print_value("name", traits.name_kind, node->name);
  print_value("type", traits.type_kind, node->type);
  std::printf("\n");
}

}  // namespace

int kv_print_list(list_header *list) {
  if (list == nullptr) return 0;
  std::printf("num: %d\n\n", list->num);
  for (const list_node *node = list->head; node != nullptr; node = node->next) print_node(node);
  std::printf("\n");
  return 0;
}
