// The rules a run reads its inputs by: which names are read, and what in a
// file is passed over.
#include "merge_rules.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cmn_standard_streams.h"
#include "command_line.h"
#include "file_load.h"

namespace {

void skip_input(const console &io) {
  console_print(io, "\n    -> SKIPPING this file.\n\n");
}

// An input that names no file is passed over, as list files may name
// optional files; but a name mistyped would merge nothing without a word,
// so standard error says which. An empty list-file line names nothing, and
// the output's own name, when it is new, is no input that was missed.
void note_passed_over(const char *name, const char *output_name, const console &io) {
  if (name[0] == '\0' || std::strcmp(name, output_name) == 0) return;
  const int code = errno;
  const char *why = code == ENOENT || code == ENOTDIR ? "no such file" : std::strerror(code);
  cmn_print(io.err, "korvid: %s: %s; passed over\n", shown(name).text, why);
}

const char *plural(long count, const char *one, const char *many) {
  return count == 1 ? one : many;
}

}  // namespace

input_step look_at_input(const char *name, const char *output_name, const console &io) {
  if (!names_existing_object(name)) {
    note_passed_over(name, output_name, io);
    return INPUT_PASSED_OVER;
  }
  if (std::strstr(name, ".bin") == nullptr) {
    console_print(io, "\n ERROR: File %s is not correct name format (*.bin).\n", shown(name).text);
    skip_input(io);
    if (holds_bin_only_in_other_case(name)) {
      cmn_print(io.err, "korvid: %s: skipped: an input's name must hold .bin in lower case%s\n",
                shown(name).text, other_name_hint(name).c_str());
    }
    return INPUT_SKIPPED;
  }
  return INPUT_TO_READ;
}

void report_unreadable(const char *name, int error, const console &io) {
  const shown_text shown_name = shown(name);
  console_print(io, "\n ERROR: File %s cannot be read.\n", shown_name.text);
  skip_input(io);
  console_note(io, "korvid: %s: %s; skipped\n", shown_name.text, why_not_read(name, error));
}

void report_not_database(const console &io, const char *name) {
  console_note(io, "korvid: %s %s\n", shown(name).text, NOT_DATABASE_PASSED_OVER);
}

void report_passed_over(const console &io, const char *name, const passed_over &passed) {
  if (passed.no_stored_line) {
    report_not_database(io, name);
    return;
  }
  char parts[4][160];
  int count = 0;
  if (passed.damaged > 0) {
    std::snprintf(parts[count++], sizeof parts[0], "%ld damaged stored %s (%sbyte %zu: %s)",
                  passed.damaged, plural(passed.damaged, "line", "lines"),
                  passed.damaged == 1 ? "" : "the first at ", passed.first_damage_at,
                  line_damage_text(passed.first_damage));
  }
  if (passed.too_long > 0) {
    std::snprintf(parts[count++], sizeof parts[0], "%ld %s too long to keep", passed.too_long,
                  plural(passed.too_long, "entry", "entries"));
  }
  if (passed.later_constants > 0) {
    std::snprintf(parts[count++], sizeof parts[0], "%ld constants %s after the first line",
                  passed.later_constants, plural(passed.later_constants, "line", "lines"));
  }
  if (passed.tail_bytes > 0) {
    std::snprintf(parts[count++], sizeof parts[0], "%zu %s after the last stored line",
                  passed.tail_bytes, passed.tail_bytes == 1 ? "byte" : "bytes");
  }
  if (count == 0) return;
  cmn_print(io.err, "korvid: %s: passed over ", shown(name).text);
  for (int i = 0; i < count; ++i) {
    const char *separator = i == 0 ? "" : i == count - 1 ? " and " : ", ";
    cmn_print(io.err, "%s%s", separator, parts[i]);
  }
  cmn_print(io.err, "\n");
}
