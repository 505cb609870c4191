// SHA-256 (FIPS 180-4) of a block of bytes, the same in every build: the
// fingerprint korvid-cat shows for a file that is no database, and the
// hash that keeps the names of long outputs' side files apart.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t CMN_SHA256_SIZE = 32;

struct cmn_sha256_state {
  uint32_t words[8];
  uint64_t length;  // bytes taken so far
  unsigned char block[64];
  size_t used;  // bytes of block waiting for the next compression
};

void cmn_sha256_begin(cmn_sha256_state *state);
void cmn_sha256_add(cmn_sha256_state *state, const void *data, size_t size);
// Finishes the hash into digest (CMN_SHA256_SIZE bytes); state is spent.
void cmn_sha256_end(cmn_sha256_state *state, unsigned char *digest);

// The digest of size bytes at data, in one call.
void cmn_sha256(const void *data, size_t size, unsigned char *digest);

// The digest in lower-case hexadecimal: 64 characters and a NUL in text.
void cmn_sha256_hex(const unsigned char *digest, char *text);
