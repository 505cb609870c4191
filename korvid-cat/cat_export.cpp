// korvid-cat --format: database files, and what --check, --diff and --plan
// say of them, as records for other tools.
#include "cat_export.h"

#include <algorithm>
#include <cstring>

#include "cat_diff.h"
#include "cat_files.h"
#include "cat_plan.h"
#include "cat_records.h"
#include "cat_show.h"
#include "cmn_standard_streams.h"
#include "db_check.h"
#include "db_format.h"
#include "line_codec.h"
#include "merge_rules.h"

namespace {

constexpr int VALUE_FIELDS = 3;  // location, date, time

// The length of text without the spaces at its end: those decoding
// appends, and the text's own, which a stored line cannot tell from them.
size_t without_padding(const char *text, size_t length) {
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

void record_entry(record_writer *records, const char *text, size_t length, size_t key_length) {
  record_text(records, PRINT_KEY, text, key_length);
  const char *value = text + key_length + 1;
  const char *end = text + length;
  if (std::count(value, end, ',') != VALUE_FIELDS - 1) {
    record_text(records, PRINT_TEXT, text, length);
    return;
  }
  const char *date = static_cast<const char *>(std::memchr(value, ',', end - value)) + 1;
  const char *time = static_cast<const char *>(std::memchr(date, ',', end - date)) + 1;
  record_text(records, PRINT_LOCATION, value, date - 1 - value);
  record_text(records, PRINT_DATE, date, time - 1 - date);
  record_text(records, PRINT_TIME, time, end - time);
}

// A constants line as it is stored: a line korvid has read and written
// again fills its last group, one it made anew may not, and both decode
// alike but for that.
void record_constants_line(record_writer *records, const char *text, size_t length, size_t unpadded,
                           bool filled) {
  const size_t stored = filled ? length : unpadded;
  if (records->format == RECORDS_JSONL) {
    record_constants(records, text + CONST_PREFIX_LENGTH, stored - CONST_PREFIX_LENGTH);
  } else {
    record_text(records, PRINT_KEY, CONST_KEYWORD);
    record_text(records, PRINT_TEXT, text, stored);
  }
}

}  // namespace

void record_stored_line(record_writer *records, const char *path, size_t number, const char *text,
                        size_t length, bool sound, bool filled) {
  begin_record(records);
  record_text(records, PRINT_FILE, path);
  record_number(records, PRINT_LINE, number);
  const size_t unpadded = without_padding(text, length);
  const char *comma = static_cast<const char *>(std::memchr(text, ',', unpadded));
  if (!sound || comma == nullptr) {
    // No entry, as korvid reads it: no key of it is given.
    record_text(records, PRINT_TEXT, text, unpadded);
  } else if (const size_t key_length = comma - text; is_constants_key(text, key_length)) {
    record_constants_line(records, text, length, unpadded, filled);
  } else {
    record_entry(records, text, unpadded, key_length);
  }
  end_record(records);
}

int cat_export_file(const char *path, record_writer *records, FILE *err) {
  file_bytes bytes;
  if (!cat_load(path, bytes, err)) return CAT_FILE_FAILED;
  const shown_text name = cat_name(path);
  if (!is_database_start(bytes.data(), bytes.size())) {
    cmn_print(err, "korvid-cat: %s %s\n", name.text, NOT_DATABASE_PASSED_OVER);
    return CAT_FILE_FAILED;
  }
  problem_list problems{err, "korvid-cat: ", name.text, 0};
  show_database(bytes.data(), bytes.size(),
                database_show{nullptr, false, &problems, records, path});
  end_problem_list(problems);
  return problems.count == 0 ? CAT_DONE : CAT_FILE_FAILED;
}

int cat_export_check(const char *path, record_writer *records, FILE *err) {
  file_bytes bytes;
  if (!cat_load(path, bytes, err)) return CAT_FILE_FAILED;
  const shown_text name = cat_name(path);
  problem_list problems{err, "", name.text, 0, records, path};
  if (!is_database_start(bytes.data(), bytes.size())) {
    list_problem(&problems, 0, "not a database file");
  } else {
    show_database(bytes.data(), bytes.size(), database_show{nullptr, false, &problems});
  }
  return problems.count == 0 ? CAT_DONE : CAT_FILE_FAILED;
}

int cat_records(record_kind kind, record_format format, const std::vector<const char *> &files,
                bool all) {
  record_writer records;
  begin_records(&records, format, kind);
  int status = CAT_DONE;
  if (kind == DIFF_RECORDS) {
    status = cat_diff_files(files[0], files[1], DIFF_AS_RECORDS, stdout, stderr, &records, all);
  } else {
    for (const char *path : files) {
      const int done = kind == CHECK_RECORDS ? cat_export_check(path, &records, stderr)
                                             : cat_export_file(path, &records, stderr);
      if (done != CAT_DONE) status = CAT_FILE_FAILED;
    }
  }
  return finish_records(&records, status, stderr);
}

int cat_plan_records(int argc, char **argv, record_format format) {
  record_writer records;
  begin_records(&records, format, PLAN_RECORDS);
  return finish_records(&records, cat_plan(argc, argv, PLAN_AS_RECORDS, stdout, &records), stderr);
}
