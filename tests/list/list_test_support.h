// Helpers shared by the list tests: a fixture that owns one list, readers
// of node values, a structural check, and the capture of failure reports.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn_test_seams.h"
#include "list.h"
#include "list_test_seams.h"
#include "list_values.h"

inline std::vector<list_node *> nodes_of(const list_header *list) {
  std::vector<list_node *> nodes;
  for (list_node *node = list->head; node != nullptr; node = node->next) nodes.push_back(node);
  return nodes;
}

inline std::vector<std::string> text_names(const list_header *list) {
  std::vector<std::string> names;
  for (const list_node *node : nodes_of(list)) names.emplace_back(node->name);
  return names;
}

inline std::vector<std::string> text_types(const list_header *list) {
  std::vector<std::string> types;
  for (const list_node *node : nodes_of(list)) types.emplace_back(node->type);
  return types;
}

inline std::vector<int> int_names(const list_header *list) {
  std::vector<int> names;
  for (const list_node *node : nodes_of(list)) names.push_back(read_int(node->name));
  return names;
}

// The answer of a walk from head: the first node whose name reads as `text`.
inline const list_node *first_named(const list_header *list, const std::string &text) {
  for (const list_node *node : nodes_of(list)) {
    if (text == node->name) return node;
  }
  return nullptr;
}

// The header's invariants: num counts the chain, the reserved words are as
// list_init left them.
inline void expect_well_formed(const list_header *list) {
  EXPECT_EQ(list->mark, -999);
  for (int word : list->reserved) EXPECT_EQ(word, 0);
  EXPECT_EQ(static_cast<int>(nodes_of(list).size()), list->num);
}

class ListTest : public ::testing::Test {
 protected:
  void TearDown() override {
    cmn_fail_allocations_after(-1);
    list_free(&list);
  }
  list_header *list = list_init();
};

// Failure reports through errorprint. Between begin and end, every report
// is collected: in the POSIX build from standard error, in the Windows build
// from the ERROR record of "kv_err.log" (the message part of the last one).
void begin_error_capture();
std::string end_error_capture();
// The places where the list reports a failure through errorprint.
enum report_place { REPORT_INSERT, REPORT_APPEND, REPORT_UPDATE, REPORT_ORDERBY_TYPE };
constexpr int REPORT_PLACES = REPORT_ORDERBY_TYPE + 1;

struct report_text {
  report_place place;
  const char *text;
};
// This build's report at each place, written out in full by the build's
// capture file, so that a change to a message or a line in the module shows.
extern const report_text LIST_REPORTS[REPORT_PLACES];

// What the report made at `place` reads like in this build.
inline std::string expected_report(report_place place) {
  for (const report_text &report : LIST_REPORTS) {
    if (report.place == place) return report.text;
  }
  return "<no report at this place>";
}
