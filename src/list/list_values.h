// Reading and writing the values a node's storage holds, private to the list
// module (its tests and print-out read nodes with it too). Storage is only
// byte-aligned for the reader's purposes, so values are copied, not cast.
#pragma once

#include <cstring>

#include "list.h"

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

// Strings are stored cut at LIST_STRING_MAX characters, and compared and
// hashed as if cut there, so that a long argument finds what it made.
inline size_t text_length(const char *text) {
  return strnlen(text, LIST_STRING_MAX);
}

// Unsigned bytes, strcmp order.
inline int compare_text(const char *first, const char *second) {
  return std::strncmp(first, second, LIST_STRING_MAX);
}

// Copies a string cut at LIST_STRING_MAX characters, with its terminator;
// `destination` has room for LIST_SLOT_SIZE bytes and may overlap `source`.
inline void copy_text(void *destination, const char *source) {
  const size_t length = text_length(source);
  std::memmove(destination, source, length);
  static_cast<char *>(destination)[length] = '\0';
}
