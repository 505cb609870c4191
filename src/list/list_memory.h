// The list module's memory, private to the module. Every block the list
// takes, and every node it carves, comes through here and counts as one
// allocation of the common module's (cmn_memory.h), so that a test can make
// memory run out after the Nth one. Nothing here reports: a null result is
// the caller's to report.
#pragma once

#include <cstddef>
#include <cstdint>

#include "list.h"

// A zeroed heap block of `size` bytes, or null when memory is exhausted.
// The caller owns it and gives it back with give_back.
void *take_memory(size_t size);
void give_back(void *block);

// A zeroed block of at least `*size` bytes for a table of the list's that may
// be large, or null. A large one is taken in whole chunks, for the page
// faults that saves, and is resident before it is returned (the list's
// helper clearing part of it): the table's first lookups read it before
// anything writes it, and each page would be faulted twice. *size grows to
// what was taken: give it back with give_back_sized_block and that size.
void *take_sized_block(list_header *list, size_t *size);
void give_back_sized_block(void *block, size_t size);

// A node's place among its list's chunks in 32 bits, for the name index:
// the chunk's number in the order taken and the node's offset in it in
// 8-byte units. NO_NODE is no node: a chunk begins with its own record.
using node_ref = uint32_t;
constexpr node_ref NO_NODE = 0;

// The largest room one node takes: its record and two storages of a string
// each, as long as a slot.
constexpr size_t NODE_ROOM_MAX = sizeof(list_node) + size_t{2} * LIST_SLOT_SIZE + 8;

// Zeroed room for one node: `size` bytes (a multiple of 8, at most
// NODE_ROOM_MAX) on an 8-byte boundary, carved from the list's chunks (a new
// chunk is taken when the last one has no room); *ref receives its
// reference. Null when memory is exhausted: the list is as it was. Room
// carved goes back only with release_chunks.
void *take_node_room(list_header *list, size_t size, node_ref *ref);

// The node that ref names in list.
list_node *node_at(const list_header *list, node_ref ref);

// The reference of a node carved from the list's chunk number `chunk`.
node_ref node_ref_in(const list_header *list, unsigned chunk, const list_node *node);

// Stops the list's helper, then gives back every chunk of the list, and
// with them all room carved from them, and the table that held them.
void release_chunks(list_header *list);
