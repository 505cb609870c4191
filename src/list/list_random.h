// Random bytes from the operating system, for keying the name index's hash.
#pragma once

#include <cstddef>

// Fills `size` bytes at `bytes` from the system's cryptographic random
// source. false when the system gives none (the bytes are then
// unspecified); the caller decides what to fall back on.
bool list_os_random(void *bytes, size_t size);
