// Reading and writing the values a node's storage holds. Storage is only
// byte-aligned for the reader's purposes, so values are copied, not cast.
#pragma once

#include <cstring>

inline int read_int(const void *location) {
  int value;
  std::memcpy(&value, location, sizeof value);
  return value;
}

inline double read_double(const void *location) {
  double value;
  std::memcpy(&value, location, sizeof value);
  return value;
}

inline void *read_reference(const void *location) {
  void *value;
  std::memcpy(&value, location, sizeof value);
  return value;
}

inline void write_reference(void *location, const void *reference) {
  std::memcpy(location, &reference, sizeof reference);
}
