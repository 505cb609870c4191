// The fields of an entry's value and the date numbers the standing choices
// compare, in the dialogue and in the three-way merge alike.
#include "entry_fields.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DateNumber, JoinsTheFirstThreePiecesAndReadsTheLeadingInteger) {
  struct date_case {
    const char *date;
    int number;
  };
  // Each case pairs a date string with its number: "2001-Mar-02" joins to "2001Mar02", whose
  // leading integer stops at the letter and gives 2001; "x2001" has no leading digit and gives 0;
  // "99999-99999-99" joins past the int range and comes back as 2147483647.
  const date_case cases[] = {
      {"2001-03-02", 20010302},
      {"03-02-2001", 3022001},
      {"2001-Mar-02", 2001},
      {"", 0},
      {"2001", 2001},
      {"2001-03-02-07", 20010302},
      {"2001-03\n-02", 20010302},
      {"-2001-03-02", 20010302},
      {"x2001", 0},
      {"2001-03-02   ", 20010302},
      {"99999-99999-99", 2147483647},
  };
  // Pieces past the third are dropped, so "2001-03-02-07" gives the same 20010302 as the plain
  // date.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(date_number(c.date), c.number);
  }
}

TEST(EntryFields, LocationDateAndTimeAreTheFirstThreeRunsBetweenCommas) {
  struct fields_case {
    const char *value;
    const char *location;
    const char *date;
    const char *time;
  };
  const fields_case cases[] = {
      {"Oslo,2001-01-01,10:00", "Oslo", "2001-01-01", "10:00"},
      {"Oslo,2001-01-01,10:00,more", "Oslo", "2001-01-01", "10:00"},
      {",2001-03-02,10:00", "2001-03-02", "10:00", ""},  // an empty field moves the rest
      {"Oslo", "Oslo", "", ""},
      {"", "", "", ""},
  };
  // A field the value lacks comes back as an empty string, which EXPECT_STREQ compares as text.
  for (const auto &c : cases) {
    entry_fields fields;
    split_fields(c.value, &fields);
    EXPECT_STREQ(fields.location, c.location) << c.value;
    EXPECT_STREQ(fields.date, c.date) << c.value;
    EXPECT_STREQ(fields.time, c.time) << c.value;
  }
}

TEST(DateChoice, TheSecondEntryIsTakenOnlyWhenItsDateWinsAndEqualDatesKeepTheFirst) {
  // With DATE_CHOICE_LATEST the second entry wins on a larger date number, with
  // DATE_CHOICE_EARLIEST on a smaller one; a tie gives false under both.
  EXPECT_TRUE(date_choice_takes_second(DATE_CHOICE_LATEST, 20010101, 20020101));
  EXPECT_FALSE(date_choice_takes_second(DATE_CHOICE_LATEST, 20020101, 20010101));
  EXPECT_FALSE(date_choice_takes_second(DATE_CHOICE_LATEST, 20010101, 20010101));
  EXPECT_TRUE(date_choice_takes_second(DATE_CHOICE_EARLIEST, 20020101, 20010101));
  EXPECT_FALSE(date_choice_takes_second(DATE_CHOICE_EARLIEST, 20010101, 20020101));
  EXPECT_FALSE(date_choice_takes_second(DATE_CHOICE_EARLIEST, 20010101, 20010101));
}

}  // namespace
