// What korvid-cat --pack --from reads: the records that --format writes of
// the lines of a database file (the columns file, line, key, location,
// date, time and text, and in JSON constants), from CSV or JSON Lines held
// whole in memory, each field with where it stands in the input, so that a
// refusal names the line and column of the very character.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cat_records.h"

enum import_field_name : int {
  FIELD_FILE,
  FIELD_LINE,
  FIELD_KEY,
  FIELD_LOCATION,
  FIELD_DATE,
  FIELD_TIME,
  FIELD_TEXT,
  IMPORT_FIELDS,
};

// The names of the fields, by import_field_name.
extern const char *const IMPORT_FIELD_NAMES[IMPORT_FIELDS];

struct import_field {
  bool present;
  std::string text;  // as decoded: quotes undoubled, escapes taken out
  size_t source;     // where its characters begin in the input
};

struct import_record {
  size_t start;  // where the record begins in the input
  size_t line;   // the input line it begins on, 1-based
  import_field fields[IMPORT_FIELDS];
  bool has_constants;
  std::vector<import_field> constants;  // JSON: the constants, one a field
  size_t constants_source;              // where the array begins
};

// A refusal of the input, at byte offset at of it.
struct import_problem {
  std::string reason;
  size_t at;
};

struct import_input {
  const char *bytes;
  size_t size;
  size_t offset;  // of the next byte to read
  size_t line;    // the line that offset stands on, 1-based
  // CSV: the field each column of the header row gives, or -1 for none
  // (a column of a record beyond the header's).
  std::vector<int> columns;
};

enum import_read : int {
  IMPORT_RECORD,   // *record holds the next record
  IMPORT_END,      // no record is left
  IMPORT_REFUSED,  // this record is refused (*problem); the next one can be read
  IMPORT_STOPPED,  // the input is no CSV or JSON Lines from here (*problem): not read on
};

import_input make_import_input(const char *bytes, size_t size);

// CSV: the header row, whose names must be columns of print records: key,
// or location, date and time, or text, or all of them; file and line are
// taken and passed over. A byte order mark before it is passed over.
import_read read_csv_header(import_input *in, import_problem *problem);
import_read read_csv_record(import_input *in, import_record *record, import_problem *problem);
// The offset in the input of character index of a CSV field.
size_t csv_source_of(const import_field &field, size_t index);

// JSON Lines: one object a line; blank lines are passed over.
import_read read_json_record(import_input *in, import_record *record, import_problem *problem);
size_t json_source_of(const import_input &in, const import_field &field, size_t index);
