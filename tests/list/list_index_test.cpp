// Lookups by a string name answer as a walk from head would, whatever
// happened to the list before: appends, ordered inserts in front of equal
// names, updates, re-ordering, nodes of other natures.
#include <map>

#include "list_test_seams.h"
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

const char *const NAMES[] = {"", "a", "b", "c", "d", "e", "ab"};
const char *const TYPES[] = {"1", "2", "3", "a longer type value that needs room"};

void expect_lookups_match_walk(list_header *list, const std::vector<std::string> &names) {
  for (const std::string &name_text : names) {
    const char *name = name_text.c_str();
    SCOPED_TRACE(testing::Message() << "name '" << name << "'");
    const list_node *expected = first_named(list, name);
    char result[LIST_SLOT_SIZE] = "none";
    EXPECT_EQ(list_search(list, 100, name, result), expected != nullptr ? 1 : 0);
    EXPECT_STREQ(result, expected != nullptr ? expected->type : "none");
    list_lookup ahead;
    list_hash_lookup(name, &ahead);
    list_ready_lookup_slot(list, &ahead);
    list_ready_lookup_node(list, &ahead);
    char ready_result[LIST_SLOT_SIZE] = "none";
    EXPECT_EQ(list_search_ready(list, NATURE_STR_STR, name, &ahead, ready_result),
              expected != nullptr ? 1 : 0);
    EXPECT_STREQ(ready_result, result);
    EXPECT_EQ(list_exist(list, 150, name, nullptr), expected != nullptr ? 1 : 0);
    for (const char *type : TYPES) {
      EXPECT_EQ(list_exist(list, 100, name, type), any_named_with_type(list, name, type) ? 1 : 0)
          << type;
    }
  }
}

// Every operation that changes the list, in a long mixed run over `names`,
// each step checked against a walk. `chains` receives the chain after each
// step, names and types.
void run_mixed_operations(list_header *&list, const std::vector<std::string> &names,
                          std::vector<std::vector<std::string>> *chains) {
  sequence random{20261213};
  for (int step = 0; step < 600; ++step) {
    SCOPED_TRACE(step);
    const char *name = names[random.next(static_cast<unsigned>(names.size()))].c_str();
    const char *type = TYPES[random.next(std::size(TYPES))];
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
    expect_lookups_match_walk(list, names);
    std::vector<std::string> chain = text_names(list);
    const std::vector<std::string> types = text_types(list);
    chain.insert(chain.end(), types.begin(), types.end());
    chains->push_back(chain);
    if (list->num > 60) {
      list_free(&list);
      list = list_init();
    }
  }
}

TEST_F(ListTest, StringLookupsAgreeWithAWalkThroughMixedOperations) {
  std::vector<std::vector<std::string>> chains;
  run_mixed_operations(list, std::vector<std::string>(std::begin(NAMES), std::end(NAMES)), &chains);
}

// Puts a fixed hash key in force for a test, and the process's own key
// back after it. No list may live across either change.
class with_hash_key {
 public:
  explicit with_hash_key(const unsigned long long (&key)[2]) {
    list_set_hash_key(key, process_key_);
  }
  ~with_hash_key() { list_set_hash_key(process_key_, nullptr); }
  with_hash_key(const with_hash_key &) = delete;
  with_hash_key &operator=(const with_hash_key &) = delete;

 private:
  unsigned long long process_key_[2] = {};
};

const unsigned long long KEYS[][2] = {
    {0, 0},
    {1, 2},
    {0x0706050403020100ull, 0x0F0E0D0C0B0A0908ull},
    {0xFFFFFFFFFFFFFFFFull, 0x9E3779B97F4A7C15ull},
};

// The hash the index takes for a node named `text`.
unsigned name_hash_of(const std::string &text) {
  list_lookup lookup;
  list_hash_lookup(text.c_str(), &lookup);
  return lookup.hash;
}

// The key decides where each name sits in the index, and which names share
// runs of slots; no answer may depend on it. The same run of operations
// under each key gives the same chains, each step checked against a walk.
TEST(ListHashKey, AnswersAreTheSameUnderEveryKey) {
  const std::vector<std::string> names(std::begin(NAMES), std::end(NAMES));
  std::vector<std::vector<std::string>> first_chains;
  for (const auto &key : KEYS) {
    SCOPED_TRACE(testing::Message() << std::hex << key[0] << " " << key[1]);
    const with_hash_key in_force(key);
    list_header *list = list_init();
    std::vector<std::vector<std::string>> chains;
    run_mixed_operations(list, names, &chains);
    list_free(&list);
    if (first_chains.empty()) {
      first_chains = chains;
    } else {
      EXPECT_EQ(chains, first_chains);
    }
  }
}

// Names whose hashes end in the same bits under the key in force share one
// run of slots, which starts at the index's last slot and wraps round to
// its first: the layout a flood would aim at, made here on purpose with the
// key known. Leaders moved by inserts, followers and re-ordering must still
// answer as a walk.
TEST(ListHashKey, NamesThatShareTheirSlotsAnswerAsAWalk) {
  for (const auto &key : KEYS) {
    SCOPED_TRACE(testing::Message() << std::hex << key[0] << " " << key[1]);
    const with_hash_key in_force(key);
    // Ending in five 1 bits: the last slot of both a 16- and a 32-slot index.
    std::vector<std::string> names;
    for (int i = 0; names.size() < 16; ++i) {
      const std::string name = "name" + std::to_string(i);
      if ((name_hash_of(name) & 31u) == 31u) names.push_back(name);
    }
    list_header *list = list_init();
    std::vector<std::vector<std::string>> chains;
    run_mixed_operations(list, names, &chains);
    list_free(&list);
  }
}

// Different keys give the hashes of one name different values: the key
// reaches the hash. And the process's own key is one the system gave, not
// the zero key a missing draw would leave.
TEST(ListHashKey, TheKeyReachesTheHash) {
  std::vector<std::vector<unsigned>> hashes_per_key;
  for (const auto &key : KEYS) {
    const with_hash_key in_force(key);
    std::vector<unsigned> hashes;
    for (const char *name : {"st_0042117", "st_0042118", "a", ""}) {
      hashes.push_back(name_hash_of(name));
    }
    hashes_per_key.push_back(hashes);
  }
  for (size_t i = 1; i < hashes_per_key.size(); ++i) {
    EXPECT_NE(hashes_per_key[i], hashes_per_key[0]) << i;
  }
  const unsigned long long any[2] = {5, 6};
  unsigned long long process_key[2] = {};
  list_set_hash_key(any, process_key);
  list_set_hash_key(process_key, nullptr);
  EXPECT_FALSE(process_key[0] == 0 && process_key[1] == 0);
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
  constexpr int ENTRIES = 200000;
  constexpr int KEYS = 60000;
  std::map<std::string, std::string> latest;
  std::vector<std::string> first_seen;
  char key[64];
  char value[64];
  char found[LIST_SLOT_SIZE];
  for (int i = 0; i < ENTRIES; ++i) {
    const int k = static_cast<int>((i * 7919LL) % KEYS);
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
  ASSERT_EQ(list->num, KEYS);
  EXPECT_EQ(text_names(list), first_seen);
  for (const list_node *node : nodes_of(list)) ASSERT_EQ(latest[node->name], node->type);
}

// A merge makes a window of lookups ready before it merges any of them.
// Each lookup must still see every append and update made after it was
// made ready: a key twice in one window finds its first one, and the index
// growing in between (ready under one table size, searched under another)
// changes no answer. A second list looked up the plain way is the judge.
TEST_F(ListTest, LookupsMadeReadyAheadSeeWhatCameBetween) {
  constexpr int WINDOW = 16;
  constexpr int ENTRIES = 20000;
  constexpr int KEYS = 5000;
  list_header *plain = list_init();
  char keys[WINDOW][32];
  list_lookup ahead[WINDOW];
  sequence random{7};
  for (int start = 0; start < ENTRIES; start += WINDOW) {
    for (int i = 0; i < WINDOW; ++i) {
      // Repeats within a window are common: few keys, drawn at random.
      std::snprintf(keys[i], sizeof keys[i], "key-%u", random.next(KEYS));
      list_hash_lookup(keys[i], &ahead[i]);
      list_ready_lookup_slot(list, &ahead[i]);
    }
    for (int i = 0; i < WINDOW; ++i) list_ready_lookup_node(list, &ahead[i]);
    for (int i = 0; i < WINDOW; ++i) {
      SCOPED_TRACE(testing::Message() << "entry " << start + i << " " << keys[i]);
      char value[32];
      std::snprintf(value, sizeof value, "value-%d", start + i);
      char found[LIST_SLOT_SIZE] = "none";
      char expected[LIST_SLOT_SIZE] = "none";
      const int plain_found = list_search(plain, 100, keys[i], expected);
      ASSERT_EQ(list_search_ready(list, NATURE_STR_STR, keys[i], &ahead[i], found), plain_found);
      ASSERT_STREQ(found, expected);
      if (plain_found == 0) {
        ASSERT_EQ(list_append(list, 100, keys[i], value), 1);
        ASSERT_EQ(list_append(plain, 100, keys[i], value), 1);
      } else if ((start + i) % 3 == 0) {
        ASSERT_EQ(list_update(list, 100, keys[i], value), 1);
        ASSERT_EQ(list_update(plain, 100, keys[i], value), 1);
      }
    }
  }
  EXPECT_EQ(text_names(list), text_names(plain));
  EXPECT_EQ(text_types(list), text_types(plain));
  list_free(&plain);
}

TEST(ListLookupAhead, ANatureOfStringNamesAndIntegerTypesAnswersAsListSearch) {
  list_header *list = list_init();
  for (int i = 0; i < 1000; ++i) {
    const std::string key = "key-" + std::to_string(i);
    ASSERT_EQ(list_append(list, NATURE_STR_INT, key.c_str(), &i), 1);
  }
  for (const std::string key : {"key-0", "key-999", "key-500", "key-1000", ""}) {
    list_lookup ahead;
    list_hash_lookup(key.c_str(), &ahead);
    list_ready_lookup_slot(list, &ahead);
    list_ready_lookup_node(list, &ahead);
    int ready = -1;
    int plain = -1;
    EXPECT_EQ(list_search_ready(list, NATURE_STR_INT, key.c_str(), &ahead, &ready),
              list_search(list, NATURE_STR_INT, key.c_str(), &plain))
        << key;
    EXPECT_EQ(ready, plain) << key;
  }
  list_free(&list);
}

TEST(ListLookupAhead, AnEmptyOrAbsentListFindsNothing) {
  list_lookup ahead;
  char found[LIST_SLOT_SIZE] = "none";
  list_hash_lookup("k", &ahead);
  list_ready_lookup_slot(nullptr, &ahead);
  list_ready_lookup_node(nullptr, &ahead);
  EXPECT_EQ(list_search_ready(nullptr, NATURE_STR_STR, "k", &ahead, found), 0);
  list_header *list = list_init();
  list_hash_lookup("k", &ahead);
  list_ready_lookup_slot(list, &ahead);
  list_ready_lookup_node(list, &ahead);
  EXPECT_EQ(list_search_ready(list, NATURE_STR_STR, "k", &ahead, found), 0);
  EXPECT_STREQ(found, "none");
  // Made ready before the list had an index: the first search builds it.
  ASSERT_EQ(list_append(list, 100, "k", "v"), 1);
  EXPECT_EQ(list_search_ready(list, NATURE_STR_STR, "k", &ahead, found), 1);
  EXPECT_STREQ(found, "v");
  list_free(&list);
}

}  // namespace
