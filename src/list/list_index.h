// The index of a list's names, private to the list module. Every node's name,
// read as a string whatever its nature, is hashed under a key drawn once per
// process; the index finds the first node of a name in chain order, as a walk
// from head would. The list owns its index (list_header::index) and builds it
// on the first lookup that asks for it; from then on every append and insert
// keeps it exact or fails before changing the list.
#pragma once

#include "list.h"
#include "list_memory.h"

// The hash of `text` cut at LIST_STRING_MAX characters, under the process's
// key (drawn from the system on the first call).
unsigned hash_text(const char *text);

// The key of the name hash, the same for every list of the process: drawn
// from the system when the first name is hashed, where nothing can skip
// it, and set by the module's tests (list_test_seams.h).
struct hash_key {
  unsigned long long words[2];
};
hash_key &process_key();

// The hash for a new node of `list` whose stored name is `name`: the one its
// index kept for the name that the last lookup missed, when it is that name
// (a merge appends the key it has just failed to find), else hash_text.
unsigned hash_of_new_name(const list_header *list, const char *name);

// The list's index, built over the chain now if there is none. The list
// wants its index from then on (index_wanted). Null when there is no memory
// for it: the caller walks the chain instead, and the next append or insert
// builds it or fails.
list_index *index_of(list_header *list);

// The first node in chain order whose name reads as `text`, in the list's
// index (index_of gave it); null when there is none, and the index then
// remembers the miss for hash_of_new_name and ready_index_for. Every other
// node so named follows that one in the chain.
list_node *index_find(list_header *list, const char *text);

// index_find for a text whose hash_text is `hash`, already computed.
list_node *index_find_hashed(list_header *list, const char *text, unsigned hash);

// Hints to the processor, for lookups to come; neither changes anything nor
// promises anything. index_fetch_slot starts fetching the slot where a
// lookup of `hash` begins; index_fetch_leader, once that slot has had time
// to arrive, starts fetching the node a lookup of `hash` will compare first.
void index_fetch_slot(const list_header *list, unsigned hash);
void index_fetch_leader(const list_header *list, unsigned hash);

// Makes the list's index ready to take a node named `name` (whose hash is
// `hash`) before the node is linked: builds the index when the list wants
// one and has none, and makes room for a new name. *leader receives the
// node that now leads the name, null for a new name. false when memory is
// wanting: the list and its index are as they were, and the caller gives up
// the node.
bool ready_index_for(list_header *list, const char *name, unsigned hash, list_node **leader);

// Takes a node just linked at the tail into the index; `leader` as
// ready_index_for gave it. Does nothing for a list without an index.
void note_appended(list_header *list, node_ref ref, unsigned hash, const list_node *leader);

// Takes a node just linked by list_insert's rule into the index, after
// ready_index_for. `preceded`: a node of the same name comes before it in
// the chain, so the name keeps its leader. Does nothing without an index.
void note_inserted(list_header *list, node_ref ref, unsigned hash, bool preceded);

// Releases the list's index. A list that wanted it builds it again on the
// next append or insert.
void drop_index(list_header *list);
