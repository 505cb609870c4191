// What each nature code means to the list, one row per nature, private to
// the list module: the kinds of a node's two values, list_insert's order, the
// lookups that take it, the print-out's words. Every operation that depends
// on a nature asks nature_traits_of instead of deciding for itself.
#pragma once

#include "list.h"

// How a value storage holds its value.
enum value_kind {
  KIND_NONE,  // nothing: the storage stays zeroed
  KIND_STR,   // a string, cut at LIST_STRING_MAX characters
  KIND_INT,   // a 32-bit signed integer, passed as its location
  KIND_DBL,   // a double, passed as its location
  KIND_LST,   // a sublist, passed as the reference itself
  KIND_FIL,   // a file reference, passed and compared as the reference itself
};

// Where list_insert puts a new node and what it refuses as a duplicate.
enum insert_rule {
  RULE_REFUSED,     // not handled: "There is no such nature of list.\n"
  RULE_BY_NAME,     // ascending names, in front of equal names; duplicate: name and type equal
  RULE_NAME_TYPE,   // ascending names, equal names by ascending type; duplicate as above
  RULE_DESCENDING,  // descending names, in front of equal names; no duplicate test
};

struct nature_traits {
  int nature;
  const char *tag;  // the print-out's line for the two kinds; null: prints nothing
  value_kind name_kind;
  value_kind type_kind;
  insert_rule insert;
  // The lookups that take the nature; the others find nothing for it.
  bool search;       // list_search
  bool update;       // list_update
  bool exist;        // list_exist: by name, and by type when the nature has one
  bool search_type;  // list_search_type: by text, or by integer for nature 125
};

// Nature 125 prints "INT STR" like 275 although its name is the string.
// Natures 150, 250 and 350 have a name only; 285's sublist and 400's file
// reference are stored as handed in and never owned.
// clang-format off
inline constexpr nature_traits NATURES[] = {
    // nature        tag        name      type       list_insert      search update exist  by type
    {NATURE_STR_STR, "STR STR", KIND_STR, KIND_STR,  RULE_BY_NAME,    true,  true,  true,  true},
    {NATURE_STR_INT, "INT STR", KIND_STR, KIND_INT,  RULE_BY_NAME,    true,  true,  true,  true},
    {NATURE_STR_NUL, "STR NUL", KIND_STR, KIND_NONE, RULE_REFUSED,    false, false, true,  false},
    {NATURE_INT_INT, "INT INT", KIND_INT, KIND_INT,  RULE_BY_NAME,    true,  true,  true,  false},
    {NATURE_INT_DBL, "INT DBL", KIND_INT, KIND_DBL,  RULE_REFUSED,    true,  true,  false, false},
    {NATURE_INT_NUL, "INT NUL", KIND_INT, KIND_NONE, RULE_REFUSED,    false, false, true,  false},
    {NATURE_INT_STR, "INT STR", KIND_INT, KIND_STR,  RULE_NAME_TYPE,  true,  true,  true,  true},
    {NATURE_INT_LST, "INT LST", KIND_INT, KIND_LST,  RULE_DESCENDING, false, true,  false, false},
    {NATURE_DBL_DBL, "DBL DBL", KIND_DBL, KIND_DBL,  RULE_REFUSED,    false, false, false, false},
    {NATURE_DBL_STR, "DBL STR", KIND_DBL, KIND_STR,  RULE_BY_NAME,    false, false, false, false},
    {NATURE_DBL_NUL, "DBL NUL", KIND_DBL, KIND_NONE, RULE_REFUSED,    false, false, true,  false},
    {NATURE_FIL_INT, "FIL INT", KIND_FIL, KIND_INT,  RULE_REFUSED,    true,  true,  false, false},
};

// Any code outside the table: both values stay zeroed, no operation but
// list_append takes it, and it prints nothing.
inline constexpr nature_traits UNKNOWN_NATURE =
    {0,              nullptr,   KIND_NONE, KIND_NONE, RULE_REFUSED,   false, false, false, false};
// clang-format on

constexpr const nature_traits &nature_traits_of(int nature) {
  for (const nature_traits &traits : NATURES) {
    if (traits.nature == nature) return traits;
  }
  return UNKNOWN_NATURE;
}
