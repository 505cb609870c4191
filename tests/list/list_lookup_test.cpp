// list_search, list_update, list_exist and list_search_type.
#include "list_test_support.h"

namespace {

// Each of the twelve natures below is tried on a list with no nodes. The text and number buffers
// are checked only after the loop, which shows that no lookup wrote into its output on a miss.
TEST_F(ListTest, LookupsOnAnEmptyListFindNothing) {
  char text[LIST_SLOT_SIZE] = "unchanged";
  int number = 5;
  for (int nature : {100, 125, 150, 200, 225, 250, 275, 285, 300, 325, 350, 400}) {
    SCOPED_TRACE(nature);
    EXPECT_EQ(list_search(list, nature, "a", text), 0);
    EXPECT_EQ(list_update(list, nature, "a", "b"), 0);
    EXPECT_EQ(list_exist(list, nature, "a", "b"), 0);
    EXPECT_EQ(list_search_type(list, nature, 0, &number, text), 0);
  }
  EXPECT_STREQ(text, "unchanged");
  EXPECT_EQ(number, 5);
}

// A null list is answered with 0 by every lookup and by both ways of adding, so callers need no
// separate null check before any of these calls.
TEST_F(ListTest, LookupsOnNoListFindNothing) {
  char text[LIST_SLOT_SIZE] = "";
  EXPECT_EQ(list_search(nullptr, 100, "a", text), 0);
  EXPECT_EQ(list_update(nullptr, 100, "a", "b"), 0);
  EXPECT_EQ(list_exist(nullptr, 100, "a", "b"), 0);
  EXPECT_EQ(list_search_type(nullptr, 100, 0, text, text), 0);
  EXPECT_EQ(list_insert(nullptr, 100, "a", "b"), 0);
  EXPECT_EQ(list_append(nullptr, 100, "a", "b"), 0);
}

// One list per nature, searched and updated through its own nature.
TEST_F(ListTest, SearchAndUpdateEachNatureTheyHandle) {
  const int key = 12, other_key = 13, number = 77, new_number = -3;
  const double real = 2.5, new_real = -7.125;
  int file_object = 0, twin_object = 0;

  {  // 100: string name, string type
    // "other" goes in first, so the search has to walk past a node that does not match. The check
    // against head->type later shows that the update changed only the node it matched.
    ASSERT_EQ(list_append(list, 100, "other", "no"), 1);
    ASSERT_EQ(list_append(list, 100, "key", "value"), 1);
    char result[LIST_SLOT_SIZE];
    ASSERT_EQ(list_search(list, 100, "key", result), 1);
    EXPECT_STREQ(result, "value");
    // The new value is much longer than "value", so the update has to give the node more room than
    // its first type had.
    ASSERT_EQ(list_update(list, 100, "key", "a longer value than before, needing room"), 1);
    ASSERT_EQ(list_search(list, 100, "key", result), 1);
    EXPECT_STREQ(result, "a longer value than before, needing room");
    // A prefix ("ke") and a longer name ("keys") both miss, so names are matched whole, not by
    // their start.
    EXPECT_EQ(list_search(list, 100, "ke", result), 0);
    EXPECT_EQ(list_update(list, 100, "keys", "x"), 0);
    EXPECT_STREQ(list->head->type, "no");
  }
  {  // 125: string name, integer type
    list_header *l = list_init();
    ASSERT_EQ(list_append(l, 125, "key", &number), 1);
    int result = 0;
    ASSERT_EQ(list_search(l, 125, "key", &result), 1);
    EXPECT_EQ(result, number);
    ASSERT_EQ(list_update(l, 125, "key", &new_number), 1);
    // read_int takes the integer stored in the node's type slot, so this checks the stored value
    // directly rather than through list_search.
    EXPECT_EQ(read_int(l->head->type), new_number);
    list_free(&l);
  }
  {  // 200: integer name, integer type
    list_header *l = list_init();
    ASSERT_EQ(list_append(l, 200, &other_key, &new_number), 1);
    ASSERT_EQ(list_append(l, 200, &key, &number), 1);
    int result = 0;
    ASSERT_EQ(list_search(l, 200, &key, &result), 1);
    EXPECT_EQ(result, number);
    ASSERT_EQ(list_update(l, 200, &key, &new_number), 1);
    // other_key was appended first, so the node for key is head->next, and the head's type must
    // still hold new_number from its own append.
    EXPECT_EQ(read_int(l->head->next->type), new_number);
    const int absent = 14;
    EXPECT_EQ(list_search(l, 200, &absent, &result), 0);
    list_free(&l);
  }
  {  // 225: integer name, double type
    list_header *l = list_init();
    ASSERT_EQ(list_append(l, 225, &key, &real), 1);
    double result = 0;
    ASSERT_EQ(list_search(l, 225, &key, &result), 1);
    EXPECT_EQ(result, real);
    ASSERT_EQ(list_update(l, 225, &key, &new_real), 1);
    EXPECT_EQ(read_double(l->head->type), new_real);
    list_free(&l);
  }
  {  // 275: integer name, string type
    list_header *l = list_init();
    ASSERT_EQ(list_append(l, 275, &key, "short"), 1);
    char result[LIST_SLOT_SIZE];
    ASSERT_EQ(list_search(l, 275, &key, result), 1);
    EXPECT_STREQ(result, "short");
    // 200 characters against the 5 of "short": a string type under an integer name must also grow
    // when it is updated.
    const std::string longer(200, 'L');
    ASSERT_EQ(list_update(l, 275, &key, longer.c_str()), 1);
    ASSERT_EQ(list_search(l, 275, &key, result), 1);
    EXPECT_EQ(std::string(result), longer);
    list_free(&l);
  }
  {  // 400: file reference name, integer type; identity, not equal content
    list_header *l = list_init();
    ASSERT_EQ(list_append(l, 400, &file_object, &number), 1);
    int result = 0;
    // twin_object holds the same value (0) as file_object but sits at another address. Because it
    // misses, nature 400 matches names by address, not by content.
    EXPECT_EQ(list_search(l, 400, &twin_object, &result), 0);
    EXPECT_EQ(list_update(l, 400, &twin_object, &new_number), 0);
    ASSERT_EQ(list_search(l, 400, &file_object, &result), 1);
    EXPECT_EQ(result, number);
    ASSERT_EQ(list_update(l, 400, &file_object, &new_number), 1);
    EXPECT_EQ(read_int(l->head->type), new_number);
    list_free(&l);
  }
}

// list_append with the sublist nature makes a new list and stores a reference to it in the node's
// type, so made is read back from there. list_search never reports such a node, but list_update
// swaps the stored reference.
TEST_F(ListTest, SublistNodesAreUpdatedButNotSearched) {
  const int key = 4;
  ASSERT_EQ(list_append(list, NATURE_INT_LST, &key, nullptr), 1);
  auto *made = static_cast<list_header *>(read_reference(list->head->type));
  list_header *replacement = list_init();
  list_header *result = nullptr;
  EXPECT_EQ(list_search(list, NATURE_INT_LST, &key, &result), 0);
  // On this miss list_search leaves result untouched, so it is still null.
  EXPECT_EQ(result, nullptr);
  ASSERT_EQ(list_update(list, NATURE_INT_LST, &key, replacement), 1);
  EXPECT_EQ(read_reference(list->head->type), replacement);
  // The replaced sublist was not released: it is still the caller's.
  EXPECT_EQ(made->mark, -999);
  list_free(&made);
  list_free(&replacement);
}

// 285 is in the search loop but not the update loop, because list_update does handle that nature
// (see the test above).
TEST_F(ListTest, SearchAndUpdateIgnoreNaturesTheyDoNotHandle) {
  const double real = 1.0;
  const int number = 1;
  ASSERT_EQ(list_append(list, NATURE_STR_STR, "a", "b"), 1);
  char result[LIST_SLOT_SIZE] = "kept";
  for (int nature : {150, 250, 285, 300, 325, 350, 0}) {
    SCOPED_TRACE(nature);
    EXPECT_EQ(list_search(list, nature, "a", result), 0);
  }
  for (int nature : {150, 250, 300, 325, 350, 0}) {
    SCOPED_TRACE(nature);
    EXPECT_EQ(list_update(list, nature, "a", "c"), 0);
  }
  EXPECT_STREQ(result, "kept");
  EXPECT_STREQ(list->head->type, "b");
  list_header *doubles = list_init();
  ASSERT_EQ(list_append(doubles, NATURE_DBL_DBL, &real, &real), 1);
  // A double name with a double type is handled by neither search nor update, even when the node
  // exists.
  EXPECT_EQ(list_search(doubles, NATURE_DBL_DBL, &real, result), 0);
  EXPECT_EQ(list_update(doubles, NATURE_DBL_DBL, &real, &number), 0);
  list_free(&doubles);
}

// Two nodes share the name "k". The search answers from the first in chain order, and only that
// node's type changes. text_types lists the types in chain order.
TEST_F(ListTest, EarliestAppendedOfEqualNamesAnswersAndOnlyItChanges) {
  ASSERT_EQ(list_append(list, 100, "k", "first"), 1);
  ASSERT_EQ(list_append(list, 100, "k", "second"), 1);
  char result[LIST_SLOT_SIZE];
  ASSERT_EQ(list_search(list, 100, "k", result), 1);
  EXPECT_STREQ(result, "first");
  ASSERT_EQ(list_update(list, 100, "k", "changed"), 1);
  EXPECT_EQ(text_types(list), (std::vector<std::string>{"changed", "second"}));
}

TEST_F(ListTest, UpdateCanShrinkAndGrowTheTypeAgain) {
  ASSERT_EQ(list_append(list, 100, "k", "medium sized value"), 1);
  const std::string longest(LIST_STRING_MAX, 'g');
  // The values shrink to empty, grow to LIST_STRING_MAX characters and shrink again. After each
  // update the stored text must equal the whole value, whatever room the node had before.
  const char *values[] = {"", "x", longest.c_str(), "tiny", "a value of middle size"};
  for (const char *value : values) {
    ASSERT_EQ(list_update(list, 100, "k", value), 1);
    EXPECT_STREQ(list->head->type, value);
  }
  // Updating with the node's own type leaves it as it is.
  ASSERT_EQ(list_update(list, 100, "k", list->head->type), 1);
  EXPECT_STREQ(list->head->type, "a value of middle size");
}

// One list_exist call: the nature to read the node by, the name and type to match, and the
// expected 0 or 1.
struct exist_case {
  int nature;
  const void *name;
  const void *type;
  int expected;
};

TEST_F(ListTest, ExistMatchesOnTheValuesEachNatureHas) {
  const int five = 5, six = 6, seven = 7;
  // minus_zero compares equal to zero as a double, so the nature-350 case looks up a node appended
  // as 0.0 by -0.0 and expects 1.
  const double zero = 0.0, minus_zero = -0.0, half = 0.5;
  list_header *l100 = list_init(), *l125 = list_init(), *l150 = list_init(), *l200 = list_init(),
              *l250 = list_init(), *l275 = list_init(), *l350 = list_init(), *l225 = list_init();
  // The return values are not checked here; the cases below fail if an append did not take.
  // Natures 150, 250 and 350 are given a null type.
  list_append(l100, 100, "n", "t");
  list_append(l125, 125, "n", &six);
  list_append(l150, 150, "n", nullptr);
  list_append(l200, 200, &five, &six);
  list_append(l250, 250, &five, nullptr);
  list_append(l275, 275, &five, "t");
  list_append(l350, 350, &zero, nullptr);
  list_append(l225, 225, &five, &half);

  const struct {
    list_header *list;
    exist_case c;
  } cases[] = {
      {l100, {100, "n", "t", 1}},
      {l100, {100, "n", "u", 0}},
      {l100, {100, "m", "t", 0}},
      {l125, {125, "n", &six, 1}},
      {l125, {125, "n", &seven, 0}},
      {l150, {150, "n", nullptr, 1}},
      {l150, {150, "m", nullptr, 0}},
      {l200, {200, &five, &six, 1}},
      {l200, {200, &five, &seven, 0}},
      {l200, {200, &six, &six, 0}},
      {l250, {250, &five, nullptr, 1}},
      {l250, {250, &six, nullptr, 0}},
      {l275, {275, &five, "t", 1}},
      {l275, {275, &five, "tt", 0}},
      {l350, {350, &minus_zero, nullptr, 1}},
      {l350, {350, &half, nullptr, 0}},
      // Natures that list_exist does not handle never match.
      {l225, {225, &five, &half, 0}},
      {l100, {300, "n", "t", 0}},
      {l100, {325, "n", "t", 0}},
      {l100, {400, "n", "t", 0}},
      {l200, {285, &five, &six, 0}},
  };
  // Each case runs against the list made for its nature. The trace carries the nature and the
  // expected result, so a failing case can be told apart from the others.
  for (const auto &entry : cases) {
    SCOPED_TRACE(testing::Message()
                 << "nature " << entry.c.nature << " expected " << entry.c.expected);
    EXPECT_EQ(list_exist(entry.list, entry.c.nature, entry.c.name, entry.c.type), entry.c.expected);
  }
  // l is a copy of each pointer, so list_free nulls only the copy. Each list is freed once.
  for (list_header *l : {l100, l125, l150, l200, l250, l275, l350, l225}) list_free(&l);
}

// list_exist is not limited to the first node of a name. The third node ("k", "b") is found even
// though an earlier "k" node has type "a".
TEST_F(ListTest, ExistFindsALaterNodeOfTheSameName) {
  const int one = 1, two = 2;
  ASSERT_EQ(list_append(list, 100, "k", "a"), 1);
  ASSERT_EQ(list_append(list, 100, "other", "b"), 1);
  ASSERT_EQ(list_append(list, 100, "k", "b"), 1);
  EXPECT_EQ(list_exist(list, 100, "k", "b"), 1);
  EXPECT_EQ(list_exist(list, 100, "k", "c"), 0);
  list_header *numbers = list_init();
  list_append(numbers, 125, "k", &one);
  list_append(numbers, 125, "k", &two);
  EXPECT_EQ(list_exist(numbers, 125, "k", &two), 1);
  list_free(&numbers);
}

// The cases show the modes. 0 matches equal text, 1 a type that contains the given text, and 2 a
// type contained in the given text; 3 and -1 never match. On a match, the first matching node in
// chain order fills both name and type.
TEST_F(ListTest, SearchTypeByTextMatchModes) {
  ASSERT_EQ(list_append(list, 100, "first", "alpha beta"), 1);
  ASSERT_EQ(list_append(list, 100, "second", "beta"), 1);
  ASSERT_EQ(list_append(list, 100, "third", ""), 1);
  const struct {
    int mode;
    const char *text;
    int expected;
    const char *name;
    const char *type;
  } cases[] = {
      {0, "beta", 1, "second", "beta"},
      {0, "alpha", 0, nullptr, nullptr},
      {1, "pha b", 1, "first", "alpha beta"},
      {1, "", 1, "first", "alpha beta"},  // the empty text is in every string
      {1, "gamma", 0, nullptr, nullptr},
      {2, "the beta version", 1, "second", "beta"},
      {2, "unrelated", 1, "third", ""},  // an empty type is in every text
      {3, "beta", 0, nullptr, nullptr},
      {-1, "beta", 0, nullptr, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " text " << c.text);
    char name[LIST_SLOT_SIZE] = "name untouched";
    char type[LIST_SLOT_SIZE];
    // type is both input and output, so each case copies its text into a writable buffer.
    std::snprintf(type, sizeof type, "%s", c.text);
    EXPECT_EQ(list_search_type(list, 100, c.mode, name, type), c.expected);
    if (c.expected == 1) {
      EXPECT_STREQ(name, c.name);
      EXPECT_STREQ(type, c.type);
    } else {
      EXPECT_STREQ(name, "name untouched");
      // On a miss neither buffer is written.
      EXPECT_STREQ(type, c.text);
    }
  }
}

TEST_F(ListTest, SearchTypeWithIntegerNames) {
  const int three = 3, four = 4;
  ASSERT_EQ(list_append(list, 275, &three, "red apple"), 1);
  ASSERT_EQ(list_append(list, 275, &four, "apple"), 1);
  int name = 0;
  char type[LIST_SLOT_SIZE] = "apple";
  // Mode 0 passes over "red apple" and matches the node whose type is exactly "apple", so name
  // receives the integer 4.
  ASSERT_EQ(list_search_type(list, 275, 0, &name, type), 1);
  EXPECT_EQ(name, 4);
  std::snprintf(type, sizeof type, "%s", "red");
  // In mode 1 "red" is contained in "red apple", so the first node answers and its whole type
  // replaces the search text.
  ASSERT_EQ(list_search_type(list, 275, 1, &name, type), 1);
  EXPECT_EQ(name, 3);
  EXPECT_STREQ(type, "red apple");
  // Mode 3 misses even with "red apple" in type, as it does with the text natures.
  EXPECT_EQ(list_search_type(list, 275, 3, &name, type), 0);
}

TEST_F(ListTest, SearchTypeWithIntegerTypesLeavesTheTypeArgument) {
  const int six = 6, seven = 7;
  ASSERT_EQ(list_append(list, 125, "six", &six), 1);
  ASSERT_EQ(list_append(list, 125, "seven", &seven), 1);
  char name[LIST_SLOT_SIZE] = "";
  int wanted = 7;
  // The match mode is not read for this nature.
  ASSERT_EQ(list_search_type(list, 125, 99, name, &wanted), 1);
  EXPECT_STREQ(name, "seven");
  // The integer type passed in is only read, never written back.
  EXPECT_EQ(wanted, 7);
  wanted = 8;
  EXPECT_EQ(list_search_type(list, 125, 0, name, &wanted), 0);
  // Natures without a text or integer type to search never match.
  for (int nature : {150, 200, 225, 250, 285, 300, 325, 350, 400}) {
    // Every one of these natures gives 0, though the list holds only nature-125 nodes.
    EXPECT_EQ(list_search_type(list, nature, 0, name, &wanted), 0) << nature;
  }
}

// Each lookup reads the nodes by the nature it is given, not their own:
// a nature-200 node whose integer name is 0 reads as the empty string.
TEST_F(ListTest, LookupsReadNodesByTheNatureGiven) {
  // The chain is (7,7), (0,8), then ("", "text"). Read as strings, only the second node's name is
  // empty, so it is the first node that matches "" under a string nature.
  const int zero = 0, seven = 7, eight = 8;
  ASSERT_EQ(list_append(list, NATURE_INT_INT, &seven, &seven), 1);
  ASSERT_EQ(list_append(list, NATURE_INT_INT, &zero, &eight), 1);
  ASSERT_EQ(list_append(list, NATURE_STR_STR, "", "text"), 1);
  EXPECT_EQ(list_exist(list, NATURE_STR_NUL, "", nullptr), 1);
  // The update under NATURE_STR_STR therefore writes "new" into the second node, an integer node,
  // and leaves the string node with "text".
  ASSERT_EQ(list_update(list, NATURE_STR_STR, "", "new"), 1);
  EXPECT_STREQ(nodes_of(list)[1]->type, "new");
  EXPECT_STREQ(nodes_of(list)[2]->type, "text");
  int found = 0;
  // Read by its own nature, the first node still answers with its integer type.
  ASSERT_EQ(list_search(list, NATURE_INT_INT, &seven, &found), 1);
  EXPECT_EQ(found, 7);
}

}  // namespace
