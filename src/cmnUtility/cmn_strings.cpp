// Case-insensitive comparison, the all-digits test and the byte-range helpers.
#include <cctype>
#include <cstring>

#include "cmnUtility.h"

namespace {
// tolower takes an unsigned char value; a plain char above 127 would be
// negative on most targets.
int lowered(char c) {
  return tolower(static_cast<unsigned char>(c));
}
}  // namespace

// Compares in place, a byte at a time, which orders exactly as strcmp over
// lowered copies would (unsigned bytes, first difference or shorter end
// first) without taking copies from the heap.
int cmnStrcmpNoCase(const char *first, const char *second) {
  for (;; ++first, ++second) {
    const int a = lowered(*first);
    const int b = lowered(*second);
    if (a != b || a == 0) return a - b;
  }
}

int cmnStrncmpNoCase(const char *first, const char *second, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    const int a = lowered(first[i]);
    const int b = lowered(second[i]);
    if (a != b || a == 0) return a - b;
  }
  return 0;
}

int cmnStrNumeric(const char *text) {
  for (; *text != '\0'; ++text) {
    if (isdigit(static_cast<unsigned char>(*text)) == 0) return CMN_NOT_NUMERIC;
  }
  return 0;
}

void cmnBcopy(const void *source, void *destination, size_t count) {
  // memmove wants valid pointers even for a count of 0.
  if (count == 0) return;
  memmove(destination, source, count);
}

void cmnBzero(void *address, size_t count) {
  if (count == 0) return;
  memset(address, 0, count);
}
