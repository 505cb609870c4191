// Finding stored lines in the bytes of a database file held in memory.
#pragma once

#include <cstddef>

struct stored_line {
  const unsigned char *data;  // the encoded groups, terminator excluded
  size_t size;                // a multiple of GROUP_SIZE, at least one group
};

enum stored_line_status : int {
  STORED_LINE_FOUND = 1,  // *line set, *offset moved past the terminator
  STORED_LINE_END = 0,    // no complete stored line remains (end or torn tail)
};

// Reads the stored line that starts at *offset in bytes[0..size). The
// terminator is accepted only on a group boundary of the line.
stored_line_status read_stored_line(const unsigned char *bytes, size_t size, size_t *offset,
                                    stored_line *line);
