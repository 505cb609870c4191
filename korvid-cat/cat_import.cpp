// korvid-cat --pack --from csv|jsonl: records made into a database file,
// each a line as --pack takes it, refusing any that would not read back as
// the same entry or constants line, with the line and column of the input
// where the fault is.
//
// An entry's line is written as korvid writes an entry it has read: with
// the spaces that decoding appends up to its group boundary, which the
// records leave out. A file korvid wrote so comes back byte for byte, and
// any other reads back as the same entries. A constants line, which korvid
// writes either way, is written as it is given.
#include "cat_import.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cat_files.h"
#include "cat_pack.h"
#include "cat_show.h"
#include "cmn_standard_streams.h"
#include "db_check.h"
#include "db_format.h"
#include "line_codec.h"

namespace {

// A part of the line made of a record, and the field it came from.
struct line_piece {
  size_t at;
  size_t length;
  const import_field *field;
  const char *name;
};

struct made_line {
  std::string text;
  std::vector<line_piece> pieces;
  bool constants;  // its key is the constants keyword
};

struct import_run {
  const char *source;  // the input, as messages name it
  record_format format;
  import_input input;
  import_record record;
  made_line line;
  size_t records;  // records read
  size_t refused;
  size_t said;  // problems met, listed or not (cat_show.h)
  cmn_bytes content;
  cmn_bytes stored;
  std::vector<size_t> starts;  // where each record's stored line begins in content
  std::vector<size_t> lines;   // the input line each record begins on
  FILE *err;
};

// Where byte at of the input stands: its line and column, counted from a
// place known to begin line number line.
struct input_place {
  size_t line;
  size_t column;
};

input_place place_of(const import_input &input, size_t from, size_t line, size_t at) {
  size_t line_start = from;
  for (size_t i = from; i < at && i < input.size; ++i) {
    if (input.bytes[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return {line, at - line_start + 1};
}

void say(import_run &run, size_t at, const char *field, const std::string &reason) {
  if (!problem_is_listed(&run.said)) return;
  const input_place place = place_of(run.input, run.record.start, run.record.line, at);
  cmn_print(run.err, "korvid-cat: %s:%zu:%zu: %s%s%s\n", run.source, place.line, place.column,
            field == nullptr ? "" : field, field == nullptr ? "" : ": ", reason.c_str());
}

bool refuse(import_run &run, size_t at, const char *field, const std::string &reason) {
  say(run, at, field, reason);
  ++run.refused;
  return false;
}

size_t source_of(const import_run &run, const import_field &field, size_t index) {
  return run.format == RECORDS_CSV ? csv_source_of(field, index)
                                   : json_source_of(run.input, field, index);
}

const import_field *given(const import_record &record, int name) {
  const import_field &field = record.fields[name];
  return field.present && !field.text.empty() ? &field : nullptr;
}

void add_piece(made_line &line, const import_field &field, const char *name) {
  line.pieces.push_back({line.text.size(), field.text.size(), &field, name});
  line.text += field.text;
}

// A field of a line made of fields holds no comma: it would end the field.
// true when it holds one (refused, said).
bool refused_comma(import_run &run, const import_field &field, const char *name) {
  const size_t comma = field.text.find(',');
  if (comma == std::string::npos) return false;
  const std::string reason = std::string("a comma in ") + name +
                             (std::strcmp(name, "key") == 0 ? " would end the key there"
                                                            : " would move the fields after it");
  refuse(run, source_of(run, field, comma), name, reason);
  return true;
}

bool make_constants_line(import_run &run) {
  const import_record &record = run.record;
  for (int name = FIELD_KEY; name < IMPORT_FIELDS; ++name) {
    if (const import_field *field = given(record, name)) {
      return refuse(run, field->source, IMPORT_FIELD_NAMES[name],
                    "constants stand alone: no key, location, date, time or text beside them");
    }
  }
  made_line &line = run.line;
  line.text = CONST_PREFIX;
  line.constants = true;
  for (size_t i = 0; i < record.constants.size(); ++i) {
    const import_field &constant = record.constants[i];
    if (refused_comma(run, constant, "constants")) return false;
    if (i > 0) line.text += ',';
    add_piece(line, constant, "constants");
  }
  return true;
}

bool make_text_line(import_run &run, const import_field &text) {
  const import_record &record = run.record;
  for (int name : {FIELD_LOCATION, FIELD_DATE, FIELD_TIME}) {
    if (const import_field *field = given(record, name)) {
      return refuse(run, field->source, IMPORT_FIELD_NAMES[name],
                    "location, date and time stay empty beside a text");
    }
  }
  const std::string key = text.text.substr(0, text.text.find(','));
  if (const import_field *field = given(record, FIELD_KEY);
      field != nullptr && field->text != key) {
    return refuse(run, field->source, "key", "the key is not the text up to its first comma");
  }
  add_piece(run.line, text, "text");
  run.line.constants = key == CONST_KEYWORD;
  return true;
}

bool make_entry_line(import_run &run) {
  const import_record &record = run.record;
  const import_field *key = given(record, FIELD_KEY);
  if (key == nullptr) {
    return refuse(run, record.start, nullptr, "a record with neither a key nor a text");
  }
  made_line &line = run.line;
  for (int name = FIELD_KEY; name <= FIELD_TIME; ++name) {
    const import_field &field = record.fields[name];
    if (!field.present) {
      line.text += name == FIELD_KEY ? "" : ",";
      continue;
    }
    if (refused_comma(run, field, IMPORT_FIELD_NAMES[name])) return false;
    if (name != FIELD_KEY) line.text += ',';
    add_piece(line, field, IMPORT_FIELD_NAMES[name]);
  }
  line.constants = key->text == CONST_KEYWORD;
  return true;
}

// The line of the record read, in run.line; false when it is refused (said).
bool make_line(import_run &run) {
  made_line &line = run.line;
  line.text.clear();
  line.pieces.clear();
  line.constants = false;
  if (run.record.has_constants) return make_constants_line(run);
  if (const import_field *text = given(run.record, FIELD_TEXT)) return make_text_line(run, *text);
  return make_entry_line(run);
}

// Where character index of the made line came from in the input.
size_t source_of_column(const import_run &run, size_t index, const char **name) {
  for (const line_piece &piece : run.line.pieces) {
    if (index >= piece.at && index < piece.at + piece.length) {
      *name = piece.name;
      return source_of(run, *piece.field, index - piece.at);
    }
  }
  *name = nullptr;
  return run.record.start;
}

bool refuse_line(import_run &run, const line_problem &problem) {
  if (problem.column == 0) return refuse(run, run.record.start, nullptr, problem.reason);
  const char *name = nullptr;
  const size_t at = source_of_column(run, problem.column - 1, &name);
  return refuse(run, at, name, problem.reason);
}

// An entry's line as korvid holds and writes it once it has read it: with
// the spaces that decoding appends up to the group boundary, but for those
// that would take the value past TEXT_MAX, which a reader drops. A line that
// is no entry, or too long for one, stays as it is, to be refused.
void pad_as_read(std::string &text) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos || comma == 0 || text.size() - comma - 1 > TEXT_MAX) return;
  text.resize(encoded_text_size(text.size()), ' ');
  if (text.size() - comma - 1 > TEXT_MAX) text.resize(comma + 1 + TEXT_MAX);
}

// Checks the line made of the record as --pack checks a text line, and
// stores it while nothing has been refused.
void take_line(import_run &run) {
  std::string &text = run.line.text;
  if (const line_problem problem = packed_text_problem(text); problem.reason != nullptr) {
    refuse_line(run, problem);
    return;
  }
  if (!run.line.constants) pad_as_read(text);
  run.stored.clear();
  if (!store_text_line(text, run.stored)) {
    refuse(run, run.record.start, nullptr, "cannot encode the line");
    return;
  }
  const line_problem problem = packed_entry_problem(text, run.stored, run.records == 1);
  if (problem.reason != nullptr) {
    refuse_line(run, problem);
    return;
  }
  if (run.refused > 0) return;  // nothing will be written: only the problems matter now
  run.starts.push_back(run.content.size());
  run.lines.push_back(run.record.line);
  run.content.insert(run.content.end(), run.stored.begin(), run.stored.end());
}

import_read next_record(import_run &run, import_problem *problem) {
  return run.format == RECORDS_CSV ? read_csv_record(&run.input, &run.record, problem)
                                   : read_json_record(&run.input, &run.record, problem);
}

void take_records(import_run &run) {
  import_problem problem;
  if (run.format == RECORDS_CSV && read_csv_header(&run.input, &problem) != IMPORT_RECORD) {
    run.record.start = 0;
    run.record.line = 1;
    refuse(run, problem.at, nullptr, problem.reason);
    return;
  }
  for (;;) {
    const import_read read = next_record(run, &problem);
    if (read == IMPORT_END) return;
    ++run.records;
    if (read != IMPORT_RECORD) {
      refuse(run, problem.at, nullptr, problem.reason);
      if (read == IMPORT_STOPPED) return;
      continue;
    }
    if (make_line(run)) take_line(run);
  }
}

// What is left for the whole file to decide: the first line's constants.
bool judged_sound(import_run &run) {
  const database_verdict verdict = judge_database(run.content.data(), run.content.size());
  if (verdict.status == DATABASE_SOUND) return true;
  const size_t record = static_cast<size_t>(
      std::upper_bound(run.starts.begin(), run.starts.end(), verdict.offset) - run.starts.begin());
  const size_t line = run.lines.empty() ? 1 : run.lines[record == 0 ? 0 : record - 1];
  cmn_print(run.err, "korvid-cat: %s:%zu: %s\n", run.source, line, verdict.reason);
  ++run.refused;
  return false;
}

}  // namespace

std::string quoted_name(const std::string &name) {
  return std::string("'") + shown_inside(name.data(), name.size()).text + "'";
}

std::string unknown_name_reason(const char *what, const std::string &name, const char *known) {
  const bool holds_nul = name.find('\0') != std::string::npos;
  return std::string(holds_nul ? "a NUL in the " : "unknown ") + what + " " + quoted_name(name) +
         "; the " + what + "s are " + known;
}

int cat_import(const char *path, record_format format, cat_output *out, FILE *err) {
  const shown_text source = cat_name(path);
  const cmn_unique<import_run> run = cmn_make_unique<import_run>();
  if (run == nullptr || !open_import_input(path, &run->input)) {
    cmn_print(err, "korvid-cat: %s: cannot open: %s\n", source.text,
              std::strerror(run == nullptr ? ENOMEM : errno));
    return CAT_FILE_FAILED;
  }
  run->source = source.text;
  run->format = format;
  run->err = err;
  int status = CAT_FILE_FAILED;
  try {
    if (const stream_text text = take_byte_order_mark(&run->input, format); text != STREAM_PLAIN) {
      report_utf16_text(err, source.text, text, out->path);
      close_import_input(&run->input);
      return CAT_FILE_FAILED;
    }
    take_records(*run);
    if (run->refused == 0 && judged_sound(*run)) {
      status = cat_save(out, run->content, err);
    } else {
      say_problems_not_listed(err, "korvid-cat: ", source.text, run->said);
      cmn_print(err, "korvid-cat: %zu %s refused; %s not written\n", run->refused,
                run->refused == 1 ? "record" : "records", cat_name_out(out->path).text);
    }
  } catch (const std::bad_alloc &) {
    cmn_print(err, "korvid-cat: %s: out of memory; %s not written\n", source.text,
              cat_name_out(out->path).text);
  }
  close_import_input(&run->input);
  return status;
}
