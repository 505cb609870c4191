// list_init, list_insert and list_append: ordering rules, duplicates, what
// each nature stores, string limits.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "list_test_support.h"

namespace {

// Only emptiness is checked directly here; the rest of the shape of a fresh list is left to
// expect_well_formed.
TEST_F(ListTest, InitGivesAnEmptyListWithReservedWordsSet) {
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->num, 0);
  EXPECT_EQ(list->head, nullptr);
  expect_well_formed(list);
}

TEST_F(ListTest, FirstNodeBecomesHeadWhetherInsertedOrAppended) {
  EXPECT_EQ(list_insert(list, NATURE_STR_STR, "only", "one"), 1);
  ASSERT_NE(list->head, nullptr);
  EXPECT_EQ(list->num, 1);
  EXPECT_STREQ(list->head->name, "only");
  EXPECT_EQ(list->head->next, nullptr);

  // The second list is made separately with list_init rather than being the fixture's list, so the
  // test frees it itself through its address.
  list_header *appended = list_init();
  EXPECT_EQ(list_append(appended, NATURE_STR_STR, "only", "one"), 1);
  ASSERT_NE(appended->head, nullptr);
  EXPECT_EQ(appended->num, 1);
  EXPECT_STREQ(appended->head->type, "one");
  list_free(&appended);
}

TEST_F(ListTest, StringNamesInsertInOrderAndLatestEqualNameComesFirst) {
  ASSERT_EQ(list_insert(list, NATURE_STR_STR, "c", "x"), 1);
  ASSERT_EQ(list_insert(list, NATURE_STR_STR, "a", "x"), 1);
  EXPECT_EQ(list_insert(list, NATURE_STR_STR, "b", "x"), 1);
  EXPECT_EQ(text_names(list), (std::vector<std::string>{"a", "b", "c"}));

  // A duplicate needs both name and type to match; the refused insert returns 0 and leaves the
  // count at 3.
  EXPECT_EQ(list_insert(list, NATURE_STR_STR, "b", "x"), 0);  // duplicate
  EXPECT_EQ(list->num, 3);

  // The same name with a new type is accepted and goes in front of the older equal name: types
  // read x, y, x, x, so ("b","y") sits at index 1 and ("b","x") at index 2.
  EXPECT_EQ(list_insert(list, NATURE_STR_STR, "b", "y"), 1);
  EXPECT_EQ(text_names(list), (std::vector<std::string>{"a", "b", "b", "c"}));
  EXPECT_EQ(text_types(list), (std::vector<std::string>{"x", "y", "x", "x"}));
  expect_well_formed(list);
}

TEST_F(ListTest, StringNamesCompareAsUnsignedBytes) {
  // Byte 0xE9 is above 'z' (0x7A) when read unsigned, so the order is "", "zebra", then the
  // accented name. A signed compare would read 0xE9 as negative and put it before "zebra".
  ASSERT_EQ(list_insert(list, NATURE_STR_STR, "\xE9t\xE9", "high"), 1);
  ASSERT_EQ(list_insert(list, NATURE_STR_STR, "zebra", "low"), 1);
  ASSERT_EQ(list_insert(list, NATURE_STR_STR, "", "empty"), 1);
  EXPECT_EQ(text_types(list), (std::vector<std::string>{"empty", "low", "high"}));
}

TEST_F(ListTest, StringNameWithIntegerTypeInsertsByNameWithTypeInDuplicateTest) {
  const int one = 1, two = 2;
  ASSERT_EQ(list_insert(list, NATURE_STR_INT, "m", &one), 1);
  ASSERT_EQ(list_insert(list, NATURE_STR_INT, "a", &one), 1);
  // Under this nature the type also counts for duplicates: ("m",1) is refused, while ("m",2) is
  // accepted and lands ahead of ("m",1), so the node after head reads 2 and the next one reads 1.
  EXPECT_EQ(list_insert(list, NATURE_STR_INT, "m", &one), 0);
  EXPECT_EQ(list_insert(list, NATURE_STR_INT, "m", &two), 1);
  EXPECT_EQ(text_names(list), (std::vector<std::string>{"a", "m", "m"}));
  EXPECT_EQ(read_int(list->head->next->type), 2);
  EXPECT_EQ(read_int(list->head->next->next->type), 1);
}

TEST_F(ListTest, IntegerNamesCompareSigned) {
  const int zero = 0, minus = -1, big = 2000000000, low = std::numeric_limits<int>::min();
  const int type_a = 7, type_b = 8;
  ASSERT_EQ(list_insert(list, NATURE_INT_INT, &zero, &type_a), 1);
  ASSERT_EQ(list_insert(list, NATURE_INT_INT, &big, &type_a), 1);
  ASSERT_EQ(list_insert(list, NATURE_INT_INT, &minus, &type_a), 1);
  // A signed compare gives INT_MIN < -1 < 0 < 2000000000. Read unsigned, -1 and INT_MIN would sort
  // after 2000000000.
  ASSERT_EQ(list_insert(list, NATURE_INT_INT, &low, &type_a), 1);
  EXPECT_EQ(list_insert(list, NATURE_INT_INT, &zero, &type_a), 0);
  // The new (0, 8) goes before the older (0, 7), so it is the third node, index 2.
  EXPECT_EQ(list_insert(list, NATURE_INT_INT, &zero, &type_b), 1);
  EXPECT_EQ(int_names(list), (std::vector<int>{low, -1, 0, 0, big}));
  EXPECT_EQ(read_int(list->head->next->next->type), type_b);
}

TEST_F(ListTest, IntegerNameWithStringTypeOrdersEqualNamesByType) {
  const int five = 5, four = 4;
  ASSERT_EQ(list_insert(list, NATURE_INT_STR, &five, "k"), 1);
  ASSERT_EQ(list_insert(list, NATURE_INT_STR, &five, "z"), 1);
  // With equal integer names, the string type decides the place: "m" falls between "k" and "z".
  // Name 4 still goes first whatever its type.
  EXPECT_EQ(list_insert(list, NATURE_INT_STR, &five, "m"), 1);
  EXPECT_EQ(text_types(list), (std::vector<std::string>{"k", "m", "z"}));
  EXPECT_EQ(list_insert(list, NATURE_INT_STR, &five, "m"), 0);
  EXPECT_EQ(list_insert(list, NATURE_INT_STR, &four, "zz"), 1);
  EXPECT_EQ(int_names(list), (std::vector<int>{4, 5, 5, 5}));
  EXPECT_EQ(list->num, 4);
}

TEST_F(ListTest, SublistNaturesDescendAndAcceptRepeats) {
  list_header *sub = list_init();
  const int one = 1, two = 2, three = 3;
  ASSERT_EQ(list_insert(list, NATURE_INT_LST, &one, sub), 1);
  ASSERT_EQ(list_insert(list, NATURE_INT_LST, &three, sub), 1);
  // These natures sort in descending order: inserting 1, 3, 2 gives 3, 2, 1.
  ASSERT_EQ(list_insert(list, NATURE_INT_LST, &two, sub), 1);
  EXPECT_EQ(int_names(list), (std::vector<int>{3, 2, 1}));
  list_node *older_two = list->head->next;

  // A second 2 with the very same sublist is not refused. It is placed ahead of the older 2, which
  // is why head->next changes and the old node moves one step back.
  EXPECT_EQ(list_insert(list, NATURE_INT_LST, &two, sub), 1);
  EXPECT_EQ(list->num, 4);
  EXPECT_EQ(int_names(list), (std::vector<int>{3, 2, 2, 1}));
  EXPECT_NE(list->head->next, older_two);
  EXPECT_EQ(list->head->next->next, older_two);
  // Each node refers to the one list passed in, and the test frees that list itself at the end.
  for (const list_node *node : nodes_of(list)) EXPECT_EQ(read_reference(node->type), sub);
  list_free(&sub);
}

TEST_F(ListTest, DoubleNamesOrderWithNaNAfterEveryNumber) {
  const double nan = std::nan(""), two = 2.0, one = 1.0, low = -HUGE_VAL, zero = 0.0,
               minus_zero = -0.0;
  ASSERT_EQ(list_insert(list, NATURE_DBL_STR, &two, "two"), 1);
  ASSERT_EQ(list_insert(list, NATURE_DBL_STR, &nan, "nan1"), 1);
  ASSERT_EQ(list_insert(list, NATURE_DBL_STR, &one, "one"), 1);
  ASSERT_EQ(list_insert(list, NATURE_DBL_STR, &nan, "nan2"), 1);
  ASSERT_EQ(list_insert(list, NATURE_DBL_STR, &low, "low"), 1);
  ASSERT_EQ(list_insert(list, NATURE_DBL_STR, &zero, "zero"), 1);
  // Both NaNs come after every number and stay in arrival order, nan1 then nan2; -HUGE_VAL is
  // first.
  EXPECT_EQ(text_types(list),
            (std::vector<std::string>{"low", "zero", "one", "two", "nan1", "nan2"}));
  // NaN is never equal, so never a duplicate; -0.0 equals 0.0.
  EXPECT_EQ(list_insert(list, NATURE_DBL_STR, &nan, "nan1"), 1);
  EXPECT_EQ(list_insert(list, NATURE_DBL_STR, &minus_zero, "zero"), 0);
  EXPECT_EQ(list_insert(list, NATURE_DBL_STR, &one, "one"), 0);
  EXPECT_EQ(list->num, 7);
  // The repeated NaN goes after both existing NaNs, so the list ends with it and the count is 7.
  EXPECT_EQ(text_types(list).back(), "nan1");
}

TEST_F(ListTest, InsertRefusesNaturesItDoesNotHandle) {
  const int value = 1;
  // Several of these codes, such as 150, 225 and 350, are accepted by list_append below. So
  // list_insert handles fewer natures than list_append.
  for (int nature : {150, 225, 250, 300, 350, 400, 0, 999}) {
    SCOPED_TRACE(nature);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(list_insert(list, nature, &value, &value), 0);
    // The refusal is printed to standard output, not through the error report that error capture
    // watches.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "There is no such nature of list.\n");
    EXPECT_EQ(list->num, 0);
    EXPECT_EQ(list->head, nullptr);
  }
}

TEST_F(ListTest, InsertKeepsTheTailForLaterAppends) {
  ASSERT_EQ(list_insert(list, NATURE_STR_STR, "b", ""), 1);
  ASSERT_EQ(list_insert(list, NATURE_STR_STR, "a", ""), 1);
  ASSERT_EQ(list_append(list, NATURE_STR_STR, "a", "after"), 1);
  // "z" sorts after every name present, so this insert puts it at the end. The following append
  // then lands after "z", which shows the insert moved the tail as well.
  ASSERT_EQ(list_insert(list, NATURE_STR_STR, "z", ""), 1);
  ASSERT_EQ(list_append(list, NATURE_STR_STR, "0", "last"), 1);
  EXPECT_EQ(text_names(list), (std::vector<std::string>{"a", "b", "a", "z", "0"}));
  expect_well_formed(list);
}

TEST_F(ListTest, AppendKeepsArrivalOrderAndDuplicates) {
  // Append neither sorts nor looks for duplicates: the repeated "c" is stored twice.
  for (const char *name : {"c", "a", "c", "b"}) ASSERT_EQ(list_append(list, 100, name, "t"), 1);
  EXPECT_EQ(text_names(list), (std::vector<std::string>{"c", "a", "c", "b"}));
  EXPECT_EQ(list->num, 4);
  expect_well_formed(list);
}

// What list_append stores, nature by nature.
TEST_F(ListTest, AppendStoresEachNatureAsItsKindsSay) {
  const int number = -42, other = 7;
  const double real = 3.25, other_real = -0.5;
  int file_object = 0;
  // Any address works here: the node stores the pointer itself, not what it points to, as
  // read_reference checks below.
  void *file = &file_object;

  // The reads below show what each code holds. 100 holds two strings, 125 a string and an int, 200
  // two ints, 225 an int and a double, 275 an int and a string, 300 two doubles, 325 a double and
  // a string, and 400 an address and an int.
  ASSERT_EQ(list_append(list, 100, "name", "type"), 1);
  ASSERT_EQ(list_append(list, 125, "name", &number), 1);
  ASSERT_EQ(list_append(list, 150, "name", nullptr), 1);
  ASSERT_EQ(list_append(list, 200, &number, &other), 1);
  ASSERT_EQ(list_append(list, 225, &number, &real), 1);
  ASSERT_EQ(list_append(list, 250, &number, nullptr), 1);
  ASSERT_EQ(list_append(list, 275, &number, "type"), 1);
  ASSERT_EQ(list_append(list, 285, &number, nullptr), 1);
  ASSERT_EQ(list_append(list, 300, &real, &other_real), 1);
  ASSERT_EQ(list_append(list, 325, &real, "type"), 1);
  ASSERT_EQ(list_append(list, 350, &real, nullptr), 1);
  ASSERT_EQ(list_append(list, 400, file, &other), 1);
  // Unlike list_insert, list_append accepts an unknown code and returns 1.
  ASSERT_EQ(list_append(list, 999, &number, &other), 1);
  ASSERT_EQ(list->num, 13);
  const std::vector<list_node *> n = nodes_of(list);

  EXPECT_STREQ(n[0]->name, "name");
  EXPECT_STREQ(n[0]->type, "type");
  EXPECT_STREQ(n[1]->name, "name");
  EXPECT_EQ(read_int(n[1]->type), number);
  EXPECT_STREQ(n[2]->name, "name");
  EXPECT_EQ(read_int(n[3]->name), number);
  EXPECT_EQ(read_int(n[3]->type), other);
  EXPECT_EQ(read_int(n[4]->name), number);
  EXPECT_EQ(read_double(n[4]->type), real);
  EXPECT_EQ(read_int(n[5]->name), number);
  EXPECT_EQ(read_int(n[6]->name), number);
  EXPECT_STREQ(n[6]->type, "type");
  EXPECT_EQ(read_int(n[7]->name), number);
  EXPECT_EQ(read_double(n[8]->name), real);
  EXPECT_EQ(read_double(n[8]->type), other_real);
  EXPECT_EQ(read_double(n[9]->name), real);
  EXPECT_STREQ(n[9]->type, "type");
  EXPECT_EQ(read_double(n[10]->name), real);
  EXPECT_EQ(read_reference(n[11]->name), file);
  EXPECT_EQ(read_int(n[11]->type), other);
  // An unknown nature keeps its code but both values stay zero.
  EXPECT_EQ(n[12]->nature, 999);
  EXPECT_EQ(read_int(n[12]->name), 0);
  EXPECT_EQ(read_int(n[12]->type), 0);
  // Natures without a type value leave it zero.
  for (int i : {2, 5, 10}) EXPECT_EQ(read_double(n[i]->type), 0.0) << i;
  std::vector<int> natures;
  natures.reserve(n.size());
  for (const list_node *node : n) natures.push_back(node->nature);
  EXPECT_EQ(natures,
            (std::vector<int>{100, 125, 150, 200, 225, 250, 275, 285, 300, 325, 350, 400, 999}));

  // Nature 285 was given nullptr, yet its type refers to an empty list created by the append.
  list_header *sublist = static_cast<list_header *>(read_reference(n[7]->type));
  ASSERT_NE(sublist, nullptr);
  EXPECT_EQ(sublist->num, 0);
  EXPECT_EQ(sublist->head, nullptr);
  EXPECT_EQ(sublist->mark, -999);
  // The node does not own its sublist.
  list_free(&sublist);
}

TEST_F(ListTest, AppendGivesEverySublistNodeANewEmptyList) {
  list_header *offered = list_init();
  const int one = 1;
  // Append ignores the offered list. Each sublist node gets its own new list, so three distinct
  // lists exist and all three are freed here.
  ASSERT_EQ(list_append(list, NATURE_INT_LST, &one, offered), 1);
  ASSERT_EQ(list_append(list, NATURE_INT_LST, &one, offered), 1);
  auto *first = static_cast<list_header *>(read_reference(list->head->type));
  auto *second = static_cast<list_header *>(read_reference(list->head->next->type));
  EXPECT_NE(first, offered);
  EXPECT_NE(second, offered);
  EXPECT_NE(first, second);
  list_free(&first);
  list_free(&second);
  list_free(&offered);
}

// Numbers are stored aligned; two strings are packed one after the other,
// and whatever kind the type is read as stays within its storage.
TEST_F(ListTest, NumbersAreAlignedAndStringsPacked) {
  const int number = 1;
  const double real = 1.5;
  ASSERT_EQ(list_append(list, NATURE_INT_DBL, &number, &real), 1);
  ASSERT_EQ(list_append(list, NATURE_DBL_DBL, &real, &real), 1);
  ASSERT_EQ(list_insert(list, NATURE_DBL_STR, &real, "a string of some length"), 1);
  ASSERT_EQ(list_append(list, NATURE_STR_STR, "a name of odd length", "t"), 1);
  const std::vector<list_node *> nodes = nodes_of(list);
  for (size_t i = 0; i < 3; ++i) {
    // Each of the first three nodes has a numeric name, and both its slots start on a double
    // boundary.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(nodes[i]->name) % alignof(double), 0u) << i;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(nodes[i]->type) % alignof(double), 0u) << i;
  }
  const list_node *strings = nodes[3];
  // The name has 20 characters, so the type starts at name + 21, right after the terminator. It is
  // not rounded up to 24.
  EXPECT_EQ(strings->type, strings->name + std::strlen("a name of odd length") + 1);
  // The literal is 7 characters plus its terminator, 8 bytes in all. So "t" followed by zeros is
  // what reading the type as a double must see: the bytes after the short type are zero.
  EXPECT_EQ(read_double(strings->type), read_double("t\0\0\0\0\0\0"));
}

// Strings of LIST_STRING_MAX characters fit; longer ones are cut there,
// by every operation that stores one, and a long argument finds what it made.
TEST_F(ListTest, LongStringsAreCutAtTheLimit) {
  const std::string fits(LIST_STRING_MAX, 'f');
  const std::string long_name(LIST_STRING_MAX + 1, 'n');
  const std::string longer_type(300, 't');
  const std::string cut_name = long_name.substr(0, LIST_STRING_MAX);
  const std::string cut_type = longer_type.substr(0, LIST_STRING_MAX);

  ASSERT_EQ(list_insert(list, NATURE_STR_STR, fits.c_str(), fits.c_str()), 1);
  // Both strings are cut to LIST_STRING_MAX characters: the name loses one, the 300-character type
  // loses more.
  ASSERT_EQ(list_insert(list, NATURE_STR_STR, long_name.c_str(), longer_type.c_str()), 1);
  ASSERT_EQ(list_append(list, NATURE_STR_STR, longer_type.c_str(), long_name.c_str()), 1);
  const std::vector<list_node *> n = nodes_of(list);
  EXPECT_EQ(n[0]->name, fits);
  EXPECT_EQ(n[0]->type, fits);
  EXPECT_EQ(n[1]->name, cut_name);
  EXPECT_EQ(n[1]->type, cut_type);
  EXPECT_EQ(n[2]->name, cut_type);
  EXPECT_EQ(n[2]->type, cut_name);

  // The cut value is the node's identity: the same long value is a duplicate.
  EXPECT_EQ(list_insert(list, NATURE_STR_STR, long_name.c_str(), (cut_type + "x").c_str()), 0);

  // The buffer is larger than a slot and filled with 'x'. If anything is written past the cut
  // value or the terminator is missing, std::string(result) will show it.
  char result[LIST_SLOT_SIZE + 64];
  std::memset(result, 'x', sizeof result);
  ASSERT_EQ(list_search(list, NATURE_STR_STR, long_name.c_str(), result), 1);
  EXPECT_EQ(std::string(result), cut_type);
  const std::string longest(400, 'u');
  ASSERT_EQ(list_update(list, NATURE_STR_STR, long_name.c_str(), longest.c_str()), 1);
  // n[1] was taken before the update and is still read here. So the update rewrites the type in
  // the same node, cut to the same limit.
  EXPECT_EQ(std::string(n[1]->type), longest.substr(0, LIST_STRING_MAX));
  EXPECT_EQ(list_exist(list, NATURE_STR_STR, long_name.c_str(), longest.c_str()), 1);
}

}  // namespace
