// list_orderby_name, list_orderby_type and list_free.
#include "list_test_support.h"

namespace {

void append_pairs(list_header *list,
                  const std::vector<std::pair<const char *, const char *>> &pairs) {
  // An ASSERT failing here returns only from this helper, and the calling test then goes on with a
  // partly filled list.
  for (const auto &[name, type] : pairs) ASSERT_EQ(list_append(list, 100, name, type), 1);
}

TEST_F(ListTest, OrderByNameSortsAppendedNames) {
  append_pairs(list, {{"c", "1"}, {"a", "2"}, {"b", "3"}});
  EXPECT_EQ(list_orderby_name(list), 1);
  EXPECT_EQ(text_names(list), (std::vector<std::string>{"a", "b", "c"}));
  // Each type moves with its name: the ("c","1") node ends last, so the types read 2, 3, 1.
  EXPECT_EQ(text_types(list), (std::vector<std::string>{"2", "3", "1"}));
  expect_well_formed(list);
  // The tail follows the new order.
  ASSERT_EQ(list_append(list, 100, "0", "4"), 1);
  EXPECT_EQ(text_names(list).back(), "0");
}

TEST_F(ListTest, OrderByNameReversesEqualNamesAndDropsDuplicates) {
  // A duplicate is dropped when the walk meets it before the new node's place.
  append_pairs(list, {{"k", "t1"}, {"k", "t1"}, {"k", "t2"}, {"j", "x"}});
  EXPECT_EQ(list_orderby_name(list), 1);
  EXPECT_EQ(list->num, 3);
  EXPECT_EQ(text_names(list), (std::vector<std::string>{"j", "k", "k"}));
  EXPECT_EQ(text_types(list), (std::vector<std::string>{"x", "t2", "t1"}));
}

TEST_F(ListTest, OrderByNameFollowsEachNaturesRule) {
  const int five = 5, four = 4, one = 1, two = 2;
  list_header *ints = list_init();
  // Names 5, 4, 5 with types z, b, a sort to 4, 5, 5 with types b, a, z, so the two 5s are also
  // reversed.
  list_append(ints, 275, &five, "z");
  list_append(ints, 275, &four, "b");
  list_append(ints, 275, &five, "a");
  EXPECT_EQ(list_orderby_name(ints), 1);
  EXPECT_EQ(int_names(ints), (std::vector<int>{4, 5, 5}));
  EXPECT_EQ(text_types(ints), (std::vector<std::string>{"b", "a", "z"}));
  list_free(&ints);

  // Nature 285 keeps the sublist it held and descends.
  list_header *subs = list_init();
  list_append(subs, 285, &one, nullptr);
  list_append(subs, 285, &two, nullptr);
  // The sublist addresses are recorded before the sort so the check can show that each node keeps
  // its own sublist.
  std::vector<void *> held;
  for (const list_node *node : nodes_of(subs)) held.push_back(read_reference(node->type));
  EXPECT_EQ(list_orderby_name(subs), 1);
  // Names 1 and 2 come out as 2 and 1, so nature 285 sorts in descending order.
  EXPECT_EQ(int_names(subs), (std::vector<int>{2, 1}));
  EXPECT_EQ(read_reference(subs->head->type), held[1]);
  EXPECT_EQ(read_reference(subs->head->next->type), held[0]);
  // list_free does not release sublists, so each one held is freed here.
  for (void *sub : held) {
    auto *header = static_cast<list_header *>(sub);
    list_free(&header);
  }
  list_free(&subs);
}

TEST_F(ListTest, OrderByNameDropsNaturesThatInsertRefuses) {
  const int number = 3;
  const double real = 0.5;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(list_append(list, 225, &number, &real), 1);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(list_orderby_name(list), 1);
  // Each of the three nature 225 nodes is refused on re-insertion with one message, so all of them
  // are lost.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "There is no such nature of list.\nThere is no such nature of list.\n"
            "There is no such nature of list.\n");
  // After every node is dropped, num is 0 and head is null, a valid empty list.
  EXPECT_EQ(list->num, 0);
  EXPECT_EQ(list->head, nullptr);
  // The emptied list takes new nodes as usual.
  ASSERT_EQ(list_append(list, 100, "a", "b"), 1);
  EXPECT_EQ(list->num, 1);
}

TEST_F(ListTest, OrderByNameOnEmptyOrNoList) {
  EXPECT_EQ(list_orderby_name(list), 1);
  EXPECT_EQ(list->num, 0);
  // With no list the call returns 0, while an empty list returns 1.
  EXPECT_EQ(list_orderby_name(nullptr), 0);
  EXPECT_EQ(list_orderby_type(nullptr), 0);
}

TEST_F(ListTest, OrderByTypeSortsStringTypesWithEqualTypesReversed) {
  append_pairs(list, {{"a", "x"}, {"b", "x"}, {"c", "w"}});
  EXPECT_EQ(list_orderby_type(list), 1);
  // a and b both have type x and come out as b then a, the reverse of their append order, after c
  // with type w.
  EXPECT_EQ(text_names(list), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(text_types(list), (std::vector<std::string>{"w", "x", "x"}));
  expect_well_formed(list);
}

TEST_F(ListTest, OrderByTypeSortsIntegerTypesAndDropsDuplicates) {
  const std::pair<int, int> pairs[] = {{1, 30}, {2, -5}, {1, 30}, {3, 30}, {4, 0}};
  for (const auto &[name, type] : pairs) ASSERT_EQ(list_append(list, 200, &name, &type), 1);
  EXPECT_EQ(list_orderby_type(list), 1);
  // One of the two (1,30) nodes is dropped. The equal types 30 keep names 3 and 1 in reverse
  // append order.
  EXPECT_EQ(int_names(list), (std::vector<int>{2, 4, 3, 1}));
  std::vector<int> types;
  for (const list_node *node : nodes_of(list)) types.push_back(read_int(node->type));
  EXPECT_EQ(types, (std::vector<int>{-5, 0, 30, 30}));
  // The pair that was dropped can still be appended after the sort, taking num from 4 to 5.
  ASSERT_EQ(list_append(list, 200, &pairs[0].first, &pairs[0].second), 1);
  EXPECT_EQ(list->num, 5);
}

TEST_F(ListTest, OrderByTypeRefusesNaturesOfMixedKinds) {
  const int number = 2;
  const double real = 1.5;
  const struct {
    int nature;
    const void *name;
    const void *type;
  } cases[] = {
      {125, "n", &number}, {275, &number, "t"}, {285, &number, nullptr}, {325, &real, "t"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.nature);
    list_header *l = list_init();
    ASSERT_EQ(list_append(l, 100, "b", "z"), 1);
    ASSERT_EQ(list_append(l, c.nature, c.name, c.type), 1);
    ASSERT_EQ(list_append(l, 100, "a", "y"), 1);
    const std::vector<list_node *> before = nodes_of(l);
    EXPECT_EQ(list_orderby_type(l), 0);
    // Node pointers are compared, so a refused sort must leave every node in place and in the same
    // order.
    EXPECT_EQ(nodes_of(l), before);
    EXPECT_EQ(l->num, 3);
    if (c.nature == 285) {
      // before[1] is the node appended with c.nature. For 285 it holds a sublist, which must be
      // freed separately.
      auto *sub = static_cast<list_header *>(read_reference(before[1]->type));
      list_free(&sub);
    }
    list_free(&l);
  }
}

TEST_F(ListTest, OrderByTypeDropsNaturesThatInsertRefuses) {
  const int number = 2;
  ASSERT_EQ(list_append(list, 250, &number, nullptr), 1);
  ASSERT_EQ(list_append(list, 100, "a", "b"), 1);
  ::testing::internal::CaptureStdout();
  // The nature 250 node is dropped with one message, and the string node survives, so the sort
  // still returns 1.
  EXPECT_EQ(list_orderby_type(list), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "There is no such nature of list.\n");
  EXPECT_EQ(text_names(list), (std::vector<std::string>{"a"}));
}

TEST_F(ListTest, OrderByTypeKeepsGrownTypes) {
  append_pairs(list, {{"a", "b"}, {"c", "a"}});
  const std::string grown(200, 'z');
  // The 200-character update outgrows the original type. Both sorts must carry the full text with
  // the node.
  ASSERT_EQ(list_update(list, 100, "c", grown.c_str()), 1);
  EXPECT_EQ(list_orderby_type(list), 1);
  EXPECT_EQ(text_types(list), (std::vector<std::string>{"b", grown}));
  EXPECT_EQ(list_orderby_name(list), 1);
  EXPECT_EQ(text_types(list), (std::vector<std::string>{"b", grown}));
}

TEST(ListFree, ReleasesTheListAndClearsTheHandle) {
  list_header *empty = list_init();
  list_free(&empty);
  // list_free clears the handle it was given.
  EXPECT_EQ(empty, nullptr);
  // A handle that holds no list, or no handle at all: nothing to do.
  list_free(&empty);
  list_free(nullptr);

  list_header *three = list_init();
  const std::string grown(100, 'g');
  list_append(three, 100, "a", "1");
  list_append(three, 100, "b", "2");
  list_append(three, 100, "c", "3");
  // The update and the search make the list also hold a separate type block and a name index,
  // which list_free must release.
  list_update(three, 100, "b", grown.c_str());  // a type block of its own
  char result[LIST_SLOT_SIZE];
  list_search(three, 100, "a", result);  // the name index
  list_free(&three);
  EXPECT_EQ(three, nullptr);
}

TEST(ListFree, LeavesSublistsAndFileReferencesToTheirOwners) {
  list_header *list = list_init();
  list_header *sub = list_init();
  const int key = 1;
  ASSERT_EQ(list_insert(list, 285, &key, sub), 1);
  list_free(&list);
  // Still a live list: the sanitizer build would report a use after free.
  EXPECT_EQ(sub->mark, -999);
  ASSERT_EQ(list_append(sub, 100, "x", "y"), 1);
  list_free(&sub);
}

}  // namespace
