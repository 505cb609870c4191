// JSON Lines for korvid-cat --pack --from jsonl: one JSON object a line
// (RFC 8259), whose names are the columns of print records or constants.
#include <cstring>
#include <string_view>

#include "cat_import.h"
#include "console.h"

namespace {

// The member that holds the constants array rather than a field; take_member checks for it before
// the field names.
constexpr std::string_view CONSTANTS_NAME = "constants";
// IMPORT_FIELD_NAMES measured once: a name is looked up for every member.
constexpr std::string_view FIELD_NAMES[IMPORT_FIELDS] = {"file", "line", "key", "location",
                                                         "date", "time", "text"};
// UTF-16 surrogates: 0xD800 to 0xDBFF open a pair and 0xDC00 to 0xDFFF close one, and together
// they stand for one code point above 0xFFFF.
constexpr unsigned SURROGATE_FIRST = 0xD800;
constexpr unsigned LOW_SURROGATE_FIRST = 0xDC00;
constexpr unsigned SURROGATE_LAST = 0xDFFF;
constexpr int HEX_DIGITS = 4;
constexpr size_t UNICODE_ESCAPE_SIZE = 2 + HEX_DIGITS;  // \uXXXX

// One line of the input, and where the parse stands in it.
struct json_line {
  // The whole input rather than just the line, so at and end are offsets into the same buffer as
  // import_input's, and a refusal's offset can go into problem->at as it stands.
  const char *bytes;  // the whole input
  size_t at;
  size_t end;  // of the line, its line end excluded
};

// Always IMPORT_REFUSED: read_json_record has already moved the input past this line before
// parsing it, so one bad line does not stop the records after it.
import_read refuse(import_problem *problem, const std::string &reason, size_t at) {
  problem->reason = reason;
  problem->at = at;
  return IMPORT_REFUSED;
}

// JSON's four whitespace characters; '\n' never falls before end, but the '\r' of a CR LF line end
// does, and is passed over as a trailing blank.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void skip_blanks(json_line *line) {
  while (line->at < line->end && is_blank(line->bytes[line->at])) ++line->at;
}

// Blanks are skipped even when c does not follow, so on false line->at stands at the unexpected
// character, which is where the callers' refusals point.
bool take(json_line *line, char c) {
  skip_blanks(line);
  if (line->at == line->end || line->bytes[line->at] != c) return false;
  ++line->at;
  return true;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hex digits of a \u escape at at, or -1.
long unicode_escape(const json_line &line, size_t at) {
  // The length check comes first, so that no byte past the line's end is read.
  if (line.end - at < UNICODE_ESCAPE_SIZE || line.bytes[at] != '\\' || line.bytes[at + 1] != 'u') {
    return -1;
  }
  long value = 0;
  for (int k = 0; k < HEX_DIGITS; ++k) {
    const int digit = hex_value(line.bytes[at + 2 + k]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// Encodes a code point as UTF-8 in one to four bytes; e.g. 233 is below 0x800 and becomes 0xC0|3,
// 0x80|0x29, that is C3 A9.
void append_utf8(std::string &text, unsigned long code) {
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    text += static_cast<char>(0xC0 | (code >> 6));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    text += static_cast<char>(0xE0 | (code >> 12));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (code >> 18));
    text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A \u escape at line->at, a surrogate pair taken whole, appended to text.
import_read take_unicode_escape(json_line *line, std::string &text, import_problem *problem) {
  // Kept so that either refusal points at the backslash of the first escape.
  const size_t at = line->at;
  long code = unicode_escape(*line, at);
  if (code < 0) return refuse(problem, "\\u takes four hex digits", at);
  line->at += UNICODE_ESCAPE_SIZE;
  if (code >= static_cast<long>(SURROGATE_FIRST) && code <= static_cast<long>(SURROGATE_LAST)) {
    const long low = unicode_escape(*line, line->at);
    if (code >= static_cast<long>(LOW_SURROGATE_FIRST) ||
        low < static_cast<long>(LOW_SURROGATE_FIRST) || low > static_cast<long>(SURROGATE_LAST)) {
      return refuse(problem, "a surrogate escape that is not one of a pair", at);
    }
    line->at += UNICODE_ESCAPE_SIZE;
    code = 0x10000 + ((code - static_cast<long>(SURROGATE_FIRST)) << 10) +
           (low - static_cast<long>(LOW_SURROGATE_FIRST));
  }
  append_utf8(text, static_cast<unsigned long>(code));
  return IMPORT_RECORD;
}

import_read take_escape(json_line *line, std::string &text, import_problem *problem) {
  const size_t at = line->at;
  // A backslash as the line's last byte leaves nothing to escape, so the string never ends.
  if (at + 1 == line->end) return refuse(problem, "a string that does not end", at);
  const char kind = line->bytes[at + 1];
  // Parallel tables: the index of kind in escapes picks its decoded byte in meanings.
  const char *escapes = "\"\\/bfnrt";
  const char *meanings = "\"\\/\b\f\n\r\t";
  if (kind == 'u') return take_unicode_escape(line, text, problem);
  const char *found = std::strchr(escapes, kind);
  // strchr would find the terminating NUL of escapes for a '\0' kind, so a NUL after the backslash
  // is ruled out separately.
  if (found == nullptr || kind == '\0') return refuse(problem, "an unknown escape", at);
  text += meanings[found - escapes];
  line->at += 2;
  return IMPORT_RECORD;
}

// A string at line->at (its opening quote) into *field.
import_read take_string(json_line *line, import_field *field, import_problem *problem) {
  skip_blanks(line);
  if (line->at == line->end || line->bytes[line->at] != '"') {
    return refuse(problem, "a string was expected", line->at);
  }
  const size_t opening = line->at++;
  field->present = true;
  // The byte after the opening quote, where json_source_of starts its walk.
  field->source = line->at;
  field->text.clear();
  while (line->at < line->end) {
    const auto c = static_cast<unsigned char>(line->bytes[line->at]);
    if (c == '"') {
      ++line->at;
      return IMPORT_RECORD;
    }
    // JSON allows no raw byte below 0x20 in a string; bytes from 0x80 up are taken as they stand,
    // undecoded.
    if (c < ' ') return refuse(problem, "a control character in a string is not escaped", line->at);
    if (c == '\\') {
      if (const import_read read = take_escape(line, field->text, problem); read != IMPORT_RECORD) {
        return read;
      }
      continue;
    }
    // Plain characters a run at a time.
    size_t run = line->at + 1;
    while (run < line->end && line->bytes[run] != '"' && line->bytes[run] != '\\' &&
           static_cast<unsigned char>(line->bytes[run]) >= ' ') {
      ++run;
    }
    field->text.append(line->bytes + line->at, run - line->at);
    line->at = run;
  }
  // The line ended inside the string; the refusal points at its opening quote.
  return refuse(problem, "a string that does not end", opening);
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

size_t digits_from(const json_line &line, size_t at) {
  size_t end = at;
  while (end < line.end && is_digit(line.bytes[end])) ++end;
  return end - at;
}

// A number as RFC 8259 writes one; its value is not needed.
import_read take_number(json_line *line, import_problem *problem) {
  skip_blanks(line);
  const size_t start = line->at;
  size_t at = start;
  if (at < line->end && line->bytes[at] == '-') ++at;
  const size_t whole = digits_from(*line, at);
  // Refuses a missing integer part ("-" alone) and a leading zero ("01"); "0" and "-0.5e+3" pass.
  if (whole == 0 || (whole > 1 && line->bytes[at] == '0')) {
    return refuse(problem, "a number was expected", start);
  }
  at += whole;
  if (at < line->end && line->bytes[at] == '.') {
    const size_t fraction = digits_from(*line, at + 1);
    if (fraction == 0) return refuse(problem, "a number was expected", start);
    at += 1 + fraction;
  }
  if (at < line->end && (line->bytes[at] == 'e' || line->bytes[at] == 'E')) {
    ++at;
    if (at < line->end && (line->bytes[at] == '+' || line->bytes[at] == '-')) ++at;
    const size_t exponent = digits_from(*line, at);
    if (exponent == 0) return refuse(problem, "a number was expected", start);
    at += exponent;
  }
  line->at = at;
  return IMPORT_RECORD;
}

import_read take_constants(json_line *line, import_record *record, import_problem *problem) {
  skip_blanks(line);
  // Set before the '[' is checked, so that the refusal and the record both point at the value.
  record->constants_source = line->at;
  if (!take(line, '[')) return refuse(problem, "constants are an array of texts", line->at);
  record->has_constants = true;
  size_t count = 0;
  // "[]" still counts as constants given, with none in them.
  if (take(line, ']')) {
    record->constants.clear();
    return IMPORT_RECORD;
  }
  do {
    // The vector is reused from record to record: entries are grown only past its earlier size and
    // overwritten by count, and resize below drops those the previous record left over.
    if (record->constants.size() == count) record->constants.emplace_back();
    import_field &constant = record->constants[count++];
    if (const import_read read = take_string(line, &constant, problem); read != IMPORT_RECORD) {
      return read;
    }
  } while (take(line, ','));
  record->constants.resize(count);
  if (!take(line, ']')) return refuse(problem, "a comma or ] was expected", line->at);
  return IMPORT_RECORD;
}

// One member's value, by its name.
import_read take_member(json_line *line, const import_field &name, import_record *record,
                        import_problem *problem) {
  // Both constants and fields are cleared by read_json_record for each record, so a name that
  // comes twice is caught within one line.
  const std::string_view given(name.text);
  if (given == CONSTANTS_NAME) {
    if (record->has_constants) return refuse(problem, "constants twice", name.source);
    return take_constants(line, record, problem);
  }
  for (int i = 0; i < IMPORT_FIELDS; ++i) {
    if (given != FIELD_NAMES[i]) continue;
    import_field &field = record->fields[i];
    if (field.present) return refuse(problem, quoted_name(name.text) + " twice", name.source);
    // line is the only field given as a number; only its syntax is checked and it is marked
    // present, with no text or source set.
    if (i != FIELD_LINE) return take_string(line, &field, problem);
    field.present = true;
    return take_number(line, problem);
  }
  return refuse(problem,
                unknown_name_reason("name", name.text,
                                    "file, line, key, location, date, time, text and constants"),
                name.source);
}

import_read take_object(json_line *line, import_record *record, import_problem *problem) {
  if (!take(line, '{')) return refuse(problem, "a record is a JSON object", line->at);
  // An empty object is a record with no members set.
  if (take(line, '}')) return IMPORT_RECORD;
  import_field name{false, {}, 0};
  do {
    if (const import_read read = take_string(line, &name, problem); read != IMPORT_RECORD) {
      return read;
    }
    if (!take(line, ':')) return refuse(problem, "a colon was expected", line->at);
    if (const import_read read = take_member(line, name, record, problem); read != IMPORT_RECORD) {
      return read;
    }
  } while (take(line, ','));
  if (!take(line, '}')) return refuse(problem, "a comma or } was expected", line->at);
  // After the closing brace only blanks may stand before the line's end.
  skip_blanks(line);
  if (line->at != line->end) return refuse(problem, "text after the record", line->at);
  return IMPORT_RECORD;
}

}  // namespace

import_read read_json_record(import_input *in, import_record *record, import_problem *problem) {
  for (;;) {
    const import_read read = fill_record(in, RECORDS_JSONL, problem);
    // Set before the fill result is looked at, so that a stop or the end also reports where the
    // input stands.
    record->start = in->offset;
    record->line = in->line;
    if (read != IMPORT_RECORD) return read;
    if (in->offset == in->size) return IMPORT_END;
    const char *start = in->bytes + in->offset;
    const char *feed = static_cast<const char *>(std::memchr(start, '\n', in->size - in->offset));
    // A last line without a line feed ends at the input's end.
    const size_t end = feed == nullptr ? in->size : static_cast<size_t>(feed - in->bytes);
    json_line line{in->bytes, in->offset, end};
    // Moved past the line before it is parsed, so that a refused line leaves the input at the next
    // one.
    in->offset = feed == nullptr ? in->size : end + 1;
    in->line += feed == nullptr ? 0 : 1;
    skip_blanks(&line);
    if (line.at == line.end) continue;  // a blank line is no record
    record->has_constants = false;
    // Where a record without constants points when its constants are referred to.
    record->constants_source = record->start;
    for (import_field &field : record->fields) field.present = false;
    return take_object(&line, record, problem);
  }
}

size_t json_source_of(const import_input &in, const import_field &field, size_t index) {
  // Walks the string in the input: an escape gives one character, or the
  // bytes of one code point, from several bytes of the input.
  std::string decoded;
  // The end is the input's size because the field's string was already parsed up to its closing
  // quote, where the walk stops.
  json_line line{in.bytes, field.source, in.size};
  // Ignored: the string decoded without a fault once already, so its escapes decode the same way
  // here.
  import_problem problem;
  size_t unit = line.at;
  while (line.at < in.size && in.bytes[line.at] != '"') {
    unit = line.at;
    if (in.bytes[unit] != '\\') {
      decoded += in.bytes[unit];
      ++line.at;
    } else if (take_escape(&line, decoded, &problem) != IMPORT_RECORD) {
      break;
    }
    if (decoded.size() > index) break;
  }
  return unit;
}
