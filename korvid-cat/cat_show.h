// A database file shown a stored line at a time, with the problems the
// judgement finds: for printing, --textconv, --check and their records.
#pragma once

#include <cstddef>
#include <cstdio>

struct record_writer;

// Problems of one file, said one line each ("PREFIX NAME: byte N: REASON"),
// the first PROBLEMS_LISTED of them; end_problem_list then says how many
// more there were. With records, each problem is a check record instead,
// every one of them, naming the file as record_path.
constexpr size_t PROBLEMS_LISTED = 20;

// Counts one more problem in *count: true while it is among the first
// PROBLEMS_LISTED, which are said.
bool problem_is_listed(size_t *count);

// "PREFIX NAME: N more problems not listed", when count problems were met
// and only the first PROBLEMS_LISTED said.
void say_problems_not_listed(FILE *to, const char *prefix, const char *name, size_t count);

struct problem_list {
  FILE *to;
  const char *prefix;
  const char *name;
  size_t count;  // problems met so far, listed or not
  record_writer *records = nullptr;
  const char *record_path = nullptr;
};
void list_problem(problem_list *list, size_t offset, const char *reason);
void end_problem_list(const problem_list &list);

// How show_database shows a database file: the text of each stored line
// that reads as text to text (not shown when null), with markers a line
// "{korvid-cat: byte N: ...}" in place of what does not read as text, and
// every problem of the one judgement on problems (not listed when null).
// With records, each stored line that reads as text is a print record of
// the file record_path too (record_stored_line). unpadded: each text
// without the spaces that end it, so that no line shown ends in white
// space. They tell nothing: a decoded text fills its last group and holds
// no group of four spaces, so two texts never differ by such spaces alone.
struct database_show {
  FILE *text;
  bool markers;
  problem_list *problems;
  record_writer *records = nullptr;
  const char *record_path = nullptr;
  bool unpadded = false;
};
struct shown_database {
  size_t problems;
  size_t lines;  // stored lines
};
// Shows the bytes of a database file (is_database_start) in file order.
shown_database show_database(const unsigned char *bytes, size_t size, const database_show &show);
