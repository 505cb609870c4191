// The typed list: a singly linked chain of nodes under a small header. Each
// node carries a name value and a type value whose kinds its nature code
// gives (string, 32-bit integer, double, sublist, file reference, nothing).
//
// Results: 1 for done or found, 0 for not done or not found.
// Strings hold at most LIST_STRING_MAX characters; longer ones are cut there.
#pragma once

#include <cstddef>

constexpr int LIST_STRING_MAX = 255;  // characters, without the terminator
constexpr int LIST_SLOT_SIZE = 256;   // room a caller gives a string result

// Nature codes: the hundreds digit gives the kind of the name.
enum list_nature : int {
  NATURE_STR_STR = 100,
  NATURE_STR_INT = 125,
  NATURE_STR_NUL = 150,
  NATURE_INT_INT = 200,
  NATURE_INT_DBL = 225,
  NATURE_INT_NUL = 250,
  NATURE_INT_STR = 275,
  NATURE_INT_LST = 285,
  NATURE_DBL_DBL = 300,
  NATURE_DBL_STR = 325,
  NATURE_DBL_NUL = 350,
  NATURE_FIL_INT = 400,
};

struct list_index;

// A node. `name` and `type` point at the node's own value storage: a
// NUL-terminated string, or an int / double / reference at its start, as
// the node's nature says. Readers may use them directly; only the list
// module writes them.
struct list_node {
  int nature;
  char *name;
  char *type;
  list_node *next;
  list_node *index_next;  // next node in the same index bucket
  unsigned name_hash;
  unsigned type_capacity;  // bytes available at `type`
};

struct list_header {
  int num;           // nodes reachable from head
  int mark;          // reserved, -999
  int reserved[14];  // reserved, 0
  list_node *head;
  list_node *tail;    // last node, so that appending costs O(1)
  list_index *index;  // lookup by string name; may be null
};

// A new empty list, or null when memory is exhausted.
list_header *list_init();

// Links a new node in at the place the nature's ordering rule gives.
// 0 when memory is exhausted, the nature is not handled, or an equal node
// (name and type) is present; the list is then unchanged.
int list_insert(list_header *list, int nature, const void *name, const void *type);

// Links a new node after the last one. 0 when memory is exhausted (list unchanged).
int list_append(list_header *list, int nature, const void *name, const void *type);

// Lookup by name; the first matching node in chain order answers.
int list_search(list_header *list, int nature, const void *name, void *result);
int list_update(list_header *list, int nature, const void *name, const void *value);
int list_exist(list_header *list, int nature, const void *name, const void *type);
int list_search_type(list_header *list, int nature, int match_mode, void *name_result, void *type);

// Rebuild the chain under the same header.
int list_orderby_name(list_header *list);
int list_orderby_type(list_header *list);

// Writes the count and every node to standard output; 0. POSIX build only.
int kv_print_list(list_header *list);

// Releases every node and the header and sets *handle to null. Does nothing
// when *handle (or handle) is null. Sublists and file references are not released.
void list_free(list_header **handle);

// Test seam: the next `count` allocations succeed, then every allocation
// fails until it is called again with a negative count (the default).
void list_fail_allocations_after(int count);
