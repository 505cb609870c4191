// korvid-cat --pack: text lines made into a database file, refusing any line
// that would not read back as the same entry or constants line.
#include "cat_pack.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "cat_files.h"
#include "cat_show.h"
#include "cmn_standard_streams.h"
#include "db_check.h"
#include "db_format.h"
#include "db_reader.h"
#include "line_codec.h"
#include "stored_line.h"

namespace {

constexpr char LOWEST_KEPT = ' ';
constexpr char HIGHEST_KEPT = 'z';

// The longest text line --pack reads: far beyond any line a database can
// hold as an entry (--lossy packs those too), and still a bound, so that
// input without line feeds (/dev/zero) is refused as soon as it is seen.
constexpr size_t PACK_LINE_MAX = size_t{64} * 1024;

enum text_read : int { LINE_READ, INPUT_ENDED, LINE_OVERLONG };

// Reads one line, NUL bytes included, without its line feed (and without a
// carriage return before it, so that CRLF text packs as it reads).
text_read read_text_line(text_stream *in, std::string &line) {
  line.clear();
  int c = next_stream_byte(in);
  if (c == EOF) return INPUT_ENDED;
  for (; c != EOF && c != '\n'; c = next_stream_byte(in)) {
    if (line.size() == PACK_LINE_MAX + 1) return LINE_OVERLONG;  // one more for a CR
    line += static_cast<char>(c);
  }
  if (c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
  return line.size() > PACK_LINE_MAX ? LINE_OVERLONG : LINE_READ;
}

// Why the characters of line would not come back from the file as written.
line_problem text_problem(const std::string &line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] < LOWEST_KEPT || line[i] > HIGHEST_KEPT) {
      return {"a character outside space to z is stored changed", i + 1};
    }
  }
  // A group of four spaces packs to zero, which reads back as the end of the
  // line: inside the text it cuts the rest off, at the end it drops spaces.
  for (size_t i = 0; i < line.size(); i += GROUP_SIZE) {
    const size_t end = std::min(i + GROUP_SIZE, line.size());
    if (std::all_of(line.begin() + static_cast<long>(i), line.begin() + static_cast<long>(end),
                    [](char c) { return c == ' '; })) {
      return {i + GROUP_SIZE <= line.size() ? "four spaces on a group boundary end the line there"
                                            : "spaces at the end of the line are lost",
              i + 1};
    }
  }
  return {nullptr, 0};
}

// Why the stored line of a text that comes back as written would still not
// read as an entry (or, first in the file, as the constants line).
line_problem entry_problem(const std::string &line, const cmn_bytes &stored, bool first) {
  if (line.empty()) return {"an empty line is no entry", 0};
  db_reader reader = make_reader(stored.data(), stored.size());
  entry_text entry;
  switch (read_stored_entry(&reader, &entry)) {
    case ENTRY_READ:
    case ENTRY_END:
      return {nullptr, 0};
    case ENTRY_CONSTANTS:
      if (first) return {nullptr, 0};
      return {"a constants line after the first line is dropped by a merge", 0};
    case ENTRY_TOO_LONG:
      if (line.find(',') > static_cast<size_t>(TEXT_MAX)) {
        return {"the key is longer than 255 characters", 0};
      }
      return {"the value is longer than 255 characters", 0};
    case ENTRY_DAMAGED:
      break;
  }
  if (reader.damage == DAMAGE_NO_COMMA) return {"a line without a comma is no entry", 0};
  if (reader.damage == DAMAGE_NO_KEY) return {"a line that begins with a comma has no key", 0};
  return {line_damage_text(reader.damage), 0};
}

// The text the stored line of line reads back as, a character for each of
// line's: a character outside space to z comes back as something else (a
// space, or a neighbour changed by its carry), and a group of four spaces
// as NULs, where every reader ends the line.
std::string read_back(const std::string &line, const cmn_bytes &stored) {
  std::string text(stored.size() + 1, '\0');
  size_t length = 0;
  line_to_ascii(stored.data(), stored.size() - TERMINATOR_SIZE, text.data(), text.size(), &length);
  text.resize(std::max(length, line.size()));
  return text;
}

// What --pack says of the lines it reads, on err: the first
// PROBLEMS_LISTED problems, then how many more there were.
struct pack_said {
  FILE *err;
  const char *source;
  size_t problems;  // met, listed or not
};

// --lossy says what it packs: each run of characters that comes back
// changed, with what it comes back as ("'\xC3\xA6' stored as '  '"), then
// where the line's text ends early, if it does. Each is a problem.
void report_lossy(pack_said *said, long number, const std::string &line, const cmn_bytes &stored) {
  const std::string back = read_back(line, stored);
  const auto seen = [&back](size_t i) { return back[i] == '\0' ? ' ' : back[i]; };
  for (size_t i = 0; i < line.size();) {
    if (seen(i) == line[i]) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < line.size() && seen(end) != line[end]) ++end;
    if (problem_is_listed(&said->problems)) {
      std::string stored_as;
      for (size_t k = i; k < end; ++k) stored_as += seen(k);
      cmn_print(said->err, "korvid-cat: %s:%ld:%zu: '%s' stored as '%s'\n", said->source, number,
                i + 1, shown(line.substr(i, end - i).c_str()).text, shown(stored_as.c_str()).text);
    }
    i = end;
  }
  // Where a group reads back as four spaces, the text ends for every reader.
  const size_t ends = back.find('\0');
  if (ends < line.size() && problem_is_listed(&said->problems)) {
    cmn_print(
        said->err, "korvid-cat: %s:%ld:%zu: %s; packed as it is\n", said->source, number, ends + 1,
        ends + GROUP_SIZE <= line.size() ? "four spaces on a group boundary end the line there"
                                         : "spaces at the end of the line are lost");
  }
}

void report(pack_said *said, long number, const line_problem &problem, bool lossy) {
  if (!problem_is_listed(&said->problems)) return;
  cmn_print(said->err, "korvid-cat: %s:%ld", said->source, number);
  if (problem.column > 0) cmn_print(said->err, ":%zu", problem.column);
  cmn_print(said->err, ": %s%s\n", problem.reason, lossy ? "; packed as it is" : "");
}

// Appends the stored line of text to content. The text is measured, not
// read as a C string: a NUL byte in it is stored as any other character
// (and reported as one that does not come back).
bool store(const std::string &text, cmn_bytes &content) {
  const std::string plain = text + '\n';
  const size_t have = content.size();
  content.resize(have + encoded_text_size(plain.size()) + TERMINATOR_SIZE);
  size_t size = 0;
  const bool stored = store_measured_line_into(plain.data(), plain.size(), content.data() + have,
                                               content.size() - have, &size);
  content.resize(have + size);
  return stored;
}

// The number (1-based) of the line that holds byte offset of content, whose
// lines begin at starts.
long line_at(const std::vector<size_t> &starts, size_t offset) {
  return static_cast<long>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin());
}

}  // namespace

int cat_pack(FILE *in, const char *source, cat_output *out, bool lossy, FILE *err) {
  cmn_bytes content;
  std::vector<size_t> starts;
  cmn_bytes stored;
  std::string line;
  pack_said said{err, source, 0};
  text_read read = LINE_READ;
  // A UTF-8 byte order mark is no part of the first line; UTF-16 text (a
  // NUL in every other byte) would pack as nothing anyone wrote.
  text_stream text;
  if (const stream_text start = begin_text_stream(in, &text); start != STREAM_PLAIN) {
    report_utf16_text(err, source, start, out->path);
    return CAT_FILE_FAILED;
  }
  try {
    for (long number = 1; (read = read_text_line(&text, line)) == LINE_READ; ++number) {
      stored.clear();
      if (!store(line, stored)) {
        cmn_print(err, "korvid-cat: %s:%ld: cannot encode the line\n", source, number);
        return CAT_FILE_FAILED;
      }
      line_problem problem = text_problem(line);
      if (lossy && problem.reason != nullptr) {
        // What comes back may still be no entry (a comma changed by a carry).
        report_lossy(&said, number, line, stored);
        problem = entry_problem(line, stored, number == 1);
        if (problem.reason != nullptr) report(&said, number, problem, lossy);
      } else {
        if (problem.reason == nullptr) problem = entry_problem(line, stored, number == 1);
        if (problem.reason != nullptr) report(&said, number, problem, lossy);
      }
      starts.push_back(content.size());
      content.insert(content.end(), stored.begin(), stored.end());
    }
  } catch (const std::bad_alloc &) {
    cmn_print(err, "korvid-cat: %s: out of memory; %s not written\n", source,
              cat_name_out(out->path).text);
    return CAT_FILE_FAILED;
  }
  const int read_error = errno;  // of the read that ended the text, if one failed
  say_problems_not_listed(err, "korvid-cat: ", source, said.problems);
  if (read == LINE_OVERLONG) {
    cmn_print(err, "korvid-cat: %s:%zu: a line longer than %zu characters; %s not written\n",
              source, starts.size() + 1, PACK_LINE_MAX, cat_name_out(out->path).text);
    return CAT_FILE_FAILED;
  }
  if (std::ferror(in)) {
    cmn_print(err, "korvid-cat: %s:%zu: cannot read on: %s; %s not written\n", source,
              starts.size() + 1, std::strerror(read_error), cat_name_out(out->path).text);
    return CAT_FILE_FAILED;
  }
  // What is left for the whole file to decide: the first line's constants.
  const database_verdict verdict = judge_database(content.data(), content.size());
  if (said.problems == 0 && verdict.status != DATABASE_SOUND) {
    report(&said, line_at(starts, verdict.offset), line_problem{verdict.reason, 0}, lossy);
  }
  const size_t refused = lossy ? 0 : said.problems;
  if (refused > 0) {
    cmn_print(err,
              "korvid-cat: %zu line(s) would not read back as written; %s not written "
              "(--lossy packs them anyway)\n",
              refused, cat_name_out(out->path).text);
    return CAT_FILE_FAILED;
  }
  return cat_save(out, content, err);
}

void report_utf16_text(FILE *err, const char *source, stream_text text, const char *output) {
  cmn_print(err,
            "korvid-cat: %s: UTF-16 text (it begins with a %s byte order mark); --pack reads "
            "UTF-8 or ASCII text; %s not written\n",
            source, stream_text_name(text), cat_name_out(output).text);
}

line_problem packed_text_problem(const std::string &line) {
  return text_problem(line);
}

line_problem packed_entry_problem(const std::string &line, const cmn_bytes &stored, bool first) {
  return entry_problem(line, stored, first);
}

bool store_text_line(const std::string &text, cmn_bytes &content) {
  return store(text, content);
}
