// What korvid-cat --pack --from reads: the records that --format writes of
// the lines of a database file (the columns file, line, key, location,
// date, time and text, and in JSON constants), from CSV or JSON Lines read
// a record at a time, each field with where it stands in the input, so
// that a refusal names the line and column of the very character.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "cat_records.h"
#include "console.h"

struct cat_output;

// Packs the records (CSV or JSON Lines, as --format writes them of a
// printed file, or a spreadsheet's CSV with the columns key, location,
// date and time) of the file at path, or standard input for "-", into the
// claimed output: each record a line, an entry's with the spaces korvid
// writes after it. A record whose line would not read back as the same
// entry or constants line is refused with the line and column of the input
// where the fault stands and why, on err, and nothing is written.
int cat_import(const char *path, record_format format, cat_output *out, FILE *err);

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

// Why a column's or member's name is no name of a record, what being
// "column" or "name": "unknown column 'NAME'; the columns are KNOWN", or
// for one that holds a NUL, which no name does, "a NUL in the column
// 'NAME'; ...". The name is shown whole and none of its bytes raw.
std::string unknown_name_reason(const char *what, const std::string &name, const char *known);

// A name quoted as a refusal shows it ('NAME'): whole, none of its bytes raw.
std::string quoted_name(const std::string &name);

// A refusal of the input, at byte offset at of it.
struct import_problem {
  std::string reason;
  size_t at;
};

// The input, read a record at a time into a buffer that holds the record
// being read whole: offsets are into the buffer, and hold until the next
// record is read.
struct import_input {
  FILE *stream;
  bool standard;  // standard input, not closed here
  bool ended;     // the stream has given its last byte
  std::vector<char> buffer;
  const char *bytes;  // the buffer's bytes
  size_t size;        // held in it
  size_t offset;      // of the next byte to read
  size_t line;        // the line that offset stands on, 1-based
  int read_error;     // errno of a read that failed
  // CSV: the field each column of the header row gives, or -1 for none
  // (a column of a record beyond the header's).
  std::vector<int> columns;
};

// The longest record read: far beyond any line a database can hold, and
// still a bound, so that input without line ends is refused as soon as it
// is seen.
constexpr size_t IMPORT_RECORD_MAX = size_t{64} * 1024;

enum import_read : int {
  IMPORT_RECORD,   // *record holds the next record
  IMPORT_END,      // no record is left
  IMPORT_REFUSED,  // this record is refused (*problem); the next one can be read
  IMPORT_STOPPED,  // the input is no CSV or JSON Lines from here (*problem): not read on
};

// Opens the file at path, or standard input for "-" (in binary mode), for
// reading. false, with errno, when it cannot be opened.
bool open_import_input(const char *path, import_input *in);
void close_import_input(import_input *in);

// Reads the first bytes of a freshly opened input and passes a UTF-8 byte
// order mark at its start over, in CSV and JSON Lines alike; tells what the
// mark says (STREAM_PLAIN also for none). UTF-16 text is read no further.
stream_text take_byte_order_mark(import_input *in, record_format format);

// Reads on until the bytes from in->offset on hold a whole record (CSV: up
// to a line end outside quotes) or all that is left of the input; the
// bytes before in->offset may be dropped, and in->offset move, to make
// room. IMPORT_STOPPED (*problem) for a read error or a record longer than
// IMPORT_RECORD_MAX.
import_read fill_record(import_input *in, record_format format, import_problem *problem);

// CSV: the header row, whose names must be columns of print records: key,
// or location, date and time, or text, or all of them; file and line are
// taken and passed over.
import_read read_csv_header(import_input *in, import_problem *problem);
import_read read_csv_record(import_input *in, import_record *record, import_problem *problem);
// The offset in the input of character index of a CSV field.
size_t csv_source_of(const import_field &field, size_t index);

// JSON Lines: one object a line; blank lines are passed over.
import_read read_json_record(import_input *in, import_record *record, import_problem *problem);
size_t json_source_of(const import_input &in, const import_field &field, size_t index);
