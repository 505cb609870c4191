// Memory running out: what is reported, in this build's form, and that the
// list is left as it was.
#include <algorithm>
#include <cstdio>

#include "cmn_test_seams.h"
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
    report_place place;
  } cases[] = {
      {"insert", 100, "c", "3", 0, REPORT_INSERT},
      {"insert", 200, &number, &number, 0, REPORT_INSERT},
      // The node is taken before the nature is looked at.
      {"insert", 225, &number, &number, 0, REPORT_INSERT},
      {"append", 100, "c", "3", 0, REPORT_APPEND},
      {"append", 999, &number, &number, 0, REPORT_APPEND},
      // The node is had, its new sublist is not.
      {"append", 285, &number, nullptr, 1, REPORT_APPEND},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.operation << " " << c.nature);
    cmn_fail_allocations_after(c.allowed);
    begin_error_capture();
    ::testing::internal::CaptureStdout();
    const int result = std::string(c.operation) == "insert"
                           ? list_insert(list, c.nature, c.name, c.type)
                           : list_append(list, c.nature, c.name, c.type);
    const std::string console = ::testing::internal::GetCapturedStdout();
    const std::string report = end_error_capture();
    cmn_fail_allocations_after(-1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(report, expected_report(c.place));
    EXPECT_EQ(console, "");
    expect_unchanged();
  }
  // Memory back: the same calls succeed.
  EXPECT_EQ(list_insert(list, 100, "c", "3"), 1);
  EXPECT_EQ(list_append(list, 100, "d", "4"), 1);
}

TEST_F(ListMemoryTest, OrderByTypeReportsAndKeepsTheList) {
  cmn_fail_allocations_after(0);
  begin_error_capture();
  const int result = list_orderby_type(list);
  const std::string report = end_error_capture();
  cmn_fail_allocations_after(-1);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(report, expected_report(REPORT_ORDERBY_TYPE));
  expect_unchanged();
  EXPECT_EQ(list_orderby_type(list), 1);
  EXPECT_EQ(text_types(list), (std::vector<std::string>{"1", "2"}));
}

TEST_F(ListMemoryTest, UpdateThatNeedsMoreRoomReportsAndKeepsTheType) {
  char result[LIST_SLOT_SIZE];
  ASSERT_EQ(list_search(list, 100, "a", result), 1);  // the index is built now
  const std::string longer(100, 'L');
  cmn_fail_allocations_after(0);
  begin_error_capture();
  EXPECT_EQ(list_update(list, 100, "a", longer.c_str()), 0);
  // A value that fits the room the node has needs no memory.
  EXPECT_EQ(list_update(list, 100, "a", "9"), 1);
  const std::string report = end_error_capture();
  cmn_fail_allocations_after(-1);
  EXPECT_EQ(report, expected_report(REPORT_UPDATE));
  EXPECT_EQ(text_types(list), (std::vector<std::string>{"2", "9"}));
  ASSERT_EQ(list_update(list, 100, "a", longer.c_str()), 1);
  EXPECT_EQ(list->head->next->type, longer);
}

// Re-ordering by name moves the nodes and takes no memory: nothing is lost.
TEST_F(ListMemoryTest, OrderByNameNeedsNoMemory) {
  cmn_fail_allocations_after(0);
  begin_error_capture();
  EXPECT_EQ(list_orderby_name(list), 1);
  EXPECT_EQ(end_error_capture(), "");
  cmn_fail_allocations_after(-1);
  EXPECT_EQ(text_names(list), (std::vector<std::string>{"a", "b"}));
}

// Without memory for the name index, lookups walk the chain instead.
TEST_F(ListMemoryTest, LookupsWorkWithoutMemoryForTheIndex) {
  cmn_fail_allocations_after(0);
  char result[LIST_SLOT_SIZE];
  EXPECT_EQ(list_search(list, 100, "a", result), 1);
  EXPECT_STREQ(result, "1");
  EXPECT_EQ(list_exist(list, 100, "b", "2"), 1);
  EXPECT_EQ(list_exist(list, 150, "c", nullptr), 0);
  EXPECT_EQ(list_update(list, 100, "b", "3"), 1);
  cmn_fail_allocations_after(-1);
  EXPECT_EQ(text_types(list), (std::vector<std::string>{"3", "1"}));
}

// A new name needs room in the name index once a lookup has asked for it.
// When the index cannot be built (the lookup walked the chain instead) or
// cannot double from full, the append or insert fails as for its node: it
// must not take the node in while leaving lookups to walk the chain, or to
// read an index filled past its load.
TEST_F(ListMemoryTest, AnIndexThatCannotBeHadFailsTheNewName) {
  enum index_state { NOT_BUILT, FULL };
  const struct {
    const char *operation;
    index_state state;
    report_place place;
  } cases[] = {
      {"append", NOT_BUILT, REPORT_APPEND},
      {"append", FULL, REPORT_APPEND},
      {"insert", NOT_BUILT, REPORT_INSERT},
      {"insert", FULL, REPORT_INSERT},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.operation << (c.state == FULL ? " full" : " not built"));
    list_free(&list);
    list = list_init();
    ASSERT_EQ(list_append(list, 100, "b", "2"), 1);
    ASSERT_EQ(list_append(list, 100, "a", "1"), 1);
    char found[LIST_SLOT_SIZE];
    if (c.state == FULL) {
      // 12 names fill the smallest index to its load of three quarters.
      for (char name = 'c'; name < 'm'; ++name) {
        const char text[] = {name, '\0'};
        ASSERT_EQ(list_append(list, 100, text, text), 1);
      }
      ASSERT_EQ(list_search(list, 100, "a", found), 1);
    } else {
      cmn_fail_allocations_after(0);
      ASSERT_EQ(list_search(list, 100, "a", found), 1);  // found by walking
      EXPECT_STREQ(found, "1");
    }
    const std::vector<list_node *> nodes = nodes_of(list);
    const std::vector<std::string> types = text_types(list);
    const bool is_insert = std::string(c.operation) == "insert";
    auto add = [&](const char *name) {
      return is_insert ? list_insert(list, 100, name, "new") : list_append(list, 100, name, "new");
    };

    cmn_fail_allocations_after(1);  // the node, not the index
    begin_error_capture();
    const int result = add("zz");
    const std::string report = end_error_capture();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(report, expected_report(c.place));
    EXPECT_EQ(list_out_of_memory(list), 1);
    EXPECT_EQ(nodes_of(list), nodes);
    EXPECT_EQ(text_types(list), types);
    EXPECT_EQ(list_search(list, 100, "zz", found), 0);
    ASSERT_EQ(list_search(list, 100, "b", found), 1);
    EXPECT_STREQ(found, "2");

    // Memory back: the name goes in, and the list has its index again.
    cmn_fail_allocations_after(-1);
    ASSERT_EQ(add("zz"), 1);
    EXPECT_NE(list->index, nullptr);
    ASSERT_EQ(list_search(list, 100, "zz", found), 1);
    EXPECT_STREQ(found, "new");
  }
}

// A name the index already holds takes no room in it: with memory for the
// node only, such a node still goes in, behind its namesake.
TEST_F(ListMemoryTest, AKnownNameNeedsNoIndexMemory) {
  for (char name = 'c'; name < 'm'; ++name) {
    const char text[] = {name, '\0'};
    ASSERT_EQ(list_append(list, 100, text, text), 1);
  }
  char found[LIST_SLOT_SIZE];
  ASSERT_EQ(list_search(list, 100, "c", found), 1);  // the index, full
  cmn_fail_allocations_after(1);
  begin_error_capture();
  EXPECT_EQ(list_append(list, 100, "c", "second"), 1);
  EXPECT_EQ(end_error_capture(), "");
  cmn_fail_allocations_after(-1);
  EXPECT_EQ(list_out_of_memory(list), 0);
  ASSERT_EQ(list_search(list, 100, "c", found), 1);
  EXPECT_STREQ(found, "c");
  EXPECT_EQ(text_types(list).back(), "second");
}

// Each operation that can fail for want of memory marks the list so; a
// miss, a duplicate or a refused nature does not.
TEST_F(ListMemoryTest, OutOfMemoryIsToldApartFromOtherZeros) {
  char found[LIST_SLOT_SIZE];
  const int number = 1;
  begin_error_capture();
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(list_search(list, 100, "absent", found), 0);
  EXPECT_EQ(list_update(list, 100, "absent", "x"), 0);
  EXPECT_EQ(list_insert(list, 100, "c", "3"), 1);
  EXPECT_EQ(list_insert(list, 100, "c", "3"), 0);          // duplicate
  EXPECT_EQ(list_insert(list, 300, &number, &number), 0);  // nature refused
  EXPECT_EQ(list_orderby_type(list), 1);
  ::testing::internal::GetCapturedStdout();
  end_error_capture();
  EXPECT_EQ(list_out_of_memory(list), 0);
  EXPECT_EQ(list_out_of_memory(nullptr), 0);

  const struct {
    const char *operation;
    int (*call)(list_header *list);
  } cases[] = {
      {"append", [](list_header *l) { return list_append(l, 100, "n", "v"); }},
      {"insert", [](list_header *l) { return list_insert(l, 100, "n", "v"); }},
      {"update",
       [](list_header *l) {
         return list_update(l, 100, "a", "a type longer than the room its node has");
       }},
      {"orderby_type", [](list_header *l) { return list_orderby_type(l); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.operation);
    list_header *other = list_init();
    ASSERT_EQ(list_append(other, 100, "a", "1"), 1);
    cmn_fail_allocations_after(0);
    begin_error_capture();
    EXPECT_EQ(c.call(other), 0);
    EXPECT_NE(end_error_capture(), "");
    cmn_fail_allocations_after(-1);
    EXPECT_EQ(list_out_of_memory(other), 1);
    EXPECT_EQ(list_out_of_memory(list), 0);  // only the list that failed
    // It stays told, also after later calls succeed.
    EXPECT_EQ(list_append(other, 100, "m", "w"), 1);
    EXPECT_EQ(list_out_of_memory(other), 1);
    list_free(&other);
  }
}

// Memory runs out after 0, 1, 2, ... allocations in a merge-like run of
// appends and lookups (nodes, the index and its growth all draw from it).
// Whatever fails is reported, and the list holds exactly what was added.
TEST(ListMemorySweep, EveryFailurePointLeavesAConsistentList) {
  constexpr int KEYS = 40;
  for (int allowed = 0; allowed <= KEYS + 8; ++allowed) {
    SCOPED_TRACE(allowed);
    list_header *list = list_init();
    ASSERT_NE(list, nullptr);
    cmn_fail_allocations_after(allowed);
    begin_error_capture();
    std::vector<std::string> added;
    int failures = 0;
    char key[32];
    char found[LIST_SLOT_SIZE];
    for (int i = 0; i < KEYS; ++i) {
      std::snprintf(key, sizeof key, "key%d", i);
      if (list_search(list, 100, key, found) == 1) continue;
      if (list_append(list, 100, key, key) == 1) {
        added.emplace_back(key);
      } else {
        ++failures;
      }
    }
    const std::string report = end_error_capture();
    cmn_fail_allocations_after(-1);
    std::string expected;
    for (int i = 0; i < failures; ++i) {
      expected += expected_report(REPORT_APPEND);
    }
    EXPECT_EQ(report, expected);
    EXPECT_EQ(text_names(list), added);
    for (int i = 0; i < KEYS; ++i) {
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

// The same with names that come back (followers of their namesakes, and
// through list_insert new leaders in front of them), by both ways of
// adding. Each call either adds exactly its own node or, reporting, leaves
// every node where it was; lookups answer as a walk would; and after each 1
// the list has its index, so that no later lookup walks the chain for want
// of memory.
TEST(ListMemorySweep, AddingTakesItsNodeWhollyOrReportsAndChangesNothing) {
  constexpr int ADDS = 36;
  constexpr int NAMES = 20;
  for (const bool by_insert : {false, true}) {
    for (int allowed = 0; allowed <= ADDS + 4; ++allowed) {
      SCOPED_TRACE(testing::Message() << (by_insert ? "insert, " : "append, ") << allowed);
      list_header *list = list_init();
      ASSERT_NE(list, nullptr);
      cmn_fail_allocations_after(allowed);
      begin_error_capture();
      int failures = 0;
      char name[32];
      char type[32];
      char probe[32];
      char found[LIST_SLOT_SIZE];
      for (int i = 0; i < ADDS; ++i) {
        std::snprintf(name, sizeof name, "name%d", i * 7 % NAMES);
        std::snprintf(type, sizeof type, "type%d", i);  // never a duplicate
        const std::vector<list_node *> before = nodes_of(list);
        const int result =
            by_insert ? list_insert(list, 100, name, type) : list_append(list, 100, name, type);
        std::vector<list_node *> after = nodes_of(list);
        if (result == 1) {
          ASSERT_EQ(after.size(), before.size() + 1);
          const auto added = std::find_if(after.begin(), after.end(), [&](const list_node *node) {
            return std::string(node->type) == type;
          });
          ASSERT_NE(added, after.end());
          after.erase(added);
          EXPECT_EQ(after, before);
          // The lookups below have asked for the index once the list had a node.
          if (!before.empty()) {
            EXPECT_NE(list->index, nullptr);
          }
        } else {
          ++failures;
          EXPECT_EQ(after, before);
        }
        for (int n = 0; n < NAMES; ++n) {
          std::snprintf(probe, sizeof probe, "name%d", n);
          const list_node *first = first_named(list, probe);
          ASSERT_EQ(list_search(list, 100, probe, found), first != nullptr ? 1 : 0) << probe;
          if (first != nullptr) {
            EXPECT_STREQ(found, first->type) << probe;
          }
        }
      }
      const std::string report = end_error_capture();
      cmn_fail_allocations_after(-1);
      std::string expected;
      for (int i = 0; i < failures; ++i) {
        expected += expected_report(by_insert ? REPORT_INSERT : REPORT_APPEND);
      }
      EXPECT_EQ(report, expected);
      EXPECT_EQ(list_out_of_memory(list), failures > 0 ? 1 : 0);
      expect_well_formed(list);
      list_free(&list);
    }
  }
}

// A list large enough to take many chunks and a name index of several
// megabytes, so that its helper makes chunks ready and clears half of each
// new index: every node is where it was put with its values, and memory
// running out at an append fails that append alone, reported, as it would
// without a helper: at appends that open a new chunk (most of them one the
// helper made ready), and at one that carves from a chunk.
TEST(ListMemoryAhead, ALargeListKeepsEveryNodeAndFailsOnlyWhereMemoryRanOut) {
  constexpr int NAMES = 300000;  // some 20 MB of nodes, an index of 4 MiB
  std::vector<int> failing_points = {-1};
  std::vector<int> chunk_openers;  // appends that took a new chunk, when nothing failed
  for (size_t point = 0; point < failing_points.size(); ++point) {
    const int failing = failing_points[point];
    SCOPED_TRACE(failing);
    list_header *list = list_init();
    ASSERT_NE(list, nullptr);
    begin_error_capture();
    char name[32];
    char type[48];
    char found[LIST_SLOT_SIZE];
    int failed_at = -1;
    for (int i = 0; i < NAMES; ++i) {
      std::snprintf(name, sizeof name, "st_%07d", i);
      std::snprintf(type, sizeof type, "place %d,2001-03-%02d,10:20", i, i % 28 + 1);
      ASSERT_EQ(list_search(list, 100, name, found), 0) << name;
      if (i == failing) cmn_fail_one_allocation(0);
      const unsigned chunks = list->chunk_count;
      if (list_append(list, 100, name, type) == 0) {
        ASSERT_EQ(failed_at, -1) << "a second append failed: " << name;
        failed_at = i;
      }
      if (failing < 0 && list->chunk_count != chunks) chunk_openers.push_back(i);
    }
    if (failing < 0) {
      ASSERT_GT(chunk_openers.size(), 8u);
      failing_points.insert(failing_points.end(),
                            {chunk_openers[1], chunk_openers[2], chunk_openers[5],
                             chunk_openers.back(), chunk_openers.back() + 7});
    }
    cmn_fail_one_allocation(-1);
    const std::string report = end_error_capture();
    EXPECT_EQ(failed_at, failing);
    EXPECT_EQ(report, failing < 0 ? "" : expected_report(REPORT_APPEND));
    EXPECT_EQ(list->num, failing < 0 ? NAMES : NAMES - 1);
    const list_node *node = list_first(list);
    for (int i = 0; i < NAMES; ++i) {
      if (i == failing) continue;
      std::snprintf(name, sizeof name, "st_%07d", i);
      std::snprintf(type, sizeof type, "place %d,2001-03-%02d,10:20", i, i % 28 + 1);
      ASSERT_NE(node, nullptr);
      ASSERT_STREQ(list_name_text(node), name);
      ASSERT_STREQ(list_type_text(node), type);
      ASSERT_EQ(list_search(list, 100, name, found), 1) << name;
      ASSERT_STREQ(found, type);
      node = list_next(node);
    }
    EXPECT_EQ(node, nullptr);
    list_free(&list);
    EXPECT_EQ(list, nullptr);
  }
}

}  // namespace
