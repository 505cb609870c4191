// The list module's memory, private to the module. Every block the list
// takes comes through here and counts as one allocation, so that a test can
// make memory run out after the Nth one (list_fail_allocations_after, list_test_seams.h).
// Nothing here reports: a null result is the caller's to report.
#pragma once

#include <cstddef>

struct list_chunk;

// A zeroed heap block of `size` bytes, or null when memory is exhausted.
// The caller owns it and gives it back with give_back.
void *take_memory(size_t size);
void give_back(void *block);

// A zeroed block of at least `*size` bytes for a table that may be large, or
// null. A large one is taken in whole chunks, for the page faults that saves,
// and *size grows to what was taken: give it back with give_back_sized_block
// and that size.
void *take_sized_block(size_t *size);
void give_back_sized_block(void *block, size_t size);

// Zeroed room for one node: `size` bytes (a multiple of 8) on an 8-byte
// boundary. It is carved from the chunks at *chunks, which the list owns (a
// new chunk goes in front when the first has no room), or, when larger than a
// chunk spares for one node, is a heap block of its own. *carved tells which:
// carved room goes with release_chunks, a heap block with give_back. Null
// when memory is exhausted; *chunks is then as it was.
void *take_node_room(list_chunk **chunks, size_t size, bool *carved);

// Gives back every chunk at *chunks, and with them all room carved from
// them; *chunks becomes null.
void release_chunks(list_chunk **chunks);
