// Resolving two differing entries for one key: by the standing choice in
// dup_set, or by asking on the console.
#pragma once

#include "console.h"
#include "list.h"

// Settles a duplicate of key: first_value is the value in list (nature 100),
// second_value the one just read. The list keeps the first value or gets the
// second through list_update. Both values hold at most 255 characters.
// false only when the list could not take the second value (memory ran out).
//
// When standard input has ended, a notice is printed once and from then on
// every duplicate of the run keeps its first entry without a question. After
// 100 answers in a row that settle nothing, input counts as ended too.
bool resolve_duplicate(const console &io, list_header *list, const char *key,
                       const char *first_value, const char *second_value);

// The date number of a date field: its first three pieces between '-' and
// line feeds joined and read by the leading-integer rule ("2001-03-02" gives
// 20010302, "2001-Mar-02" 2001, "" 0).
int date_number(const char *date);

// Whether standard input ended during the dialogue of this run.
bool dup_answers_ended();
