// kv_print_list, which only the POSIX build has.
#include <cinttypes>
#include <cstdint>

#include "list_test_support.h"

namespace {

// Captures standard output only around kv_print_list and checks that it returns 0, so each test
// compares the whole listing as one string.
std::string printed(list_header *list) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(kv_print_list(list), 0);
  return ::testing::internal::GetCapturedStdout();
}

TEST_F(ListTest, PrintOfAnEmptyList) {
  // An empty list still prints its count line, the blank line after it and the final line feed
  // that closes the listing.
  EXPECT_EQ(printed(list), "num: 0\n\n\n");
}

TEST_F(ListTest, PrintOfOneStringNode) {
  ASSERT_EQ(list_append(list, 100, "alpha", "beta"), 1);
  EXPECT_EQ(printed(list), "num: 1\n\nSTR STR\nname: alpha\ntype: beta\n\n\n");
}

// Every nature's lines, each node read by its own nature.
TEST_F(ListTest, PrintShowsEachNatureAsItsKindsSay) {
  const int number = -7, other = 42;
  const double real = 2.5, other_real = -0.125;
  int file_object = 0;
  const struct {
    int nature;
    const void *name;
    const void *type;
    std::string lines;
  } cases[] = {
      {100, "n", "t", "STR STR\nname: n\ntype: t\n\n"},
      {125, "n", &other, "INT STR\nname: n\ntype: 42\n\n"},
      {150, "n", nullptr, "STR NUL\nname: n\n\n"},
      {200, &number, &other, "INT INT\nname: -7\ntype: 42\n\n"},
      {225, &number, &real, "INT DBL\nname: -7\ntype: 2.500000\n\n"},
      {250, &number, nullptr, "INT NUL\nname: -7\n\n"},
      {275, &number, "t", "INT STR\nname: -7\ntype: t\n\n"},
      {300, &real, &other_real, "DBL DBL\nname: 2.500000\ntype: -0.125000\n\n"},
      {325, &real, "t", "DBL STR\nname: 2.500000\ntype: t\n\n"},
      {350, &other_real, nullptr, "DBL NUL\nname: -0.125000\n\n"},
      {999, &number, &other, ""},  // an unknown nature prints nothing
  };
  // The count covers the 11 cases plus the two nodes appended after the loop, so 13; the nature
  // 999 node is counted even though it prints no lines.
  std::string expected = "num: " + std::to_string(std::size(cases) + 2) + "\n\n";
  for (const auto &c : cases) {
    ASSERT_EQ(list_append(list, c.nature, c.name, c.type), 1) << c.nature;
    expected += c.lines;
  }

  // A sublist as its address in decimal, a file reference as a pointer.
  ASSERT_EQ(list_append(list, 285, &number, nullptr), 1);
  // The nature 285 node was appended with a null type, yet its type holds a sublist reference;
  // reading it back gives the address that the listing prints.
  auto *sub = static_cast<list_header *>(read_reference(list->tail->type));
  char line[128];
  // PRIdPTR prints the address as a signed decimal intptr_t, the same form the listing uses for a
  // sublist.
  std::snprintf(line, sizeof line, "INT LST\nname: -7\ntype: %" PRIdPTR "\n\n",
                reinterpret_cast<std::intptr_t>(sub));
  expected += line;
  ASSERT_EQ(list_append(list, 400, &file_object, &other), 1);
  // The text of %p depends on the C library, so the expected line is built with the same
  // conversion instead of being written out.
  std::snprintf(line, sizeof line, "FIL INT\nname: %p\ntype: 42\n\n",
                static_cast<void *>(&file_object));
  expected += line;
  // This closing line feed ends the listing, as it does in the empty case.
  expected += "\n";

  EXPECT_EQ(printed(list), expected);
  // list_free leaves sublists to their owners, so the test releases this sublist itself after the
  // listing is checked.
  list_free(&sub);
}

}  // namespace
