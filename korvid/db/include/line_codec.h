// The line codec: whole plain lines <-> the groups of one encoded line. Pure
// arithmetic over group_codec.h, with no I/O (print_binary_line, which
// writes a stored line to a stream, is among db_entry_points.h).
#pragma once

#include <cstddef>

#include "db_format.h"

// The bytes that size characters encode to: whole groups, the last one
// padded with spaces. Any size >= 1.
constexpr size_t encoded_text_size(size_t size) {
  return (size + GROUP_SIZE - 1) / GROUP_SIZE * GROUP_SIZE;
}

// Encodes the size characters of text (size >= 1; every byte counts, NULs
// and line feeds too) into encoded[0..encoded_text_size(size)), which the
// caller has made room for; nothing beyond it is written.
void encode_text(const char *text, size_t size, unsigned char *encoded);

// Decodes the size bytes of one stored line's data (terminator excluded) into
// text: 4 characters per group (NULs for an all-space group), then a NUL.
// text has room for capacity characters; sets *length to the characters
// decoded. -1 when they would not fit (nothing promised of text), else 0.
int line_to_ascii(const unsigned char *data, size_t size, char *text, size_t capacity,
                  size_t *length);

// The length of decoded text without the spaces that decoding appends up to
// the group boundary of its line (a text's own trailing spaces go with them:
// a stored line cannot tell them apart).
size_t unpadded_length(const char *text);
