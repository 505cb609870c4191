// The header constants reader: the constants text of a database file's first
// stored line.
#pragma once

#include <cstddef>

// Copies what follows the first comma of the first stored line of
// bytes[0..size) into constants (CONST_LINE_SIZE bytes, korvid.h) when that
// line is a constants line: decoded, so with the up to three trailing spaces
// of decoding. -1, with constants empty, when there is none or its text is
// longer than CONST_LINE_SIZE - 1 characters.
int read_constants_bytes(const unsigned char *bytes, size_t size, char *constants);
