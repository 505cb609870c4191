// The fields of an entry's value and its date number.
#include "entry_fields.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace {

constexpr int DATE_PIECES = 3;

// Copies the next run of characters not in separators into field (at most
// FIELD_SIZE - 1 of them) and moves *cursor past it. Leading separators are
// skipped, so runs of separators count as one. false when none is left.
bool next_piece(const char **cursor, const char *separators, char *field) {
  const char *start = *cursor + std::strspn(*cursor, separators);
  const size_t length = std::strcspn(start, separators);
  *cursor = start + length;
  if (length == 0) return false;
  const size_t room = sizeof(entry_fields::date) - 1;
  const size_t kept = length < room ? length : room;
  std::memcpy(field, start, kept);
  field[kept] = '\0';
  return true;
}

}  // namespace

void split_fields(const char *value, entry_fields *fields) {
  std::memset(fields, 0, sizeof *fields);
  const char *cursor = value;
  if (!next_piece(&cursor, ",", fields->location)) return;
  if (!next_piece(&cursor, ",", fields->date)) return;
  next_piece(&cursor, ",", fields->time);
}

int leading_integer(const char *text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = (*text++ == '-');
  long long value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
    if (value <= INT_MAX) value = value * 10 + (*text - '0');
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

int date_number(const char *date) {
  char joined[FIELD_SIZE] = {};
  size_t used = 0;
  const char *cursor = date;
  for (int piece = 0; piece < DATE_PIECES; ++piece) {
    char text[FIELD_SIZE] = {};
    if (!next_piece(&cursor, "-\n", text)) break;
    const size_t length = std::strlen(text);
    const size_t room = sizeof joined - 1 - used;
    const size_t taken = length < room ? length : room;
    std::memcpy(joined + used, text, taken);
    used += taken;
  }
  return leading_integer(joined);
}

bool date_choice_takes_second(date_choice choice, int first_date, int second_date) {
  return choice == DATE_CHOICE_LATEST ? first_date < second_date : first_date > second_date;
}
