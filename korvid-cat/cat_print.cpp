// korvid-cat FILE and --textconv FILE: every stored line as korvid's reader
// sees it.
#include "cat_print.h"

#include <cerrno>
#include <cstring>

#include "cat_files.h"
#include "cat_show.h"
#include "cmn_sha256.h"
#include "cmn_standard_streams.h"
#include "db_check.h"
#include "merge_rules.h"

int cat_print_file(const char *path, FILE *out, FILE *err) {
  file_bytes bytes;
  if (!cat_load(path, bytes, err)) return CAT_FILE_FAILED;
  if (!is_database_start(bytes.data(), bytes.size())) {
    cmn_print(err, "korvid-cat: %s %s\n", cat_name(path).text, NOT_DATABASE_PASSED_OVER);
    return CAT_FILE_FAILED;
  }
  // Every line that reads as text is printed; a damaged one must still never
  // let the file pass for a sound one, so each problem is said, and the
  // status says there were some.
  const shown_text name = cat_name(path);
  problem_list problems{err, "korvid-cat: ", name.text, 0};
  show_database(bytes.data(), bytes.size(), database_show{out, false, &problems});
  end_problem_list(problems);
  return problems.count == 0 ? CAT_DONE : CAT_FILE_FAILED;
}

// git shows what a textconv prints, and gives up on the whole history when
// it fails: so whatever the file holds, something that shows a change in it
// is printed, and the status is 0.
int cat_textconv_file(const char *path, FILE *out) {
  file_bytes bytes;
  if (!cat_load(path, bytes, nullptr)) {
    cmn_print(out, "{korvid-cat: cannot read: %s}\n", std::strerror(errno));
    return CAT_DONE;
  }
  if (!is_database_start(bytes.data(), bytes.size())) {
    unsigned char digest[CMN_SHA256_SIZE];
    cmn_sha256(bytes.data(), bytes.size(), digest);
    char hex[2 * CMN_SHA256_SIZE + 1];
    cmn_sha256_hex(digest, hex);
    cmn_print(out, "{korvid-cat: not a database file: %zu bytes, SHA-256 %s}\n", bytes.size(), hex);
    return CAT_DONE;
  }
  // git shows spaces that end a line as errors of white space, on every
  // line that changed; they are no part of what a reader of the file sees.
  show_database(bytes.data(), bytes.size(),
                database_show{out, true, nullptr, nullptr, nullptr, true});
  return CAT_DONE;
}
