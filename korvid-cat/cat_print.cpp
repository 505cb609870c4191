// korvid-cat FILE: every stored line as korvid's reader sees it.
#include <vector>

#include "db_check.h"
#include "korvid_cat.h"
#include "line_codec.h"
#include "stored_line.h"

int cat_print_file(const char *path, FILE *out, FILE *err) {
  file_bytes bytes;
  if (!cat_load(path, bytes, err)) return CAT_FILE_FAILED;
  // Lines are printed up to the first problem, which is then named: a
  // damaged file must never look like a sound one (to git's textconv, say).
  const database_verdict verdict = judge_database(bytes.data(), bytes.size());
  const size_t readable = verdict.status == DATABASE_SOUND ? bytes.size() : verdict.offset;
  std::vector<char> text;
  size_t offset = 0;
  stored_line line;
  while (read_stored_line(bytes.data(), bytes.size(), &offset, &line) == STORED_LINE_FOUND &&
         offset <= readable) {
    text.resize(line.size + 1);
    size_t length = 0;
    line_to_ascii(line.data, line.size, text.data(), text.size(), &length);
    // The reader reads a decoded line as a string: an all-space group ends it.
    std::fprintf(out, "%s\n", text.data());
  }
  switch (verdict.status) {
    case DATABASE_SOUND:
      return CAT_DONE;
    case DATABASE_MALFORMED:
      std::fprintf(err, "korvid-cat: %s: %s\n", cat_name(path), verdict.reason);
      break;
    case DATABASE_DAMAGED:
      std::fprintf(err, "korvid-cat: %s: byte %zu: %s\n", cat_name(path), verdict.offset,
                   verdict.reason);
      break;
  }
  return CAT_FILE_FAILED;
}
