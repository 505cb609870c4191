// A database file shown a stored line at a time, with every problem the
// judgement finds in it: for printing, --textconv and --check.
#include "cat_show.h"

#include <cstring>
#include <string>

#include "cat_export.h"
#include "cat_records.h"
#include "cmn_standard_streams.h"
#include "db_check.h"
#include "line_codec.h"

namespace {

// Lines that do not read as text are shown by a line no stored line can
// read as: decoded text never holds a character above 'z', such as '{'.
void marker(FILE *out, size_t offset, const char *what) {
  cmn_print(out, "{korvid-cat: byte %zu: %s}\n", offset, what);
}

void show_text(FILE *out, const judged_line &line, bool unpadded, std::string &text) {
  text.resize(line.text_size + 1);
  size_t length = 0;
  line_to_ascii(line.line.data, line.text_size, text.data(), text.size(), &length);
  while (unpadded && length > 0 && text[length - 1] == ' ') --length;
  std::fwrite(text.data(), 1, length, out);
  std::fputc('\n', out);
}

// A print record of a line that reads as text. The reader has the text
// decoded already unless the line is longer than any entry.
void record_line(const database_show &show, const database_walk &walk, const judged_line &line,
                 std::string &text) {
  const char *decoded = walk.reader.line_text;
  size_t length = line.text_size;
  if (line.text_size > DECODE_BYTES_MAX) {
    text.resize(line.text_size + 1);
    line_to_ascii(line.line.data, line.text_size, text.data(), text.size(), &length);
    decoded = text.data();
  }
  record_stored_line(show.records, show.record_path, walk.judgement.lines, decoded, length,
                     line.problem == nullptr, line.line.size > line.text_size);
}

}  // namespace

void list_problem(problem_list *list, size_t offset, const char *reason) {
  if (list->records != nullptr) {
    ++list->count;
    begin_record(list->records);
    record_text(list->records, CHECK_FILE, list->record_path);
    record_number(list->records, CHECK_OFFSET, offset);
    record_text(list->records, CHECK_REASON, reason);
    end_record(list->records);
    return;
  }
  if (problem_is_listed(&list->count)) {
    cmn_print(list->to, "%s%s: byte %zu: %s\n", list->prefix, list->name, offset, reason);
  }
}

void end_problem_list(const problem_list &list) {
  if (list.records == nullptr) say_problems_not_listed(list.to, list.prefix, list.name, list.count);
}

bool problem_is_listed(size_t *count) {
  return (*count)++ < PROBLEMS_LISTED;
}

void say_problems_not_listed(FILE *to, const char *prefix, const char *name, size_t count) {
  if (count <= PROBLEMS_LISTED) return;
  const size_t rest = count - PROBLEMS_LISTED;
  cmn_print(to, "%s%s: %zu more %s not listed\n", prefix, name, rest,
            rest == 1 ? "problem" : "problems");
}

shown_database show_database(const unsigned char *bytes, size_t size, const database_show &show) {
  shown_database shown{0, 0};
  const auto note = [&](size_t offset, const char *reason) {
    ++shown.problems;
    if (show.problems != nullptr) list_problem(show.problems, offset, reason);
  };
  if (const char *problem = constants_problem(bytes, size)) note(0, problem);
  database_walk walk = start_database_walk(bytes, size);
  judged_line line;
  std::string text;
  while (walk_next_line(&walk, &line)) {
    if (show.text != nullptr && line.readable) show_text(show.text, line, show.unpadded, text);
    if (show.records != nullptr && line.readable) record_line(show, walk, line, text);
    if (show.text != nullptr && !line.readable && show.markers) {
      marker(show.text, line.problem_offset, line.problem);
    }
    if (line.problem != nullptr) note(line.problem_offset, line.problem);
  }
  if (const size_t tail = walk_tail_size(walk); tail > 0) {
    if (show.text != nullptr && show.markers) {
      const std::string what =
          std::to_string(tail) + (tail == 1 ? " byte" : " bytes") + " after the last stored line";
      marker(show.text, walk.reader.offset, what.c_str());
    }
    note(walk.reader.offset, TAIL_PROBLEM);
  }
  shown.lines = walk.judgement.lines;
  return shown;
}
