// The line codec: a plain line <-> the groups of one stored line.
#include "line_codec.h"

#include <climits>
#include <cstring>

#include "group_codec.h"

void encode_text(const char *text, size_t size, unsigned char *encoded) {
  size_t i = 0;
  // Whole groups straight from the text; the last one, which the padding
  // completes, from a copy, so that every group goes through the same
  // packing and no byte past the text is read.
  for (; size - i >= static_cast<size_t>(GROUP_SIZE); i += GROUP_SIZE) {
    packed_to_bytes(pack_text_bytes(text + i), encoded + i);
  }
  if (i < size) {
    char last[GROUP_SIZE] = {' ', ' ', ' ', ' '};
    std::memcpy(last, text + i, size - i);
    packed_to_bytes(pack_text_bytes(last), encoded + i);
  }
}

int line_to_ascii(const unsigned char *data, size_t size, char *text, size_t capacity,
                  size_t *length) {
  *length = 0;
  // A trailing part of a group (never found by read_stored_line) is dropped,
  // as the format drops a group cut short by the terminator.
  const size_t decoded_size = size / GROUP_SIZE * GROUP_SIZE;
  if (decoded_size >= capacity) {
    if (capacity > 0) text[0] = '\0';
    return -1;
  }
  for (size_t i = 0; i < decoded_size; i += GROUP_SIZE) {
    const int32_t value = bytes_to_packed(data[i], data[i + 1], data[i + 2], data[i + 3]);
    // The groups the encoder writes: two pairs of characters, copied whole.
    if (value > 0 && value < RADIX_POW4) {
      std::memcpy(text + i, DIGIT_PAIRS.chars[value / RADIX_POW2], 2);
      std::memcpy(text + i + 2, DIGIT_PAIRS.chars[value % RADIX_POW2], 2);
      continue;
    }
    int chars[GROUP_SIZE];
    packed_to_chars(value, chars);
    for (size_t k = 0; k < GROUP_SIZE; ++k) text[i + k] = static_cast<char>(chars[k]);
  }
  text[decoded_size] = '\0';
  *length = decoded_size;
  return 0;
}

size_t unpadded_length(const char *text) {
  size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}
