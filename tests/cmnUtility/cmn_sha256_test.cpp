// SHA-256 against the digests FIPS 180-4's examples give, and against
// Python's hashlib where the padding crosses a block boundary.
#include "cmn_sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Digests the bytes in one call and returns the hex text, so it can be compared with the lowercase
// digests in the tables below.
std::string hex_of(const void *data, size_t size) {
  unsigned char digest[CMN_SHA256_SIZE];
  cmn_sha256(data, size, digest);
  // Two hex characters for each digest byte, plus the terminator.
  char text[2 * CMN_SHA256_SIZE + 1];
  cmn_sha256_hex(digest, text);
  return text;
}

// (i * 7) mod 256 for i < size: bytes of every value, no text.
std::vector<unsigned char> pattern(size_t size) {
  std::vector<unsigned char> bytes(size);
  // The cast keeps the low byte; for example, i = 37 gives 259, which becomes 3. Because 7 is odd,
  // the first 256 bytes take each value once.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 7);
  return bytes;
}

TEST(Sha256, GivesTheStandardsDigests) {
  struct known_digest {
    std::string text;
    const char *digest;
  };
  const known_digest cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const known_digest &c : cases) {
    // On failure the size is printed instead of the text, because the million-byte case would
    // flood the output.
    EXPECT_EQ(hex_of(c.text.data(), c.text.size()), c.digest) << c.text.size() << " bytes";
  }
}

// SHA-256 padding adds a 0x80 byte and an 8-byte length, so n bytes finish in one 64-byte block
// only while n is at most 55. 63, 64 and 65 sit around the end of a block, and 119 and 120 repeat
// the 55/56 split in the second block (64 + 55 = 119).
TEST(Sha256, PadsAtEveryBlockBoundary) {
  struct sized_digest {
    size_t size;
    const char *digest;
  };
  // 55 bytes leave room for the padding in the block, 56 do not.
  const sized_digest cases[] = {
      {55, "576a1bf8d4478657e6dc4af9398544765c2a92cde28478b019235cfed315fc09"},
      {56, "9b20501dfd1d99161c257950f3444f3e49230c351c5c8e0943ef369f85f5205d"},
      {63, "30b345906b493f06f69444b6521113511c242f30e29840462950035043682f1e"},
      {64, "d8bc63b4fc1156e5e7d95a418b9bf54cd3174bedbc2db40f74895349b229b3c0"},
      {65, "1ee23b0fbcaecc1aff4a9e8f1645f35ab2c8e13609cd73b68df8b5e3f63ce073"},
      {119, "7a6589821178918ca8d9edaba5abfc1e9b2669564f4469b66885379c1530b2c8"},
      {120, "655250427d56b1b0eeb8497d21428704273458a01772d6881b65c0abac0f8a98"},
  };
  for (const sized_digest &c : cases) {
    const std::vector<unsigned char> bytes = pattern(c.size);
    EXPECT_EQ(hex_of(bytes.data(), bytes.size()), c.digest) << c.size << " bytes";
  }
}

// Pieces of 1, 3, 63, 64, 65 and 200 bytes put piece boundaries before, on and after the 64-byte
// block boundaries. Each split must still give the one-call digest.
TEST(Sha256, GivesTheSameDigestWhateverThePiecesTheBytesComeIn) {
  const std::vector<unsigned char> bytes = pattern(1000);
  const std::string whole = hex_of(bytes.data(), bytes.size());
  for (size_t piece : {1, 3, 63, 64, 65, 200}) {
    cmn_sha256_state state;
    cmn_sha256_begin(&state);
    for (size_t at = 0; at < bytes.size(); at += piece) {
      // min cuts the last piece to fit the data; with pieces of 63, the last one is 1000 - 15 * 63
      // = 55 bytes.
      cmn_sha256_add(&state, bytes.data() + at, std::min(piece, bytes.size() - at));
    }
    unsigned char digest[CMN_SHA256_SIZE];
    // End pads whatever the adds left buffered and writes the digest.
    cmn_sha256_end(&state, digest);
    char text[2 * CMN_SHA256_SIZE + 1];
    cmn_sha256_hex(digest, text);
    EXPECT_EQ(text, whole) << "pieces of " << piece;
  }
}

}  // namespace
