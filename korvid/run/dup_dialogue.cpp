// The duplicate-entry dialogue: the menu of standing choices, the selection
// between two entries, and the date numbers the standing choices compare.
#include "dup_dialogue.h"

#include <cstdio>
#include <cstring>

#include "db_format.h"
#include "korvid.h"
#include "run_test_seams.h"

namespace {

constexpr int FIELD_SIZE = TEXT_MAX + 1;  // a field is part of a value, so it fits whole
constexpr int DATE_PIECES = 3;

constexpr int CHOICE_NONE = 0;
constexpr int CHOICE_LATEST = 1;
constexpr int CHOICE_EARLIEST = 2;
constexpr int CHOICE_ASK = 3;

constexpr int SELECT_FIRST = 1;
constexpr int SELECT_SECOND = 2;

// Answers in a row that settle no duplicate before standard input counts as
// ended. Someone at the console settles a duplicate within a few answers; a
// stream that never does (`yes`, /dev/zero, a file of wrong answers) would
// otherwise bring the menu back for as long as it flows.
constexpr int UNSETTLED_ANSWERS_MAX = 100;

// Set when standard input ends during the dialogue. Like dup_set it holds
// for the rest of the run: without it, every later duplicate would ask
// again and read nothing, and a menu answer that falls back would loop.
bool answers_ended = false;

struct entry_fields {
  char location[FIELD_SIZE];
  char date[FIELD_SIZE];
  char time[FIELD_SIZE];
};

// Copies the next run of characters not in separators into field (at most
// FIELD_SIZE - 1 of them) and moves *cursor past it. Leading separators are
// skipped, so runs of separators count as one. false when none is left.
bool next_piece(const char **cursor, const char *separators, char *field) {
  const char *start = *cursor + std::strspn(*cursor, separators);
  const size_t length = std::strcspn(start, separators);
  *cursor = start + length;
  if (length == 0) return false;
  std::snprintf(field, FIELD_SIZE, "%.*s", static_cast<int>(length), start);
  return true;
}

void split_fields(const char *value, entry_fields *fields) {
  std::memset(fields, 0, sizeof *fields);
  const char *cursor = value;
  if (!next_piece(&cursor, ",", fields->location)) return;
  if (!next_piece(&cursor, ",", fields->date)) return;
  next_piece(&cursor, ",", fields->time);
}

void print_menu(const console &io) {
  console_print(io, "\n\nChoose option for duplicate entries:");
  console_print(io, "\n  1. Always use entry with latest date.");
  console_print(io, "\n  2. Always use entry with earliest date.");
  console_print(io, "\n  3. Always ask which entry to use.");
  console_print(io, "\nSelect: ");
}

void print_choice(const console &io, int number, const entry_fields &fields) {
  console_print(io, "\n   %d. location %s", number, shown(fields.location).text);
  console_print(io, "\n      date: %s", shown(fields.date).text);
  console_print(io, "\n      time: %s", shown(fields.time).text);
}

void print_header(const console &io, const char *key) {
  console_print(io, "\n\nDuplicate entries found for %s:", shown(key).text);
}

// Reads one answer as a number and counts it in *unsettled, the answers
// read since the last settled duplicate. At the end of input, or once
// UNSETTLED_ANSWERS_MAX answers have settled nothing, the notice is printed
// and false returned; the caller then keeps the first entry.
bool read_answer(const console &io, int *number, int *unsettled) {
  char answer[ANSWER_SIZE];
  if (*unsettled >= UNSETTLED_ANSWERS_MAX || !console_read_line(io, answer)) {
    answers_ended = true;
    console_print(io,
                  "\n  No more answers on standard input: keeping the first entry of every "
                  "remaining duplicate.\n");
    return false;
  }
  ++*unsettled;
  *number = leading_integer(answer);
  return true;
}

}  // namespace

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

bool dup_answers_ended() {
  return answers_ended;
}

void dup_dialogue_restart() {
  dup_set = CHOICE_NONE;
  answers_ended = false;
  console_restart();
}

bool resolve_duplicate(const console &io, list_header *list, const char *key,
                       const char *first_value, const char *second_value) {
  if (answers_ended) {
    print_header(io, key);
    console_print(io, "\n  Kept the first entry: no more answers on standard input.\n");
    return true;
  }
  entry_fields first;
  entry_fields second;
  split_fields(first_value, &first);
  split_fields(second_value, &second);

  // Each pass reads at most two answers, and every answer that brings the
  // menu back is counted, so the loop ends with the input or after
  // UNSETTLED_ANSWERS_MAX answers. The count is per duplicate: every other
  // way out of the loop settles it.
  int unsettled = 0;
  for (;;) {
    if (dup_set == CHOICE_NONE) {
      print_menu(io);
      int choice = 0;
      if (!read_answer(io, &choice, &unsettled)) return true;
      dup_set = choice == CHOICE_NONE ? CHOICE_ASK : choice;
    }
    print_header(io, key);

    if (dup_set == CHOICE_ASK) {
      print_choice(io, 1, first);
      print_choice(io, 2, second);
      console_print(io, "\n\n Please select 1 or 2 (3 for other options):\n");
      int selection = 0;
      if (!read_answer(io, &selection, &unsettled)) return true;
      if (selection == SELECT_FIRST) {
        console_print(io, "  Database updated with first entry.\n");
        return true;
      }
      if (selection == SELECT_SECOND) {
        if (list_update(list, NATURE_STR_STR, key, second_value) == 0) return false;
        console_print(io, "  Database updated with second entry.\n");
        return true;
      }
      dup_set = CHOICE_NONE;
      continue;
    }

    const int first_date = date_number(first.date);
    const int second_date = date_number(second.date);
    if (dup_set == CHOICE_LATEST) {
      console_print(io, "\n  Database updated with latest entry.\n");
      return first_date >= second_date || list_update(list, NATURE_STR_STR, key, second_value) != 0;
    }
    if (dup_set == CHOICE_EARLIEST) {
      console_print(io, "\n  Database updated with earliest entry.\n");
      return first_date <= second_date || list_update(list, NATURE_STR_STR, key, second_value) != 0;
    }
    // A number the menu does not offer: ask again.
    dup_set = CHOICE_NONE;
  }
}
