// The run's own memory: the blocks the run takes besides the list's nodes
// and the files' bytes (a file's entries a batch at a time). Every one comes
// through here and counts as one allocation of the common module's
// (cmn_memory.h), so that a test can make memory run out at each in turn.
#pragma once

#include <cstddef>

// A block of size bytes, or null when memory is exhausted. It goes back
// with run_give_back_memory.
void *run_take_memory(size_t size);
void run_give_back_memory(void *block);
