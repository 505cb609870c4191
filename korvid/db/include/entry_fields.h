// The fields of an entry's value (location, date, time) and the date number
// by which korvid's standing choices decide between two entries of one key:
// the duplicate dialogue and korvid-cat's three-way merge use this one code.
#pragma once

#include "db_format.h"

constexpr int FIELD_SIZE = TEXT_MAX + 1;  // a field is part of a value, so it fits whole

struct entry_fields {
  char location[FIELD_SIZE];
  char date[FIELD_SIZE];
  char time[FIELD_SIZE];
};

// Splits a value at its commas: the first field is the location, the second
// the date, the third the time; a field the value lacks is empty. Runs of
// commas count as one and a leading comma is skipped, so an empty field
// moves the later ones forward; fields after the third are not read.
void split_fields(const char *value, entry_fields *fields);

// The leading-integer rule: optional blanks and sign, then decimal digits up
// to the first other character; no digits gives 0. Values beyond int are
// clamped to its range.
int leading_integer(const char *text);

// The date number of a date field: its first three pieces between '-' and
// line feeds joined and read by the leading-integer rule ("2001-03-02" gives
// 20010302, "2001-Mar-02" 2001, "" 0).
int date_number(const char *date);

// The standing choices that settle two entries of one key by their dates.
enum date_choice : int {
  DATE_CHOICE_LATEST = 1,    // the entry with the latest date
  DATE_CHOICE_EARLIEST = 2,  // the entry with the earliest date
};

// Whether choice takes the second of two entries whose dates have these
// date numbers; on equal dates the first stays.
bool date_choice_takes_second(date_choice choice, int first_date, int second_date);
