// The database layer's entry points under the names the program has always
// given them: the group codec's byte_to_binary, byte_to_ascii and getasc,
// the line codec's line_to_binary and print_binary_line, the constants
// reader kv_crypt_binary_get_const, and an entry read, a line stored and a
// whole database written. Each is built on the path the program itself
// takes (group_codec.h, line_codec.h, stored_line.h, db_reader.h,
// db_writer.h), which korvid's run calls directly.
#pragma once

#include <cstddef>
#include <cstdio>

#include "cmn_memory.h"
#include "db_format.h"
#include "db_reader.h"
#include "db_writer.h"
#include "list.h"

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

// The constants text of the file at path into constants (CONST_LINE_SIZE
// bytes). 0, or -1 when the file cannot be read or holds none that fits.
int kv_crypt_binary_get_const(const char *path, char *constants);

// One entry of a database file, its key and value terminated.
struct db_entry {
  char key[TEXT_MAX + 1];
  char value[TEXT_MAX + 1];
};

// The reader's next entry copied into *entry, constants lines passed over
// wherever they stand. The results are read_stored_entry's, but for
// ENTRY_CONSTANTS.
entry_result read_entry(db_reader *reader, db_entry *entry);

// Appends the stored line of plain (a text up to and including its line
// feed) to bytes: its groups, then the terminator. false, with bytes
// unchanged, when plain holds no line feed or memory runs out.
bool store_line(const char *plain, cmn_bytes &bytes);
