// The group codec: four characters <-> four bytes in base 91. The
// arithmetic of one group is header-only, so that the line codec's byte loops
// inline it; the int-array group functions below go through the same code.
#pragma once

#include <cstdint>

#include "db_format.h"

// 91^1..91^4: the weights of the digits of a packed value.
constexpr int32_t RADIX_POW1 = RADIX;
constexpr int32_t RADIX_POW2 = RADIX_POW1 * RADIX;
constexpr int32_t RADIX_POW3 = RADIX_POW2 * RADIX;
constexpr int32_t RADIX_POW4 = RADIX_POW3 * RADIX;

// The digit of one character value (a character taken as signed 8-bit, or
// any int): values outside CHAR_OFFSET..HIGHEST_CHAR count as a space, so
// control characters and bytes 128..255 (negative here) are stored as spaces.
constexpr int32_t char_digit(int c) {
  return (c < CHAR_OFFSET || c > HIGHEST_CHAR) ? 0 : c - CHAR_OFFSET;
}

// The packed value of a text group. Digits above 90 (the characters "{" to
// DEL) are not reduced: their excess carries into the digit before, as the
// format has always done. At most 95 * (91^3 + 91^2 + 91 + 1) = 72384680.
constexpr int32_t pack_text_group(int c0, int c1, int c2, int c3) {
  return ((char_digit(c0) * RADIX + char_digit(c1)) * RADIX + char_digit(c2)) * RADIX +
         char_digit(c3);
}

// The digit of each byte of plain text, by its unsigned value: char_digit
// of the byte taken as signed 8-bit, so that encoding a line looks each
// character up instead of testing its range.
struct byte_digit_table {
  unsigned char digits[256];
};

constexpr byte_digit_table make_byte_digits() {
  byte_digit_table table{};
  for (int byte = 0; byte < 256; ++byte) {
    table.digits[byte] = static_cast<unsigned char>(char_digit(byte < 128 ? byte : byte - 256));
  }
  return table;
}

inline constexpr byte_digit_table BYTE_DIGITS = make_byte_digits();

// pack_text_group of four bytes of plain text.
inline int32_t pack_text_bytes(const char *text) {
  const auto digit = [text](int k) {
    return static_cast<int32_t>(BYTE_DIGITS.digits[static_cast<unsigned char>(text[k])]);
  };
  return ((digit(0) * RADIX + digit(1)) * RADIX + digit(2)) * RADIX + digit(3);
}

// Splits a packed value into its four bytes, most significant first. Shifts,
// not memory order, so every build writes the same bytes.
inline void packed_to_bytes(int32_t value, unsigned char *bytes) {
  const uint32_t v = static_cast<uint32_t>(value);
  bytes[0] = static_cast<unsigned char>(v >> 24);
  bytes[1] = static_cast<unsigned char>((v >> 16) & 0xFF);
  bytes[2] = static_cast<unsigned char>((v >> 8) & 0xFF);
  bytes[3] = static_cast<unsigned char>(v & 0xFF);
}

// The packed value of a byte group, first byte most significant, taken as a
// signed 32-bit number: a first byte of 128 or more (never written) gives a
// negative value. Each byte is taken modulo 256.
constexpr int32_t bytes_to_packed(unsigned b0, unsigned b1, unsigned b2, unsigned b3) {
  return static_cast<int32_t>(((b0 & 0xFFu) << 24) | ((b1 & 0xFFu) << 16) | ((b2 & 0xFFu) << 8) |
                              (b3 & 0xFFu));
}

// Turns a packed value into the four character values of its text group:
// 0 gives four NULs (an all-space group comes back empty); otherwise the
// value modulo 91^4 gives four digits plus the offset. Signed division, so a
// negative value gives characters no higher than a space. Each character is
// cut to a signed 8-bit value.
//
// Every value the encoder writes lies below 91^4 and is two pairs of
// digits, so it is decoded with one division and two lookups of the
// characters of a pair; other values take the long way.
struct digit_pair_table {
  char chars[RADIX_POW2][2];
};

constexpr digit_pair_table make_digit_pairs() {
  digit_pair_table table{};
  for (int32_t pair = 0; pair < RADIX_POW2; ++pair) {
    table.chars[pair][0] = static_cast<char>(pair / RADIX + CHAR_OFFSET);
    table.chars[pair][1] = static_cast<char>(pair % RADIX + CHAR_OFFSET);
  }
  return table;
}

inline constexpr digit_pair_table DIGIT_PAIRS = make_digit_pairs();

inline void packed_to_chars(int32_t value, int *chars) {
  if (value == 0) {
    chars[0] = chars[1] = chars[2] = chars[3] = 0;
    return;
  }
  if (value > 0 && value < RADIX_POW4) {
    const char *high = DIGIT_PAIRS.chars[value / RADIX_POW2];
    const char *low = DIGIT_PAIRS.chars[value % RADIX_POW2];
    chars[0] = high[0];
    chars[1] = high[1];
    chars[2] = low[0];
    chars[3] = low[1];
    return;
  }
  int32_t r = value % RADIX_POW4;
  const int32_t d0 = r / RADIX_POW3;
  r %= RADIX_POW3;
  const int32_t d1 = r / RADIX_POW2;
  r %= RADIX_POW2;
  const int32_t d2 = r / RADIX_POW1;
  const int32_t d3 = r % RADIX_POW1;
  chars[0] = static_cast<signed char>(d0 + CHAR_OFFSET);
  chars[1] = static_cast<signed char>(d1 + CHAR_OFFSET);
  chars[2] = static_cast<signed char>(d2 + CHAR_OFFSET);
  chars[3] = static_cast<signed char>(d3 + CHAR_OFFSET);
}
