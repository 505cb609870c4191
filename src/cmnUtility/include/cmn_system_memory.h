// Large blocks of memory taken from the operating system directly, for the
// tables and buffers of megabytes that a merge fills: in huge pages where
// the system has them, one page fault per 2 MiB instead of one per 4 KiB.
#pragma once

#include <cstddef>

// A zeroed block of size bytes, or null when the system has no room. Fresh
// pages are always zeroed, also where blocks given back before were written:
// callers may rely on it. It goes back with the same size.
void *cmn_take_system_memory(size_t size);
void cmn_give_back_system_memory(void *block, size_t size);
