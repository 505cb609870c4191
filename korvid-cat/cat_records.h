// Records for other tools: what korvid-cat prints, compares, plans and
// checks, written as CSV or as JSON Lines to standard output.
//
// CSV is RFC 4180's: a header row, then one row a record, every row ended by
// CR LF; a field that holds a comma or a double quote is quoted, its quotes
// doubled. JSON Lines: one object a line, ended by LF, its names in the order
// of the CSV columns, a field that a record does not have left out. Both are
// UTF-8 and the same bytes in every build. Decoded text is space to z; only
// a file's name can hold more: in JSON each control character is escaped
// (U+0080 to U+009F and DEL too), in CSV it shows as the console shows it
// (^X, M-^X), and in both a byte that is not part of valid UTF-8 becomes
// U+FFFD, so that any reader of UTF-8 takes every record.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

enum record_format : int { RECORDS_CSV, RECORDS_JSONL };

// The format --format and --from name ("csv", "jsonl"); false for another.
bool record_format_named(const char *name, record_format *format);

// The kinds of record, each with its columns in order.
enum record_kind : int { PRINT_RECORDS, CHECK_RECORDS, DIFF_RECORDS, PLAN_RECORDS };

enum print_column : int {
  PRINT_FILE,
  PRINT_LINE,
  PRINT_KEY,
  PRINT_LOCATION,
  PRINT_DATE,
  PRINT_TIME,
  PRINT_TEXT,
};
enum check_column : int { CHECK_FILE, CHECK_OFFSET, CHECK_REASON };
enum diff_column : int { DIFF_KEY, DIFF_CHANGE, DIFF_OLD, DIFF_NEW };
enum plan_column : int {
  PLAN_SIDE,
  PLAN_FILE,
  PLAN_LINE,
  PLAN_KEY,
  PLAN_ACTION,
  PLAN_VALUE,
  PLAN_HELD,
  PLAN_HELD_FILE,
  PLAN_LATEST,
  PLAN_EARLIEST,
};

// The JSON name of the constants of a printed constants line: an array of
// texts, in place of the columns from PRINT_KEY on.
constexpr char CONSTANTS_FIELD[] = "constants";

// Records gathered and written to standard output in large pieces, in
// binary mode, so that both builds write the same bytes. Fields of a record
// are given in the order of their columns; a column not given is empty (CSV)
// or left out (JSON).
struct record_writer {
  record_format format;
  record_kind kind;
  int next_column;  // of the record being written
  bool failed;      // standard output refused a write: nothing more is written
  std::string pending;
  std::string scratch;
  char error[256];
};

// Begins the records of kind: the CSV header row.
void begin_records(record_writer *records, record_format format, record_kind kind);

void begin_record(record_writer *records);
// A text field (any bytes; decoded text passes unchanged).
void record_text(record_writer *records, int column, const char *text, size_t length);
void record_text(record_writer *records, int column, const char *text);
void record_number(record_writer *records, int column, size_t number);
// JSON only: the constants, the length characters at text split at every comma.
void record_constants(record_writer *records, const char *text, size_t length);
void end_record(record_writer *records);

// Writes what is pending. status, or CAT_OUTPUT_FAILED (said on err) when
// standard output did not take every record.
int finish_records(record_writer *records, int status, FILE *err);
