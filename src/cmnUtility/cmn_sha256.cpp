// SHA-256 as FIPS 180-4 gives it: 64-byte blocks, big-endian words.
#include "cmn_sha256.h"

#include <cstring>

namespace {

// The 64 per-round constants of the standard; round i of compress adds ROUND_CONSTANTS[i].
constexpr uint32_t ROUND_CONSTANTS[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// The eight words every hash starts from; cmn_sha256_begin copies them into the state.
constexpr uint32_t INITIAL_WORDS[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr size_t BLOCK_SIZE = 64;
constexpr size_t LENGTH_FIELD = 8;

// Callers pass counts from 2 to 25 only, so neither shift reaches 32 bits.
uint32_t rotate_right(uint32_t value, int count) {
  return (value >> count) | (value << (32 - count));
}

// Reads four bytes most significant first: bytes 01 02 03 04 give 0x01020304.
uint32_t load_big_endian(const unsigned char *bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
         uint32_t{bytes[3]};
}

// Mixes one 64-byte block into the eight running words: the block's 16 words are stretched to 64
// schedule words, 64 rounds run on copies a to h, and each copy is added back, all sums wrapping
// modulo 2^32.
void compress(uint32_t *words, const unsigned char *block) {
  uint32_t schedule[64];
  for (size_t i = 0; i < 16; ++i) schedule[i] = load_big_endian(block + 4 * i);
  for (size_t i = 16; i < 64; ++i) {
    const uint32_t s0 = rotate_right(schedule[i - 15], 7) ^ rotate_right(schedule[i - 15], 18) ^
                        (schedule[i - 15] >> 3);
    const uint32_t s1 = rotate_right(schedule[i - 2], 17) ^ rotate_right(schedule[i - 2], 19) ^
                        (schedule[i - 2] >> 10);
    schedule[i] = schedule[i - 16] + s0 + schedule[i - 7] + s1;
  }
  uint32_t a = words[0], b = words[1], c = words[2], d = words[3];
  uint32_t e = words[4], f = words[5], g = words[6], h = words[7];
  for (size_t i = 0; i < 64; ++i) {
    const uint32_t sum1 = rotate_right(e, 6) ^ rotate_right(e, 11) ^ rotate_right(e, 25);
    const uint32_t choice = (e & f) ^ (~e & g);
    const uint32_t first = h + sum1 + choice + ROUND_CONSTANTS[i] + schedule[i];
    const uint32_t sum0 = rotate_right(a, 2) ^ rotate_right(a, 13) ^ rotate_right(a, 22);
    const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    const uint32_t second = sum0 + majority;
    h = g;
    g = f;
    f = e;
    e = d + first;
    d = c;
    c = b;
    b = a;
    a = first + second;
  }
  // Adding rather than replacing chains the blocks, so each block's result depends on every block
  // before it.
  words[0] += a;
  words[1] += b;
  words[2] += c;
  words[3] += d;
  words[4] += e;
  words[5] += f;
  words[6] += g;
  words[7] += h;
}

}  // namespace

// Must come before any add; after end the state holds finished words, and only another begin makes
// it ready for a new hash.
void cmn_sha256_begin(cmn_sha256_state *state) {
  std::memcpy(state->words, INITIAL_WORDS, sizeof state->words);
  state->length = 0;
  state->used = 0;
}

// Bytes gather in state->block until 64 are there; while that buffer is empty, whole blocks are
// compressed straight from data without a copy. length counts every byte added, for the padding.
void cmn_sha256_add(cmn_sha256_state *state, const void *data, size_t size) {
  const auto *bytes = static_cast<const unsigned char *>(data);
  state->length += size;
  while (size > 0) {
    if (state->used == 0 && size >= BLOCK_SIZE) {
      compress(state->words, bytes);
      bytes += BLOCK_SIZE;
      size -= BLOCK_SIZE;
      continue;
    }
    // With used 60 and size 10, taken is 4: the block fills and is compressed, and the other 6
    // bytes start the next one.
    const size_t taken = size < BLOCK_SIZE - state->used ? size : BLOCK_SIZE - state->used;
    std::memcpy(state->block + state->used, bytes, taken);
    state->used += taken;
    bytes += taken;
    size -= taken;
    if (state->used == BLOCK_SIZE) {
      compress(state->words, state->block);
      state->used = 0;
    }
  }
}

void cmn_sha256_end(cmn_sha256_state *state, unsigned char *digest) {
  // The padding: a one bit, zeros, and the length in bits in the last eight
  // bytes of a block.
  const uint64_t bits = state->length * 8;
  state->block[state->used++] = 0x80;
  // The length needs the last 8 bytes; 60 bytes of data give used 61 after the 0x80, so that block
  // is zero-filled and compressed, and the length goes in a second block of zeros.
  if (state->used > BLOCK_SIZE - LENGTH_FIELD) {
    std::memset(state->block + state->used, 0, BLOCK_SIZE - state->used);
    compress(state->words, state->block);
    state->used = 0;
  }
  std::memset(state->block + state->used, 0, BLOCK_SIZE - LENGTH_FIELD - state->used);
  // Byte 63 takes the lowest byte of bits, so the length is big-endian: 3 bytes of data give bits
  // 24, stored as 0x18 in byte 63.
  for (size_t i = 0; i < LENGTH_FIELD; ++i) {
    state->block[BLOCK_SIZE - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
  }
  compress(state->words, state->block);
  // Each word goes out most significant byte first, 8 words of 4 bytes making the 32-byte digest.
  for (size_t i = 0; i < 8; ++i) {
    for (size_t k = 0; k < 4; ++k) {
      digest[4 * i + k] = static_cast<unsigned char>(state->words[i] >> (24 - 8 * k));
    }
  }
}

void cmn_sha256(const void *data, size_t size, unsigned char *digest) {
  cmn_sha256_state state;
  cmn_sha256_begin(&state);
  cmn_sha256_add(&state, data, size);
  cmn_sha256_end(&state, digest);
}

// text needs room for 2 * CMN_SHA256_SIZE + 1 characters; each byte gives its high digit first, so
// 0xa5 becomes "a5".
void cmn_sha256_hex(const unsigned char *digest, char *text) {
  constexpr char DIGITS[] = "0123456789abcdef";
  for (size_t i = 0; i < CMN_SHA256_SIZE; ++i) {
    text[2 * i] = DIGITS[digest[i] >> 4];
    text[2 * i + 1] = DIGITS[digest[i] & 0x0F];
  }
  text[2 * CMN_SHA256_SIZE] = '\0';
}
