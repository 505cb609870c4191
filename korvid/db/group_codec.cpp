// The group codec: one text group <-> one byte group of the packed value.
#include "group_codec.h"

int *byte_to_binary(const int *chars, int *bytes) {
  unsigned char group[GROUP_SIZE];
  packed_to_bytes(pack_text_group(chars[0], chars[1], chars[2], chars[3]), group);
  for (int k = 0; k < GROUP_SIZE; ++k) bytes[k] = group[k];
  bytes[GROUP_SIZE] = 0;
  return bytes;
}

int *byte_to_ascii(const int *bytes, int *chars) {
  return getasc(bytes_to_packed(static_cast<unsigned>(bytes[0]), static_cast<unsigned>(bytes[1]),
                                static_cast<unsigned>(bytes[2]), static_cast<unsigned>(bytes[3])),
                chars);
}

int *getasc(int value, int *chars) {
  packed_to_chars(value, chars);
  // The end mark is set for a zero value too, so that every output array
  // holds five defined elements.
  chars[GROUP_SIZE] = 0;
  return chars;
}
