// Memory running out: what is reported, in this build's form, and that the
// list is left as it was.
#include <algorithm>

#include "list_report.h"
#include "list_test_support.h"

namespace {

class ListMemoryTest : public ListTest {
 protected:
  void SetUp() override {
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list_append(list, 100, "b", "2"), 1);
    ASSERT_EQ(list_append(list, 100, "a", "1"), 1);
    before = nodes_of(list);
  }
  void expect_unchanged() {
    EXPECT_EQ(nodes_of(list), before);
    EXPECT_EQ(list->num, static_cast<int>(before.size()));
    EXPECT_EQ(text_types(list), (std::vector<std::string>{"2", "1"}));
  }
  std::vector<list_node *> before;
};

TEST_F(ListMemoryTest, InsertAndAppendReportAndLeaveTheListUnchanged) {
  const int number = 1;
  const struct {
    const char *operation;
    int nature;
    const void *name;
    const void *type;
    int allowed;  // allocations that succeed first
    int line;
  } cases[] = {
      {"insert", 100, "c", "3", 0, LIST_LINE_INSERT},
      {"insert", 200, &number, &number, 0, LIST_LINE_INSERT},
      // The node is taken before the nature is looked at.
      {"insert", 225, &number, &number, 0, LIST_LINE_INSERT},
      {"append", 100, "c", "3", 0, LIST_LINE_APPEND},
      {"append", 999, &number, &number, 0, LIST_LINE_APPEND},
      // The node is had, its new sublist is not.
      {"append", 285, &number, nullptr, 1, LIST_LINE_APPEND},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.operation << " " << c.nature);
    list_fail_allocations_after(c.allowed);
    begin_error_capture();
    ::testing::internal::CaptureStdout();
    const int result = std::string(c.operation) == "insert"
                           ? list_insert(list, c.nature, c.name, c.type)
                           : list_append(list, c.nature, c.name, c.type);
    const std::string console = ::testing::internal::GetCapturedStdout();
    const std::string report = end_error_capture();
    list_fail_allocations_after(-1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(report, expected_report("ERROR: Out of memory.\n", c.line));
    EXPECT_EQ(console, "");
    expect_unchanged();
  }
  // Memory back: the same calls succeed.
  EXPECT_EQ(list_insert(list, 100, "c", "3"), 1);
  EXPECT_EQ(list_append(list, 100, "d", "4"), 1);
}

TEST_F(ListMemoryTest, OrderByTypeReportsAndKeepsTheList) {
  list_fail_allocations_after(0);
  begin_error_capture();
  const int result = list_orderby_type(list);
  const std::string report = end_error_capture();
  list_fail_allocations_after(-1);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(report, expected_report("Out of memory to reorder list", LIST_LINE_ORDERBY_TYPE));
  expect_unchanged();
  EXPECT_EQ(list_orderby_type(list), 1);
  EXPECT_EQ(text_types(list), (std::vector<std::string>{"1", "2"}));
}

TEST_F(ListMemoryTest, UpdateThatNeedsMoreRoomReportsAndKeepsTheType) {
  char result[LIST_SLOT_SIZE];
  ASSERT_EQ(list_search(list, 100, "a", result), 1);  // the index is built now
  const std::string longer(100, 'L');
  list_fail_allocations_after(0);
  begin_error_capture();
  EXPECT_EQ(list_update(list, 100, "a", longer.c_str()), 0);
  // A value that fits the room the node has needs no memory.
  EXPECT_EQ(list_update(list, 100, "a", "9"), 1);
  const std::string report = end_error_capture();
  list_fail_allocations_after(-1);
  EXPECT_EQ(report, expected_report("ERROR: Out of memory.\n", LIST_LINE_UPDATE));
  EXPECT_EQ(text_types(list), (std::vector<std::string>{"2", "9"}));
  ASSERT_EQ(list_update(list, 100, "a", longer.c_str()), 1);
  EXPECT_EQ(list->head->next->type, longer);
}

// Re-ordering by name moves the nodes and takes no memory: nothing is lost.
TEST_F(ListMemoryTest, OrderByNameNeedsNoMemory) {
  list_fail_allocations_after(0);
  begin_error_capture();
  EXPECT_EQ(list_orderby_name(list), 1);
  EXPECT_EQ(end_error_capture(), "");
  list_fail_allocations_after(-1);
  EXPECT_EQ(text_names(list), (std::vector<std::string>{"a", "b"}));
}

// Without memory for the name index, lookups walk the chain instead.
TEST_F(ListMemoryTest, LookupsWorkWithoutMemoryForTheIndex) {
  list_fail_allocations_after(0);
  char result[LIST_SLOT_SIZE];
  EXPECT_EQ(list_search(list, 100, "a", result), 1);
  EXPECT_STREQ(result, "1");
  EXPECT_EQ(list_exist(list, 100, "b", "2"), 1);
  EXPECT_EQ(list_exist(list, 150, "c", nullptr), 0);
  EXPECT_EQ(list_update(list, 100, "b", "3"), 1);
  list_fail_allocations_after(-1);
  EXPECT_EQ(text_types(list), (std::vector<std::string>{"3", "1"}));
}

// Memory runs out after 0, 1, 2, ... allocations in a merge-like run of
// appends and lookups (nodes, the index and its growth all draw from it).
// Whatever fails is reported, and the list holds exactly what was added.
TEST(ListMemorySweep, EveryFailurePointLeavesAConsistentList) {
  constexpr int kKeys = 40;
  for (int allowed = 0; allowed <= kKeys + 8; ++allowed) {
    SCOPED_TRACE(allowed);
    list_header *list = list_init();
    ASSERT_NE(list, nullptr);
    list_fail_allocations_after(allowed);
    begin_error_capture();
    std::vector<std::string> added;
    int failures = 0;
    char key[32];
    char found[LIST_SLOT_SIZE];
    for (int i = 0; i < kKeys; ++i) {
      std::snprintf(key, sizeof key, "key%d", i);
      if (list_search(list, 100, key, found) == 1) continue;
      if (list_append(list, 100, key, key) == 1) {
        added.emplace_back(key);
      } else {
        ++failures;
      }
    }
    const std::string report = end_error_capture();
    list_fail_allocations_after(-1);
    std::string expected;
    for (int i = 0; i < failures; ++i) {
      expected += expected_report("ERROR: Out of memory.\n", LIST_LINE_APPEND);
    }
    EXPECT_EQ(report, expected);
    EXPECT_EQ(text_names(list), added);
    for (int i = 0; i < kKeys; ++i) {
      std::snprintf(key, sizeof key, "key%d", i);
      const bool present = std::find(added.begin(), added.end(), key) != added.end();
      ASSERT_EQ(list_search(list, 100, key, found), present ? 1 : 0) << key;
      if (present) {
        EXPECT_STREQ(found, key);
      }
    }
    list_free(&list);
  }
}

}  // namespace
