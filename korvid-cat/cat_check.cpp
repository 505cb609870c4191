// korvid-cat --check: the one judgement of a database file, said in words.
#include "db_check.h"
#include "korvid_cat.h"

int cat_check_file(const char *path, FILE *out, FILE *err) {
  file_bytes bytes;
  if (!cat_load(path, bytes, err)) return CAT_FILE_FAILED;
  const char *name = cat_name(path);
  const database_verdict verdict = judge_database(bytes.data(), bytes.size());
  if (verdict.status == DATABASE_SOUND) {
    std::fprintf(out, "%s: sound, %zu stored %s\n", name, verdict.lines,
                 verdict.lines == 1 ? "line" : "lines");
    return CAT_DONE;
  }
  std::fprintf(out, "%s: byte %zu: %s\n%s: not sound\n", name, verdict.offset, verdict.reason,
               name);
  return CAT_FILE_FAILED;
}
