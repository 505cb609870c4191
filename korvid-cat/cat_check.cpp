// korvid-cat --check: the one judgement of a database file, said in words.
#include "cat_files.h"
#include "cat_print.h"
#include "cat_show.h"
#include "cmn_standard_streams.h"
#include "db_check.h"

int cat_check_file(const char *path, FILE *out, FILE *err) {
  file_bytes bytes;
  if (!cat_load(path, bytes, err)) return CAT_FILE_FAILED;
  const shown_text shown_name = cat_name(path);
  const char *name = shown_name.text;
  problem_list problems{out, "", name, 0};
  size_t lines = 0;
  // A file that does not begin as a database gets one problem at position 0 and is not walked, so
  // lines stays 0.
  if (!is_database_start(bytes.data(), bytes.size())) {
    list_problem(&problems, 0, "not a database file");
  } else {
    // With no output stream, show_database only judges the file, listing each problem into
    // problems and returning how many stored lines it read.
    lines =
        show_database(bytes.data(), bytes.size(), database_show{nullptr, false, &problems}).lines;
  }
  // Sound means no problem was listed; one line prints "1 stored line".
  if (problems.count == 0) {
    cmn_print(out, "%s: sound, %zu stored %s\n", name, lines, lines == 1 ? "line" : "lines");
    return CAT_DONE;
  }
  end_problem_list(problems);
  cmn_print(out, "%s: not sound\n", name);
  return CAT_FILE_FAILED;
}
