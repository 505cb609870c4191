// Lookups by a string name answer as a walk from head would, whatever
// happened to the list before: appends, ordered inserts in front of equal
// names, updates, re-ordering, nodes of other natures.
#include <map>

#include "list_test_support.h"

namespace {

// A small deterministic generator, so that a failure can be replayed.
struct sequence {
  unsigned state;
  unsigned next(unsigned bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % bound;
  }
};

// The answer of a walk from head: the first node whose name reads as `text`.
const list_node *first_named(const list_header *list, const std::string &text) {
  for (const list_node *node : nodes_of(list)) {
    if (text == node->name) return node;
  }
  return nullptr;
}

bool any_named_with_type(const list_header *list, const std::string &text,
                         const std::string &type) {
  for (const list_node *node : nodes_of(list)) {
    if (text == node->name && type == node->type) return true;
  }
  return false;
}

// list_insert's walk: a duplicate counts only when met before the place
// where the new node goes (appended nodes need not be in order).
bool insert_would_take(const list_header *list, const std::string &name, const std::string &type) {
  for (const list_node *node : nodes_of(list)) {
    if (name == node->name && type == node->type) return false;
    if (std::string(node->name) >= name) return true;
  }
  return true;
}

const char *const kNames[] = {"", "a", "b", "c", "d", "e", "ab"};
const char *const kTypes[] = {"1", "2", "3", "a longer type value that needs room"};

void expect_lookups_match_walk(list_header *list) {
  for (const char *name : kNames) {
    SCOPED_TRACE(testing::Message() << "name '" << name << "'");
    const list_node *expected = first_named(list, name);
    char result[LIST_SLOT_SIZE] = "none";
    EXPECT_EQ(list_search(list, 100, name, result), expected != nullptr ? 1 : 0);
    EXPECT_STREQ(result, expected != nullptr ? expected->type : "none");
    EXPECT_EQ(list_exist(list, 150, name, nullptr), expected != nullptr ? 1 : 0);
    for (const char *type : kTypes) {
      EXPECT_EQ(list_exist(list, 100, name, type), any_named_with_type(list, name, type) ? 1 : 0)
          << type;
    }
  }
}

// Every operation that changes the list, in a long mixed run.
TEST_F(ListTest, StringLookupsAgreeWithAWalkThroughMixedOperations) {
  sequence random{20261213};
  for (int step = 0; step < 600; ++step) {
    SCOPED_TRACE(step);
    const char *name = kNames[random.next(std::size(kNames))];
    const char *type = kTypes[random.next(std::size(kTypes))];
    const unsigned operation = random.next(20);
    if (operation < 7) {
      ASSERT_EQ(list_append(list, 100, name, type), 1);
    } else if (operation < 13) {
      const int expected = insert_would_take(list, name, type) ? 1 : 0;
      EXPECT_EQ(list_insert(list, 100, name, type), expected);
    } else if (operation < 18) {
      // Only the first node of that name changes.
      std::vector<std::string> expected = text_types(list);
      const list_node *first = first_named(list, name);
      const std::vector<list_node *> nodes = nodes_of(list);
      for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i] == first) expected[i] = type;
      }
      EXPECT_EQ(list_update(list, 100, name, type), first != nullptr ? 1 : 0);
      EXPECT_EQ(text_types(list), expected);
    } else if (operation == 18) {
      EXPECT_EQ(list_orderby_name(list), 1);
    } else {
      EXPECT_EQ(list_orderby_type(list), 1);
    }
    expect_well_formed(list);
    expect_lookups_match_walk(list);
    if (list->num > 60) {
      list_free(&list);
      list = list_init();
    }
  }
}

// Integer names read as strings collide (0, 256 and 512 all read as ""),
// so equal names can end up behind one another through list_insert.
TEST_F(ListTest, StringLookupsAgreeWithAWalkOverIntegerNames) {
  const int names[] = {0, 256, 512, 1, 65536, -256, 7, 0x7F00};
  sequence random{4242};
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    const int name = names[random.next(std::size(names))];
    const int type = static_cast<int>(random.next(3));
    const unsigned operation = random.next(4);
    if (operation == 0) {
      list_append(list, NATURE_INT_INT, &name, &type);
    } else if (operation == 3) {
      list_orderby_name(list);
    } else {
      list_insert(list, NATURE_INT_INT, &name, &type);
    }
    std::vector<std::string> texts;
    for (const list_node *node : nodes_of(list)) texts.emplace_back(node->name);
    for (const std::string &text : texts) {
      EXPECT_EQ(list_exist(list, 150, text.c_str(), nullptr), 1);
      // The update writes a string into the first such node's type.
      const list_node *first = first_named(list, text);
      std::vector<int> types_before;
      for (const list_node *node : nodes_of(list)) types_before.push_back(read_int(node->type));
      ASSERT_EQ(list_update(list, 100, text.c_str(), "U"), 1);
      const std::vector<list_node *> nodes = nodes_of(list);
      for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i] == first) {
          EXPECT_STREQ(nodes[i]->type, "U");
        } else {
          EXPECT_EQ(read_int(nodes[i]->type), types_before[i]);
        }
      }
    }
    if (list->num > 40) {
      list_free(&list);
      list = list_init();
    }
  }
}

// The merge pattern: every entry is looked up, then appended or updated.
// Run over many entries; a quadratic list would not finish in any
// reasonable time, but the check here is only of the results.
TEST_F(ListTest, LargeMergeKeepsOneNodePerKeyWithTheLatestValue) {
  constexpr int kEntries = 200000;
  constexpr int kKeys = 60000;
  std::map<std::string, std::string> latest;
  std::vector<std::string> first_seen;
  char key[64];
  char value[64];
  char found[LIST_SLOT_SIZE];
  for (int i = 0; i < kEntries; ++i) {
    const int k = static_cast<int>((i * 7919LL) % kKeys);
    std::snprintf(key, sizeof key, "entry-key-%08d", k);
    std::snprintf(value, sizeof value, "location-%d,2026-12-%02d,%02d:00", i, i % 28 + 1, i % 24);
    if (list_search(list, 100, key, found) == 1) {
      ASSERT_EQ(latest[key], found) << key;
      ASSERT_EQ(list_update(list, 100, key, value), 1);
    } else {
      ASSERT_EQ(list_append(list, 100, key, value), 1);
      first_seen.emplace_back(key);
    }
    latest[key] = value;
  }
  ASSERT_EQ(list->num, kKeys);
  EXPECT_EQ(text_names(list), first_seen);
  for (const list_node *node : nodes_of(list)) ASSERT_EQ(latest[node->name], node->type);
}

}  // namespace
