// The print-out of a list on standard output, a diagnostic aid of the POSIX
// build. Each node is read by its own nature.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "list.h"
#include "list_values.h"

namespace {

void print_node(const list_node *node) {
  const char *name = node->name;
  const char *type = node->type;
  switch (node->nature) {
    case NATURE_STR_STR:
      std::printf("STR STR\nname: %s\ntype: %s\n\n", name, type);
      break;
    case NATURE_STR_INT:
      std::printf("INT STR\nname: %s\ntype: %d\n\n", name, read_int(type));
      break;
    case NATURE_STR_NUL:
      std::printf("STR NUL\nname: %s\n\n", name);
      break;
    case NATURE_INT_INT:
      std::printf("INT INT\nname: %d\ntype: %d\n\n", read_int(name), read_int(type));
      break;
    case NATURE_INT_DBL:
      std::printf("INT DBL\nname: %d\ntype: %f\n\n", read_int(name), read_double(type));
      break;
    case NATURE_INT_NUL:
      std::printf("INT NUL\nname: %d\n\n", read_int(name));
      break;
    case NATURE_INT_STR:
      std::printf("INT STR\nname: %d\ntype: %s\n\n", read_int(name), type);
      break;
    case NATURE_INT_LST: {
      // The address as a signed 64-bit number: every reference fits, where
      // a 32-bit "%d" would cut it.
      const auto address = static_cast<long long>(reinterpret_cast<intptr_t>(read_reference(type)));
      std::printf("INT LST\nname: %d\ntype: %lld\n\n", read_int(name), address);
      break;
    }
    case NATURE_DBL_DBL:
      std::printf("DBL DBL\nname: %f\ntype: %f\n\n", read_double(name), read_double(type));
      break;
    case NATURE_DBL_STR:
      std::printf("DBL STR\nname: %f\ntype: %s\n\n", read_double(name), type);
      break;
    case NATURE_DBL_NUL:
      std::printf("DBL NUL\nname: %f\n\n", read_double(name));
      break;
    case NATURE_FIL_INT:
      // The name is an opaque reference, not a string: shown as a pointer.
      std::printf("FIL INT\nname: %p\ntype: %d\n\n", read_reference(name), read_int(type));
      break;
    default:
      break;
  }
}

}  // namespace

int kv_print_list(list_header *list) {
  if (list == nullptr) return 0;
  std::printf("num: %d\n\n", list->num);
  for (const list_node *node = list->head; node != nullptr; node = node->next) print_node(node);
  std::printf("\n");
  return 0;
}
