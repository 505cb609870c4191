// CSV as RFC 4180 has it, for korvid-cat --pack --from csv: records ended
// by CR LF or LF (a spreadsheet's or a program's), fields quoted or not,
// quotes doubled inside quoted ones, which may hold line ends too.
#include <cstring>

#include "cat_import.h"
#include "console.h"

const char *const IMPORT_FIELD_NAMES[IMPORT_FIELDS] = {"file", "line", "key", "location",
                                                       "date", "time", "text"};

namespace {

enum field_end : int { ENDS_AT_COMMA, ENDS_AT_LINE_END, ENDS_AT_INPUT_END };

import_read refuse(import_problem *problem, import_read how, const std::string &reason, size_t at) {
  problem->reason = reason;
  problem->at = at;
  return how;
}

// The line end at offset, if one stands there: its size (LF or CR LF), else 0.
size_t line_end_at(const import_input &in, size_t offset) {
  if (offset < in.size && in.bytes[offset] == '\n') return 1;
  if (offset + 1 < in.size && in.bytes[offset] == '\r' && in.bytes[offset + 1] == '\n') return 2;
  return 0;
}

// What follows a field: a comma, a line end or the end of the input, taken.
// false when something else follows it.
bool take_field_end(import_input *in, field_end *end) {
  if (in->offset == in->size) {
    *end = ENDS_AT_INPUT_END;
  } else if (in->bytes[in->offset] == ',') {
    ++in->offset;
    *end = ENDS_AT_COMMA;
  } else if (const size_t size = line_end_at(*in, in->offset); size > 0) {
    in->offset += size;
    ++in->line;
    *end = ENDS_AT_LINE_END;
  } else {
    return false;
  }
  return true;
}

import_read read_quoted(import_input *in, import_field *field, field_end *end,
                        import_problem *problem) {
  const size_t opening = in->offset++;
  field->source = in->offset;
  for (;;) {
    const char *from = in->bytes + in->offset;
    const char *quote = static_cast<const char *>(std::memchr(from, '"', in->size - in->offset));
    if (quote == nullptr) {
      return refuse(problem, IMPORT_STOPPED, "a quoted field that does not end", opening);
    }
    for (const char *c = from; c < quote; ++c) in->line += *c == '\n' ? 1 : 0;
    field->text.append(from, quote);
    in->offset = static_cast<size_t>(quote - in->bytes) + 1;
    if (in->offset < in->size && in->bytes[in->offset] == '"') {
      field->text += '"';
      ++in->offset;
      continue;
    }
    if (take_field_end(in, end)) return IMPORT_RECORD;
    return refuse(problem, IMPORT_STOPPED,
                  "a quote that ends a field must stand before a comma or the line's end",
                  in->offset);
  }
}

import_read read_unquoted(import_input *in, import_field *field, field_end *end,
                          import_problem *problem) {
  field->source = in->offset;
  size_t at = in->offset;
  for (; at < in->size; ++at) {
    const char c = in->bytes[at];
    if (c == ',' || c == '\n' || (c == '\r' && line_end_at(*in, at) > 0)) break;
    if (c == '"') {
      return refuse(problem, IMPORT_STOPPED, "a quote inside a field that does not begin with one",
                    at);
    }
  }
  field->text.assign(in->bytes + in->offset, at - in->offset);
  in->offset = at;
  take_field_end(in, end);
  return IMPORT_RECORD;
}

// Reads one field into *field (present).
import_read read_field(import_input *in, import_field *field, field_end *end,
                       import_problem *problem) {
  field->present = true;
  field->text.clear();
  if (in->offset < in->size && in->bytes[in->offset] == '"') {
    return read_quoted(in, field, end, problem);
  }
  return read_unquoted(in, field, end, problem);
}

int field_named(const std::string &name) {
  for (int i = 0; i < IMPORT_FIELDS; ++i) {
    if (name == IMPORT_FIELD_NAMES[i]) return i;
  }
  return -1;
}

// Whether the header's columns give every record a line: a key with its
// location, date and time, or a text, or both.
const char *columns_problem(const bool given[IMPORT_FIELDS]) {
  const int fields =
      (given[FIELD_LOCATION] ? 1 : 0) + (given[FIELD_DATE] ? 1 : 0) + (given[FIELD_TIME] ? 1 : 0);
  if (fields != 0 && fields != 3) return "the columns location, date and time go together";
  if (given[FIELD_TEXT]) return nullptr;
  if (!given[FIELD_KEY] || fields == 0) {
    return "the header names no key, location, date and time, and no text";
  }
  return nullptr;
}

}  // namespace

import_read read_csv_header(import_input *in, import_problem *problem) {
  if (const import_read read = fill_record(in, RECORDS_CSV, problem); read != IMPORT_RECORD) {
    return read;
  }
  if (in->offset == in->size) return refuse(problem, IMPORT_STOPPED, "no header row", 0);
  bool given[IMPORT_FIELDS] = {};
  import_field name{false, {}, 0};
  field_end end = ENDS_AT_COMMA;
  while (end == ENDS_AT_COMMA) {
    if (const import_read read = read_field(in, &name, &end, problem); read != IMPORT_RECORD) {
      return read;
    }
    const int field = field_named(name.text);
    if (field < 0) {
      return refuse(problem, IMPORT_STOPPED,
                    unknown_name_reason("column", name.text,
                                        "file, line, key, location, date, time and text"),
                    name.source);
    }
    if (given[field]) {
      return refuse(problem, IMPORT_STOPPED, "the column " + quoted_name(name.text) + " twice",
                    name.source);
    }
    given[field] = true;
    in->columns.push_back(field);
  }
  if (const char *why = columns_problem(given)) return refuse(problem, IMPORT_STOPPED, why, 0);
  return IMPORT_RECORD;
}

import_read read_csv_record(import_input *in, import_record *record, import_problem *problem) {
  for (;;) {
    const import_read read = fill_record(in, RECORDS_CSV, problem);
    record->start = in->offset;
    record->line = in->line;
    if (read != IMPORT_RECORD) return read;
    // A line with nothing on it is no record (a spreadsheet may end with one).
    const size_t size = line_end_at(*in, in->offset);
    if (size == 0) break;
    in->offset += size;
    ++in->line;
  }
  if (in->offset == in->size) return IMPORT_END;
  record->has_constants = false;
  for (import_field &field : record->fields) field.present = false;
  import_field extra{false, {}, 0};
  size_t count = 0;
  field_end end = ENDS_AT_COMMA;
  while (end == ENDS_AT_COMMA) {
    const int field = count < in->columns.size() ? in->columns[count] : -1;
    ++count;
    const import_read read =
        read_field(in, field < 0 ? &extra : &record->fields[field], &end, problem);
    if (read != IMPORT_RECORD) return read;
  }
  if (count != in->columns.size()) {
    return refuse(problem, IMPORT_REFUSED,
                  std::to_string(count) + (count == 1 ? " field" : " fields") +
                      " where the header has " + std::to_string(in->columns.size()),
                  record->start);
  }
  return IMPORT_RECORD;
}

size_t csv_source_of(const import_field &field, size_t index) {
  // A quote of the text stands doubled in the input; nothing else changed.
  size_t at = field.source;
  for (size_t i = 0; i < index && i < field.text.size(); ++i) {
    at += field.text[i] == '"' ? 2 : 1;
  }
  return at;
}
