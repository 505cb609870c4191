// The duplicate-entry dialogue: the menu of standing choices and the
// selection between two entries of one key.
#include "dup_dialogue.h"

#include <cstdio>
#include <cstring>

#include "db_format.h"
#include "entry_fields.h"
#include "korvid.h"

bool answers_ended = false;

namespace {

constexpr int CHOICE_NONE = 0;
constexpr int CHOICE_LATEST = DATE_CHOICE_LATEST;
constexpr int CHOICE_EARLIEST = DATE_CHOICE_EARLIEST;
constexpr int CHOICE_ASK = 3;

constexpr int SELECT_FIRST = 1;
constexpr int SELECT_SECOND = 2;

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

// The first entry stays: no answer came to settle the duplicate otherwise.
bool keep_unanswered(merge_tally *tally) {
  ++tally->kept;
  ++tally->unanswered;
  return true;
}

}  // namespace

bool resolve_duplicate(const console &io, list_header *list, const char *key,
                       const char *first_value, const char *second_value, merge_tally *tally) {
  if (answers_ended) {
    print_header(io, key);
    console_print(io, "\n  Kept the first entry: no more answers on standard input.\n");
    return keep_unanswered(tally);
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
      if (!read_answer(io, &choice, &unsettled)) return keep_unanswered(tally);
      dup_set = choice == CHOICE_NONE ? CHOICE_ASK : choice;
    }
    print_header(io, key);

    if (dup_set == CHOICE_ASK) {
      print_choice(io, 1, first);
      print_choice(io, 2, second);
      console_print(io, "\n\n Please select 1 or 2 (3 for other options):\n");
      int selection = 0;
      if (!read_answer(io, &selection, &unsettled)) return keep_unanswered(tally);
      if (selection == SELECT_FIRST) {
        console_print(io, "  Database updated with first entry.\n");
        ++tally->asked;
        ++tally->kept;
        return true;
      }
      if (selection == SELECT_SECOND) {
        if (list_update(list, NATURE_STR_STR, key, second_value) == 0) return false;
        console_print(io, "  Database updated with second entry.\n");
        ++tally->asked;
        ++tally->replaced;
        return true;
      }
      dup_set = CHOICE_NONE;
      continue;
    }

    if (dup_set == CHOICE_LATEST || dup_set == CHOICE_EARLIEST) {
      const auto choice = static_cast<date_choice>(dup_set);
      console_print(io, choice == DATE_CHOICE_LATEST
                            ? "\n  Database updated with latest entry.\n"
                            : "\n  Database updated with earliest entry.\n");
      ++tally->by_choice;
      tally->choice = dup_set;
      if (!date_choice_takes_second(choice, date_number(first.date), date_number(second.date))) {
        ++tally->kept;
        return true;
      }
      if (list_update(list, NATURE_STR_STR, key, second_value) == 0) return false;
      ++tally->replaced;
      return true;
    }
    // A number the menu does not offer: ask again.
    dup_set = CHOICE_NONE;
  }
}
