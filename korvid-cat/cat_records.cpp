// Records as CSV or JSON Lines, written to standard output.
#include "cat_records.h"

#include <charconv>
#include <cstring>
#include <iterator>

#include "cat_files.h"
#include "cmn_standard_streams.h"
#include "console.h"
#include "file_replace.h"

namespace {

// Pairs a kind's column names with their count; names is indexed by the column enums of
// cat_records.h, so each array below must list its names in the order of its enum.
struct column_set {
  const char *const *names;
  int count;
};

// These names serve both as the CSV header row and as the JSON member names, so renaming one
// changes both formats.
constexpr const char *PRINT_NAMES[] = {"file", "line", "key", "location", "date", "time", "text"};
constexpr const char *CHECK_NAMES[] = {"file", "offset", "reason"};
constexpr const char *DIFF_NAMES[] = {"key", "change", "old", "new"};
constexpr const char *PLAN_NAMES[] = {"side",  "file", "line",      "key",    "action",
                                      "value", "held", "held_file", "latest", "earliest"};

// PLAN_RECORDS and any value the switch does not name both fall through to the plan columns, so
// every kind gets a column set.
column_set columns_of(record_kind kind) {
  switch (kind) {
    case PRINT_RECORDS:
      return {PRINT_NAMES, static_cast<int>(std::size(PRINT_NAMES))};
    case CHECK_RECORDS:
      return {CHECK_NAMES, static_cast<int>(std::size(CHECK_NAMES))};
    case DIFF_RECORDS:
      return {DIFF_NAMES, static_cast<int>(std::size(DIFF_NAMES))};
    case PLAN_RECORDS:
      break;
  }
  return {PLAN_NAMES, static_cast<int>(std::size(PLAN_NAMES))};
}

constexpr char CSV_ROW_END[] = "\r\n";
constexpr char REPLACEMENT_CHARACTER[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
constexpr unsigned char DEL = 0x7F;
constexpr unsigned char C1_LAST = 0x9F;

// Records are handed to the system in pieces of this size.
constexpr size_t WRITE_PIECE = size_t{256} * 1024;

// True for space through '~' only; control bytes, DEL and every byte from 0x80 up are false and go
// on to escaping or UTF-8 checking.
bool plain_ascii(unsigned char c) {
  return c >= ' ' && c < DEL;
}

// The length of the well-formed UTF-8 sequence (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF) that begins text, or 0.
size_t utf8_sequence(const unsigned char *text, size_t length) {
  // The lead byte fixes the length and the allowed range of the second byte; later bytes need only
  // be continuation bytes. For example, E0 80 80 is rejected because after E0 the second byte must
  // be at least 0xA0, and ED A0 80 is rejected because after ED it may be at most 0x9F.
  const unsigned char c = text[0];
  size_t size = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    size = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    size = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    size = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Checking length first rejects a sequence cut off at the end of the text before any byte past
  // it is read.
  if (length < size || text[1] < low || text[1] > high) return 0;
  for (size_t k = 2; k < size; ++k) {
    if ((text[k] & 0xC0) != 0x80) return 0;
  }
  return size;
}

void append_escaped_control(std::string &out, unsigned char c) {
  switch (c) {
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      break;
  }
  constexpr char HEX[] = "0123456789abcdef";
  out += "\\u00";
  out += HEX[c >> 4];
  out += HEX[c & 0xF];
}

void append_json_string(std::string &out, const char *text, size_t length) {
  const auto *bytes = reinterpret_cast<const unsigned char *>(text);
  out += '"';
  size_t i = 0;
  while (i < length) {
    size_t run = i;
    // The longest run that needs no escaping is copied in one append, and then the single byte or
    // sequence that stopped the run is handled.
    while (run < length && plain_ascii(bytes[run]) && bytes[run] != '"' && bytes[run] != '\\') {
      ++run;
    }
    out.append(text + i, run - i);
    i = run;
    if (i == length) break;
    const unsigned char c = bytes[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x80) {
      append_escaped_control(out, c);
      ++i;
    } else if (const size_t size = utf8_sequence(bytes + i, length - i); size == 0) {
      out += "\\ufffd";
      ++i;
    } else if (size == 2 && c == 0xC2 && bytes[i + 1] <= C1_LAST) {
      append_escaped_control(out, bytes[i + 1]);
      i += 2;
    } else {
      out.append(text + i, size);
      i += size;
    }
  }
  out += '"';
}

// text with every byte that is not part of valid UTF-8 made U+FFFD.
void append_valid_utf8(std::string &out, const char *text, size_t length) {
  const auto *bytes = reinterpret_cast<const unsigned char *>(text);
  // Unlike append_json_string, ASCII bytes pass through here unescaped; only invalid UTF-8 is
  // replaced.
  for (size_t i = 0; i < length;) {
    if (bytes[i] < 0x80) {
      out += text[i++];
    } else if (const size_t size = utf8_sequence(bytes + i, length - i); size > 0) {
      out.append(text + i, size);
      i += size;
    } else {
      out += REPLACEMENT_CHARACTER;
      ++i;
    }
  }
}

// A field is quoted only for a comma or a double quote. Any byte outside space to '~' sends the
// whole field through shown and append_valid_utf8 first.
void append_csv_field(record_writer *records, const char *text, size_t length) {
  bool plain = true;
  bool quoted = false;
  // The loop stops at the first byte that is not plain, so its value of quoted counts only for an
  // all-plain field and is worked out again after conversion.
  for (size_t i = 0; i < length && plain; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    plain = plain_ascii(c);
    quoted = quoted || c == ',' || c == '"';
  }
  if (!plain) {
    // Only a name comes here: shown as the console shows it, no control
    // character left, then made valid UTF-8.
    records->scratch.assign(text, length);
    const shown_text visible = shown(records->scratch.c_str());
    records->scratch.clear();
    append_valid_utf8(records->scratch, visible.text, std::strlen(visible.text));
    // text now points into scratch, so scratch must stay unchanged until the field has been
    // appended below.
    text = records->scratch.data();
    length = records->scratch.size();
    quoted = std::memchr(text, ',', length) != nullptr || std::memchr(text, '"', length) != nullptr;
  }
  std::string &out = records->pending;
  if (!quoted) {
    out.append(text, length);
    return;
  }
  out += '"';
  for (size_t i = 0; i < length; ++i) {
    // Each quote inside a quoted field is doubled: a"b is written as "a""b".
    if (text[i] == '"') out += '"';
    out += text[i];
  }
  out += '"';
}

// Once a write fails, failed stays set and later pieces are dropped unwritten; pending is still
// cleared so that it does not grow.
void write_pending(record_writer *records) {
  if (!records->failed && !records->pending.empty() &&
      write_standard_output(records->pending.data(), records->pending.size(), records->error) !=
          0) {
    records->failed = true;
  }
  records->pending.clear();
}

// Moves to column: CSV fills the columns passed over with empty fields.
void start_field(record_writer *records, int column) {
  // With column 0 given, a field for column 2 appends one comma for the skipped column and one
  // separator, so the fields "a" and "c" give "a,,c".
  std::string &out = records->pending;
  if (records->format == RECORDS_CSV) {
    for (; records->next_column < column; ++records->next_column) out += ',';
    if (column > 0) out += ',';
  } else {
    // In JSON a skipped column simply gets no member, and the comma only separates members already
    // written.
    out += records->next_column == 0 ? "" : ",";
    append_json_string(out, columns_of(records->kind).names[column],
                       std::strlen(columns_of(records->kind).names[column]));
    out += ':';
  }
  records->next_column = column + 1;
}

}  // namespace

// Names match exactly and case-sensitively; on false, *format is left untouched.
bool record_format_named(const char *name, record_format *format) {
  if (std::strcmp(name, "csv") == 0) {
    *format = RECORDS_CSV;
  } else if (std::strcmp(name, "jsonl") == 0) {
    *format = RECORDS_JSONL;
  } else {
    return false;
  }
  return true;
}

// The reserve of one and a half pieces leaves room past WRITE_PIECE for the record that crosses
// it, after which end_record writes pending out.
void begin_records(record_writer *records, record_format format, record_kind kind) {
  records->format = format;
  records->kind = kind;
  records->next_column = 0;
  records->failed = false;
  records->error[0] = '\0';
  records->pending.reserve(WRITE_PIECE + WRITE_PIECE / 2);
  // JSON Lines has no header. The CSV header is the names joined unquoted, for example
  // "file,offset,reason" and CR LF for check records.
  if (format != RECORDS_CSV) return;
  const column_set columns = columns_of(kind);
  for (int i = 0; i < columns.count; ++i) {
    if (i > 0) records->pending += ',';
    records->pending += columns.names[i];
  }
  records->pending += CSV_ROW_END;
}

// Must come before each record's fields; it restarts the column count that start_field and
// end_record rely on.
void begin_record(record_writer *records) {
  records->next_column = 0;
  if (records->format == RECORDS_JSONL) records->pending += '{';
}

void record_text(record_writer *records, int column, const char *text, size_t length) {
  start_field(records, column);
  if (records->format == RECORDS_CSV) {
    append_csv_field(records, text, length);
  } else {
    append_json_string(records->pending, text, length);
  }
}

void record_text(record_writer *records, int column, const char *text) {
  record_text(records, column, text, std::strlen(text));
}

// 24 chars hold any 64-bit size_t in decimal (at most 20 digits), so to_chars succeeds and
// result.ptr marks the end of the digits.
void record_number(record_writer *records, int column, size_t number) {
  start_field(records, column);
  char digits[24];
  const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, number);
  records->pending.append(digits, result.ptr);
}

// Splits at every comma, with no quoting: "a,,b" gives ["a","","b"], and an empty text gives [""].
void record_constants(record_writer *records, const char *text, size_t length) {
  std::string &out = records->pending;
  out += records->next_column == 0 ? "\"" : ",\"";
  out += CONSTANTS_FIELD;
  out += "\":[";
  const char *end = text + length;
  for (const char *field = text;; ++field) {
    const char *comma = static_cast<const char *>(std::memchr(field, ',', end - field));
    const char *field_end = comma == nullptr ? end : comma;
    if (field != text) out += ',';
    append_json_string(out, field, field_end - field);
    if (comma == nullptr) break;
    field = comma;
  }
  out += ']';
  // With next_column at the column count, any member written after the array is preceded by a
  // comma.
  records->next_column = columns_of(records->kind).count;
}

// CSV pads the row to the full column count: after fields 0 and 2 of four, next_column is 3, and
// one more comma gives "a,,c,".
void end_record(record_writer *records) {
  if (records->format == RECORDS_CSV) {
    const int count = columns_of(records->kind).count;
    for (; records->next_column < count; ++records->next_column) {
      if (records->next_column > 0) records->pending += ',';
    }
    records->pending += CSV_ROW_END;
  } else {
    records->pending += "}\n";
  }
  // Output leaves in pieces of at least WRITE_PIECE bytes; the remainder waits for finish_records.
  if (records->pending.size() >= WRITE_PIECE) write_pending(records);
}

// Must be the last call. A failure in any earlier piece, not just this final write, also turns
// status into CAT_OUTPUT_FAILED.
int finish_records(record_writer *records, int status, FILE *err) {
  write_pending(records);
  if (!records->failed) return status;
  cmn_print(err, "korvid-cat: cannot write to standard output: %s\n", records->error);
  return CAT_OUTPUT_FAILED;
}
