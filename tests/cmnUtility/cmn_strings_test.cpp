// Case-insensitive comparison, the all-digits test and the byte helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cmnUtility.h"

namespace {

// Reduces a comparison result to -1, 0 or 1, since only its sign is checked; 5 gives 1 - 0 = 1.
int sign(int value) {
  return (value > 0) - (value < 0);
}

struct CompareCase {
  const char *first;
  const char *second;
  int expected_sign;
};

class StrcmpNoCase : public ::testing::TestWithParam<CompareCase> {};

// Each row is checked in both argument orders, so a result that ignores one argument cannot pass.
TEST_P(StrcmpNoCase, OrdersAsStrcmpOverLoweredText) {
  const CompareCase &c = GetParam();
  EXPECT_EQ(sign(cmnStrcmpNoCase(c.first, c.second)), c.expected_sign);
  // Swapping the arguments swaps the order.
  EXPECT_EQ(sign(cmnStrcmpNoCase(c.second, c.first)), -c.expected_sign);
}

// In the last row the first bytes match once lowered. 0xFF then sorts after 0x01 only when bytes
// compare unsigned; read as a signed char it would be -1.
INSTANTIATE_TEST_SUITE_P(
    Table, StrcmpNoCase,
    ::testing::Values(CompareCase{"Abc", "aBC", 0}, CompareCase{"abc", "abd", -1},
                      CompareCase{"abcd", "ABC", 1}, CompareCase{"", "", 0},
                      CompareCase{"", "a", -1}, CompareCase{"KEY_1", "key_1", 0},
                      // Lowered 'A' is 'a' (0x61), which sorts after '_' (0x5f);
                      // a plain strcmp would put 'A' (0x41) first.
                      CompareCase{"A", "_", 1},
                      // Bytes above 127 compare unsigned and keep their case.
                      CompareCase{"\xe9", "e", 1}, CompareCase{"\xc9", "\xe9", -1},
                      CompareCase{"a\xff", "A\x01", 1}));

struct CompareNCase {
  const char *first;
  const char *second;
  unsigned count;
  int expected_sign;
};

class StrncmpNoCase : public ::testing::TestWithParam<CompareNCase> {};

TEST_P(StrncmpNoCase, ComparesTheLeadingCharacters) {
  const CompareNCase &c = GetParam();
  EXPECT_EQ(sign(cmnStrncmpNoCase(c.first, c.second, c.count)), c.expected_sign);
  EXPECT_EQ(sign(cmnStrncmpNoCase(c.second, c.first, c.count)), -c.expected_sign);
}

// A count of 7 covers "keyword" exactly, so the strings are equal. A count of 8 reaches the
// terminator against '_', so the first sorts lower. A count of 0 gives equality even against the
// empty string. In the last row, 't' and 'T' match, then 0xE9 beats 0xC9.
INSTANTIATE_TEST_SUITE_P(
    Table, StrncmpNoCase,
    ::testing::Values(CompareNCase{"KEYWORD", "keyword_two", 7, 0},
                      CompareNCase{"KEYWORD", "keyword_two", 8, -1},
                      CompareNCase{"abc", "xyz", 0, 0}, CompareNCase{"", "xyz", 0, 0},
                      CompareNCase{"abc", "ABD", 2, 0}, CompareNCase{"abc", "ABD", 3, -1},
                      // A count past both ends compares the whole strings.
                      CompareNCase{"Same", "sAME", 1000, 0}, CompareNCase{"ab", "abc", 1000, -1},
                      CompareNCase{"\xe9t\xe9", "\xe9T\xc9", 3, 1}));

// Only the first count bytes of each buffer may be read; neither buffer is terminated.
TEST(StrncmpNoCase, ReadsNoFurtherThanTheCount) {
  // Neither buffer is terminated: only the first count bytes may be read
  // (the sanitizer build catches a read past them).
  const char first[3] = {'a', 'B', 'c'};
  const char second[3] = {'A', 'b', 'C'};
  EXPECT_EQ(cmnStrncmpNoCase(first, second, 3), 0);
}

struct NumericCase {
  const char *text;
  int expected;
};

class StrNumeric : public ::testing::TestWithParam<NumericCase> {};

// 0 means every byte is a decimal digit, and the empty string counts as numeric. Any other byte,
// including sign, dot, blank or a byte above 127, gives CMN_NOT_NUMERIC.
TEST_P(StrNumeric, AcceptsDecimalDigitsOnly) {
  EXPECT_EQ(cmnStrNumeric(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StrNumeric,
    ::testing::Values(NumericCase{"0123", 0}, NumericCase{"", 0}, NumericCase{"9", 0},
                      NumericCase{"12a", CMN_NOT_NUMERIC}, NumericCase{"-5", CMN_NOT_NUMERIC},
                      NumericCase{"+5", CMN_NOT_NUMERIC}, NumericCase{"1.5", CMN_NOT_NUMERIC},
                      NumericCase{" 7", CMN_NOT_NUMERIC}, NumericCase{"7 ", CMN_NOT_NUMERIC},
                      NumericCase{"a12", CMN_NOT_NUMERIC}, NumericCase{"\xb2", CMN_NOT_NUMERIC}));

// Fixes the code's value at 90100.
TEST(StrNumeric, NotNumericCodeIs90100) {
  EXPECT_EQ(CMN_NOT_NUMERIC, 90100);
}

// As with bcopy, the source comes first and the destination second, the reverse of memcpy.
TEST(Bcopy, CopiesSourceFirst) {
  const char source[] = "payload";
  char destination[8] = "-------";
  cmnBcopy(source, destination, 4);
  EXPECT_STREQ(destination, "payl---");
}

TEST(Bcopy, OverlappingRangesGetTheSourcesFormerBytes) {
  char forward[] = "0123456789";
  // Bytes 3 to 8 must get the former "012345". A copy that read bytes it had already written would
  // give "0120120129".
  cmnBcopy(forward, forward + 3, 6);  // destination after the source
  EXPECT_STREQ(forward, "0120123459");
  char backward[] = "0123456789";
  // Bytes 0 to 5 get "345678", and the tail "6789" is left as it was.
  cmnBcopy(backward + 3, backward, 6);  // destination before the source
  EXPECT_STREQ(backward, "3456786789");
}

TEST(Bcopy, ZeroCountTouchesNothing) {
  char destination[] = "keep";
  // With a count of zero, the null source must not be read.
  cmnBcopy(nullptr, destination, 0);
  EXPECT_STREQ(destination, "keep");
}

TEST(Bzero, ClearsExactlyTheCount) {
  char buffer[] = "abcdef";
  cmnBzero(buffer + 1, 3);
  EXPECT_EQ(std::string(buffer, 6), std::string("a\0\0\0ef", 6));
  cmnBzero(buffer, 0);
  EXPECT_EQ(buffer[0], 'a');
  // A null pointer with a zero count must not be written; the test passes by not crashing.
  cmnBzero(nullptr, 0);
}

}  // namespace
