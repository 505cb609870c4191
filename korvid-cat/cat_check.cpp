// korvid-cat --check: the one judgement of a database file, said in words.
#include <cerrno>
#include <cstring>

#include "db_check.h"
#include "file_load.h"
#include "korvid_cat.h"

int cat_check_file(const char *path, FILE *out, FILE *err) {
  file_bytes bytes;
  if (load_file(path, bytes) != FILE_LOADED) {
    std::fprintf(err, "korvid-cat: %s: cannot read: %s\n", path, std::strerror(errno));
    return CAT_FILE_FAILED;
  }
  const database_verdict verdict = judge_database(bytes.data(), bytes.size());
  if (verdict.status == DATABASE_SOUND) {
    std::fprintf(out, "%s: sound, %zu stored %s\n", path, verdict.lines,
                 verdict.lines == 1 ? "line" : "lines");
    return CAT_DONE;
  }
  std::fprintf(out, "%s: byte %zu: %s\n%s: not sound\n", path, verdict.offset, verdict.reason,
               path);
  return CAT_FILE_FAILED;
}
