// Group and line codec: four characters <-> four bytes in base 91, and whole
// lines <-> encoded lines. Pure arithmetic: no I/O but print_binary_line.
#pragma once

#include <cstddef>
#include <cstdio>

// Packs a text group (four character values) into bytes[0..3], bytes[4] = 0.
int *byte_to_binary(const int *chars, int *bytes);
// Unpacks a byte group (four values 0..255) into chars (room for five).
int *byte_to_ascii(const int *bytes, int *chars);
// Turns a packed value into a text group in chars (room for five).
int *getasc(int value, int *chars);

// Encodes text up to and including its last line feed into encoded (room for
// capacity bytes; one NUL is stored after the data) and sets *length.
// No line feed: prints "NULL PTR", *length 0. Returns 0, or -1 (nothing
// stored, *length 0) when the encoded line would not fit capacity.
int line_to_binary(const char *text, unsigned char *encoded, size_t capacity, int *length);

// Writes length bytes of encoded, then the terminator, to file. 0, or -1 on a
// stream error.
int print_binary_line(FILE *file, const unsigned char *encoded, int length);

// Decodes the size bytes of one stored line's data (terminator excluded) into
// text: 4 characters per group (NULs for an all-space group), then a NUL.
// text has room for capacity characters; sets *length to the characters
// decoded. -1 when they would not fit (nothing promised of text), else 0.
int line_to_ascii(const unsigned char *data, size_t size, char *text, size_t capacity,
                  size_t *length);
