// The platform's part of system memory, one file per platform
// (cmn_system_memory_posix.cpp, cmn_system_memory_win32.cpp); cmn_memory.cpp
// counts each block.
#pragma once

#include <cstddef>

void *platform_take_system_memory(size_t size);
void platform_give_back_system_memory(void *block, size_t size);
// Fresh pages of a block made resident for writing, still zeroed.
void platform_make_resident(void *block, size_t size);
