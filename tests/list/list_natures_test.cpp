// Which operation takes which nature. For each nature a node is made with
// list_append, and every lookup is then asked for that very node by the same
// nature, so that a lookup that does not take the nature is seen to find
// nothing where it could have. Ordered insertion and re-ordering are asked
// the same of a list of one such node.
#include "list_test_support.h"

namespace {

enum by_type_outcome {
  SORTED,   // list_orderby_type gives 1 and keeps the node
  REFUSED,  // name and type of different kinds: 0, the list as it was
  DROPPED,  // list_insert refuses the nature: 1, the node gone with the message
};

constexpr char NO_SUCH_NATURE[] = "There is no such nature of list.\n";

TEST(ListNatures, EachOperationTakesTheNaturesItHandles) {
  const int number = 5, other = 7;
  const double real = 2.5;
  int file_object = 0;
  list_header *offered = list_init();  // the sublist handed to 285
  const struct {
    int nature;
    const void *name;
    const void *type;
    bool insert, search, update, exist, search_type;
    by_type_outcome by_type;
  } cases[] = {
      // clang-format off
      // nature, name, type           insert search update exist  search_type, orderby_type
      {100, "n", "t",                 true,  true,  true,  true,  true,  SORTED},
      {125, "n", &other,              true,  true,  true,  true,  true,  REFUSED},
      {150, "n", nullptr,             false, false, false, true,  false, DROPPED},
      {200, &number, &other,          true,  true,  true,  true,  false, SORTED},
      {225, &number, &real,           false, true,  true,  false, false, DROPPED},
      {250, &number, nullptr,         false, false, false, true,  false, DROPPED},
      {275, &number, "t",             true,  true,  true,  true,  true,  REFUSED},
      {285, &number, offered,         true,  false, true,  false, false, REFUSED},
      {300, &real, &real,             false, false, false, false, false, DROPPED},
      {325, &real, "t",               true,  false, false, false, false, REFUSED},
      {350, &real, nullptr,           false, false, false, true,  false, DROPPED},
      {400, &file_object, &other,     false, true,  true,  false, false, DROPPED},
      {999, &number, &other,          false, false, false, false, false, DROPPED},
      // clang-format on
  };
  // Frees a list and the sublists that list_append made for its nodes.
  auto release = [offered](list_header *list) {
    for (const list_node *node : nodes_of(list)) {
      auto *sublist = static_cast<list_header *>(read_reference(node->type));
      if (node->nature == 285 && sublist != offered) list_free(&sublist);
    }
    list_free(&list);
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.nature);
    list_header *list = list_init();
    ASSERT_EQ(list_append(list, c.nature, c.name, c.type), 1);
    // The node's own type, as a lookup by type would be given it.
    char type[LIST_SLOT_SIZE] = {};
    std::memcpy(type, list->head->type, sizeof(double));
    char result[LIST_SLOT_SIZE] = {};
    char name_result[LIST_SLOT_SIZE] = {};
    EXPECT_EQ(list_search(list, c.nature, c.name, result), c.search ? 1 : 0);
    EXPECT_EQ(list_exist(list, c.nature, c.name, c.type), c.exist ? 1 : 0);
    EXPECT_EQ(list_search_type(list, c.nature, 0, name_result, type), c.search_type ? 1 : 0);
    list_header *own_sublist =
        c.nature == 285 ? static_cast<list_header *>(read_reference(list->head->type)) : nullptr;
    EXPECT_EQ(list_update(list, c.nature, c.name, c.type), c.update ? 1 : 0);
    // Replaced by the offered one, the node's own sublist is the test's to free.
    if (own_sublist != nullptr && read_reference(list->head->type) != own_sublist) {
      list_free(&own_sublist);
    }

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(list_orderby_type(list), c.by_type == REFUSED ? 0 : 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.by_type == DROPPED ? NO_SUCH_NATURE : "");
    EXPECT_EQ(list->num, c.by_type == DROPPED ? 0 : 1);
    release(list);

    list = list_init();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(list_insert(list, c.nature, c.name, c.type), c.insert ? 1 : 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.insert ? "" : NO_SUCH_NATURE);
    EXPECT_EQ(list->num, c.insert ? 1 : 0);
    list_free(&list);

    // Re-ordering by name keeps what list_insert takes.
    list = list_init();
    ASSERT_EQ(list_append(list, c.nature, c.name, c.type), 1);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(list_orderby_name(list), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.insert ? "" : NO_SUCH_NATURE);
    EXPECT_EQ(list->num, c.insert ? 1 : 0);
    release(list);
  }
  list_free(&offered);
}

}  // namespace
