// The constants step: keep, default or zoom the five default constants that
// head the merged file.
#pragma once

#include <cstddef>

#include "console.h"

// Fills haystack_const_line from the constants line of the output file,
// whose bytes (as read at the start of the run) are given: kept as they
// stand, or the defaults 0.01 when there is none, and zoomed when zoom_flag
// is 1 (the zoom value is asked for on io).
void settle_constants(const unsigned char *output_bytes, size_t size, int zoom_flag,
                      const console &io);
