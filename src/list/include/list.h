// The typed list: a singly linked chain of nodes under a small header. Each
// node carries a name value and a type value whose kinds its nature code
// gives (string, 32-bit integer, double, sublist, file reference, nothing).
//
// Results: 1 for done or found, 0 for not done or not found. A null list is
// never an error the module trips over: every operation then gives 0 (or
// does nothing) without a message.
//
// Values are passed as their kind says: a string as the string itself, an
// integer or a double as the location that holds it, the sublist of nature
// 285 (list_insert, list_update) and the file reference of nature 400 as the
// reference itself. A string result needs room for LIST_SLOT_SIZE bytes.
//
// Strings hold at most LIST_STRING_MAX characters: a longer value is cut
// there when it is stored, and a longer argument is compared as cut there,
// so it finds the node that it made.
//
// Memory exhausted while taking a node or growing the name index
// (list_insert, list_append), or room for a longer type (list_update):
// "ERROR: Out of memory.\n" goes through errorprint, the result is 0, the
// list is unchanged, and list_out_of_memory tells so from then on.
//
// Lookups by a string name go through an index of the names, hashed under a
// key drawn at random from the operating system once per process, so that
// no file prepared in advance can make the names collide in it.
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
struct list_chunk;
struct list_supply;

// A node. `name` is the node's own value storage, and `type` points at
// another: a NUL-terminated string, or an int / double / reference at its
// start, as the node's nature says. Readers may use them directly; only the
// list module writes them. Each storage is at least 8 bytes and ends in a
// zero byte, so reading it as any kind stays within it. A number or a
// reference is stored 8-byte aligned; the type string of a node whose name
// is a string too follows the name unaligned (copy values out of a storage
// rather than cast it). The name's storage is the end of the node itself,
// and the type's follows it: one piece of memory per node, sized to its
// values.
struct list_node {
  list_node *next;
  char *type;
  int nature;
  // Private to the list module.
  unsigned short type_capacity;  // bytes available at `type`
  unsigned char type_own_block;  // `type` is a heap block of its own
  unsigned char reserved;
  char name[];  // the name's storage, and after it the type's
};

struct list_header {
  int num;           // nodes reachable from head
  int mark;          // reserved, -999
  int reserved[14];  // reserved, 0
  list_node *head;
  list_node *tail;      // last node, so that appending costs O(1)
  list_index *index;    // lookup by string name; null until first needed
  list_chunk **chunks;  // blocks the list carves its nodes from, in order taken
  unsigned chunk_count;
  unsigned chunk_room;  // entries `chunks` has room for
  list_supply *supply;  // the helper making memory ready ahead; null while none runs
  bool supply_tried;    // a helper was started, or could not be
  bool index_wanted;    // a lookup by string name has asked for the index
  bool out_of_memory;   // see list_out_of_memory
  bool type_blocks;     // some node's type has moved to a block of its own
};

// A new empty list, or null when memory is exhausted (no message).
list_header *list_init();

// Links a new node in at the place the nature's ordering rule gives
// (natures 100, 125, 200, 275, 285, 325). 0 when memory is exhausted, the
// nature is not handled ("There is no such nature of list.\n" on standard
// output), or an equal node (name and type) is present; the list is then
// unchanged. Memory exhausted includes an index that a lookup has asked for
// and that cannot be built or grown to take the node's name.
int list_insert(list_header *list, int nature, const void *name, const void *type);

// Links a new node after the last one, without ordering or duplicate test.
// Nature 285 gets a new empty sublist (the type argument is not read), which
// the caller owns. Natures 150, 250 and 350 get their name only; any other
// unknown nature gets both values zeroed. 0 when memory is exhausted, as
// for list_insert (list unchanged). Once a lookup has asked for the index, a
// list never takes a node the index lacks: lookups after a 1 never fall back
// to walking the chain for want of memory.
int list_append(list_header *list, int nature, const void *name, const void *type);

// Lookups by value. Each reads the nodes by the nature given, and the first
// matching node in chain order answers. On 0 nothing is written. None of
// them fails for want of memory: when the name index cannot be built, a
// lookup by string name walks the chain instead (same answer, no message),
// and the next list_append or list_insert builds the index or gives 0.
// list_search: copies the type of the node whose name matches into result.
int list_search(list_header *list, int nature, const void *name, void *result);
// Lookups made ready ahead, for a caller that knows the next names it will
// look up (a merge reads a file's keys before it merges them). A lookup by a
// string name in a large list waits on memory, twice when the name is
// found; made ready a few names in advance, those waits overlap.
// list_hash_lookup hashes `name` as the name index does; it reads no list.
// list_ready_lookup_slot starts fetching the lookup's slot of the name
// index; list_ready_lookup_node, called some lookups later, starts fetching
// the node found there. None of them changes the list or reads past its
// index. list_search_ready then answers exactly as list_search(list,
// nature, name, result) would now, whatever was appended or updated since,
// only without hashing the name again (natures 100 and 125, whose names
// are strings; any other nature is list_search itself); `name` is the text
// the lookup was made ready for.
struct list_lookup {
  unsigned hash;  // of the name, as the index hashes it
};
void list_hash_lookup(const char *name, list_lookup *lookup);
void list_ready_lookup_slot(const list_header *list, const list_lookup *lookup);
void list_ready_lookup_node(const list_header *list, const list_lookup *lookup);
int list_search_ready(list_header *list, int nature, const char *name, const list_lookup *lookup,
                      void *result);
// list_update: replaces the type of the first node whose name matches;
// a sublist that nature 285 replaces is not released. 0 also when a longer
// string needs room that memory cannot give (message; node unchanged).
int list_update(list_header *list, int nature, const void *name, const void *value);
// list_exist: 1 when a node matches on the values the nature has.
int list_exist(list_header *list, int nature, const void *name, const void *type);
// list_search_type: finds a node by its type (natures 100, 125, 275; match
// mode 0 equal, 1 node type contains text, 2 text contains node type). For
// 100 and 275 `type` is a text that the node's whole type overwrites.
int list_search_type(list_header *list, int nature, int match_mode, void *name_result, void *type);

// Rebuild the chain under the same header, each node read by its own nature.
// Nodes that list_insert would refuse are dropped: duplicates silently,
// natures it does not handle with its message. 0 only when no list is given.
int list_orderby_name(list_header *list);
// Ascending order of type, for natures 100 and 200. A list holding a node of
// nature 125, 275, 285 or 325 is refused (0, unchanged). When the working
// list cannot be made, "Out of memory to reorder list" goes through
// errorprint and the result is 0 with the list unchanged.
int list_orderby_type(list_header *list);

// Writes the count and every node to standard output; 0. POSIX build only.
// A sublist address is printed as a 64-bit decimal number, a file reference
// as a pointer ("%p").
int kv_print_list(list_header *list);

// 1 when an operation on this list has failed for want of memory since
// list_init (list_insert, list_append, list_update, list_orderby_type), so
// that a caller can tell that 0 from "not found", "duplicate" or "refused";
// 0 otherwise and for a null list. Lookups never set it.
int list_out_of_memory(const list_header *list);

// Walking a list in chain order, for callers outside the module: the
// first node (null when the list is empty or null), then the node after
// each (null after the last). Inline, as a merge walks every node.
inline const list_node *list_first(const list_header *list) {
  return list == nullptr || list->num == 0 ? nullptr : list->head;
}
inline const list_node *list_next(const list_node *node) {
  return node == nullptr ? nullptr : node->next;
}

// A node's values, read as the kind its nature gives them: the text of a
// string, the number of an integer or a double.
inline const char *list_name_text(const list_node *node) {
  return node->name;
}
inline const char *list_type_text(const list_node *node) {
  return node->type;
}
int list_name_int(const list_node *node);
int list_type_int(const list_node *node);
double list_name_double(const list_node *node);
double list_type_double(const list_node *node);

// Releases every node and the header and sets *handle to null. Does nothing
// when *handle (or handle) is null. Sublists and file references are not released.
void list_free(list_header **handle);
