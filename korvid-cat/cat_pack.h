// What --pack asks of a text line before it stores it, for every door that
// makes a database file from text: whether the line would read back from
// the file as it is written.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "cmn_memory.h"
#include "console.h"

struct line_problem {
  const char *reason;  // nullptr when the line reads back as written
  size_t column;       // 1-based, where one applies; else 0
};

// Why the characters of line would not come back from the file as written:
// a character outside space to z, four spaces on a group boundary, spaces
// at the end that the format loses.
line_problem packed_text_problem(const std::string &line);

// Why line, whose characters come back and which is stored as stored, would
// still not read as an entry (or, first in the file, as the constants
// line): empty, no comma or a leading one, a key or value too long, a
// constants line after the first.
line_problem packed_entry_problem(const std::string &line, const cmn_bytes &stored, bool first);

// Appends the stored line of text to content; every byte of text counts.
// false when it cannot be encoded.
bool store_text_line(const std::string &text, cmn_bytes &content);

struct cat_output;

// Text that begins with a UTF-16 byte order mark (what text says) is no
// text --pack reads, in any of its forms: said on err, naming the input
// (source, as shown) and the output that is not written.
void report_utf16_text(FILE *err, const char *source, stream_text text, const char *output);

// Packs the text lines read from in (named source in messages, as shown)
// into the claimed output. Unless lossy, a line that would not come back as
// written is refused with its line number and reason on err, and nothing
// is written; a line longer than any it reads is refused at once.
int cat_pack(FILE *in, const char *source, cat_output *out, bool lossy, FILE *err);
