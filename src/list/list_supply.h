// Memory made ready ahead for one list, private to the list module. Most of
// what a large list's memory costs is the system clearing fresh pages on
// their first write; a helper thread takes that clearing onto another
// processor: it keeps the next chunks of nodes taken and resident, and
// clears half of a new name index while the list's own thread clears the
// other half. The helper only prepares memory: what goes into it, and
// when, stays with the list's thread, and a list without a helper (none
// could be started) takes its memory as it needs it, the same memory.
//
// Owned by its list (list_header::supply), started with the list's first
// large chunk and stopped by release_chunks. Only the list's thread calls
// these.
#pragma once

#include <cstddef>

struct list_supply;

// A helper making chunks of chunk_size bytes ready, or null when no thread
// can be started (or memory for its record is wanting).
list_supply *start_supply(size_t chunk_size);

// Stops the helper and waits for it, then gives back the chunks it made
// ready that were not taken, and the record. Does nothing for null.
void stop_supply(list_supply *supply);

// A chunk of chunk_size zeroed, resident bytes for the caller to own (it
// gives it back as system memory of that size), or null when none is ready
// yet: the caller then takes one itself. Either way the helper goes on to
// make the next ones ready. Counts no allocation: the caller does.
void *take_ready_chunk(list_supply *supply);

// Makes a block of fresh system memory that the caller owns resident
// (cmn_make_system_memory_resident), its upper half on the helper while
// this thread does the lower one; all of it here when supply is null.
void make_block_resident(list_supply *supply, void *block, size_t size);
