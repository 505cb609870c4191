// Stored lines: finding them in the bytes of a database file held in
// memory, and making one from a plain line.
#pragma once

#include <cstddef>

#include "cmn_memory.h"

struct stored_line {
  const unsigned char *data;  // the encoded groups, terminator excluded
  size_t size;                // a multiple of GROUP_SIZE, at least one group
};

enum stored_line_status : int {
  STORED_LINE_FOUND = 0,  // *line set, *offset moved past the terminator
  STORED_LINE_END = -1,   // no complete stored line remains (end or torn tail)
};

// Reads the stored line that starts at *offset in bytes[0..size). The
// terminator is accepted only on a group boundary of the line, never at its
// start, so line->data points into bytes and line->size is a non-zero
// multiple of GROUP_SIZE. Lines of any length are found; nothing is copied.
// STORED_LINE_END when bytes from *offset on hold no such terminator (an
// empty rest, a last line without its terminator, trailing bytes): *offset
// and *line are then unchanged.
stored_line_status read_stored_line(const unsigned char *bytes, size_t size, size_t *offset,
                                    stored_line *line);

enum stored_line_form : int {
  LINE_WELL_FORMED = 0,  // a complete, well-formed stored line begins the bytes
  LINE_INCOMPLETE = -1,  // nothing wrong so far, but the bytes end first
  LINE_MALFORMED = -2,   // the bytes cannot begin a stored line the writer wrote
};

// Whether bytes[0..size) begin with a well-formed stored line: one or more
// groups whose first byte is 0..MAX_GROUP_LEAD, then the terminator on a group
// boundary. Decides as soon as a byte contradicts that shape.
stored_line_form check_stored_line_start(const unsigned char *bytes, size_t size);

// What the groups of one stored line's data say about reading it. Every
// reader of the format ends a line's text at its first all-space group: four
// spaces on a group boundary pack to 0 and decode to NULs. "{   " packs to
// 91^4, which decodes to four spaces that a write packs to 0, so the text
// ends there too, and a merge writes at once what later merges keep. What
// stands after that group no reader sees. A group whose first byte is above
// MAX_GROUP_LEAD no encoder writes: readers of the format cannot agree on
// where such a line ends, so it is damage wherever it stands.
enum group_fault : int {
  GROUPS_SOUND = 0,
  GROUPS_LEAD_ABOVE_MAX,  // a group begins above MAX_GROUP_LEAD: no encoder wrote it
};

struct group_check {
  group_fault fault;
  size_t offset;     // of the first faulty group in the data; size when sound
  size_t text_size;  // the bytes of the groups before the text's end (a multiple of 4)
  bool hidden_text;  // a non-zero byte from the text's end on: text no reader sees
};

// Looks at every whole group of data[0..size) (a part group at the end is
// not judged).
group_check check_line_groups(const unsigned char *data, size_t size);

// store_line into a buffer of capacity bytes at out; sets *size to the bytes
// used. false, with nothing promised of out, when it does not fit.
bool store_line_into(const char *plain, unsigned char *out, size_t capacity, size_t *size);

// store_line_into for a line already measured: the length characters at
// plain, the last of them the line feed that ends it (no NUL need follow),
// stored as store_line_into stores that line, without scanning it again.
// false, *size 0 and nothing promised of out, when length is 0, the last
// character is not a line feed, or the stored line does not fit capacity.
bool store_measured_line_into(const char *plain, size_t length, unsigned char *out, size_t capacity,
                              size_t *size);
