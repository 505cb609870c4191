// The constants step: keep, default or zoom the five default constants that
// head the merged file.
#pragma once

#include <cstddef>

#include "console.h"
#include "db_format.h"

// The constants line of a merged file, without its line feed.
struct constants_line {
  char text[CONST_LINE_SIZE];
};

// The constants line of the merged file, from the constants line of the
// output file, whose bytes (as read when it was taken) are given: kept as
// they stand, or the defaults 0.01 when there is none, and zoomed when
// zoom_flag is 1 (the zoom value is asked for on io). The line is also left
// in haystack_const_line, where the writer's old entry point finds it.
constants_line settle_constants(const unsigned char *output_bytes, size_t size, int zoom_flag,
                                const console &io);
