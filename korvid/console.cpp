/*
 * Reads answers from a console's input after flushing its prompt, and parses an answer's leading
 * integer, clamped to int.
 */
#include "console.h"

#include <cctype>
#include <climits>
#include <cstring>

console standard_console() {
  return console{stdin, stdout};
}

bool console_read_line(const console &io, char *answer) {
  std::memset(answer, 0, ANSWER_SIZE);
  std::fflush(io.out);
  return std::fgets(answer, ANSWER_SIZE, io.in) != nullptr;
}

int leading_integer(const char *text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = (*text++ == '-');
  long long value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
    // Digits stop adding once value passes INT_MAX, so value stays below about 10 × INT_MAX and
    // the long long never overflows.
    if (value <= INT_MAX) value = value * 10 + (*text - '0');
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}
