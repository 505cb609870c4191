// korvid-cat --merge3: a three-way merge of database files by key, as git's
// merge driver calls it. Knowing the common ancestor, it settles every key
// that only one side changed, and leaves the real conflicts to a preference
// or to the person merging.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "cat_keyed.h"
#include "entry_fields.h"
#include "korvid_cat.h"

namespace {

// The files in the order they are read: the keys are numbered as first
// met, so OURS' keys come in OURS' order, then the keys THEIRS added.
enum side { OURS = 0, THEIRS = 1, BASE = 2 };

struct key_outcome {
  const char *value;  // the result's value; nullptr when the key is not in it
  bool conflict;
};

bool same(const char *first, const char *second, bool constants) {
  if (first == nullptr || second == nullptr) return first == second;
  return constants ? same_constants(first, second) : std::strcmp(first, second) == 0;
}

// A conflict as the preference settles it. latest and earliest are the
// standing choices of korvid's dialogue, OURS' entry the one already
// merged and THEIRS' the one read, settled by the same code; against a
// deletion they keep the entry that is there, so nothing is lost.
const char *settle(merge_preference preference, const char *ours, const char *theirs) {
  switch (preference) {
    case PREFER_NONE:
    case PREFER_OURS:
      return ours;
    case PREFER_THEIRS:
      return theirs;
    case PREFER_LATEST:
    case PREFER_EARLIEST:
      break;
  }
  if (ours == nullptr) return theirs;
  if (theirs == nullptr) return ours;
  entry_fields ours_fields;
  entry_fields theirs_fields;
  split_fields(ours, &ours_fields);
  split_fields(theirs, &theirs_fields);
  const date_choice choice =
      preference == PREFER_LATEST ? DATE_CHOICE_LATEST : DATE_CHOICE_EARLIEST;
  return date_choice_takes_second(choice, date_number(ours_fields.date),
                                  date_number(theirs_fields.date))
             ? theirs
             : ours;
}

// One key (or the constants line): equal on both sides, that; one side as
// the base has it, the other side's version, a deletion included; added on
// one side only, added; otherwise a conflict.
key_outcome merge_key(const char *base, const char *ours, const char *theirs, bool constants,
                      merge_preference preference) {
  if (same(ours, theirs, constants)) return {ours, false};
  if (same(ours, base, constants)) return {theirs, false};
  if (same(theirs, base, constants)) return {ours, false};
  return {settle(preference, ours, theirs), true};
}

std::string shown(const char *value) {
  if (value == nullptr) return "none";
  return std::string(value, unpadded_length(value));
}

void note_conflict(const char *key, const char *base, const char *ours, const char *theirs,
                   FILE *err) {
  std::fprintf(err, "korvid-cat: conflict %s: base %s, ours %s, theirs %s\n", key,
               shown(base).c_str(), shown(ours).c_str(), shown(theirs).c_str());
}

// A key twice in one file has no one version to merge.
bool refuse_repeats(const keyed_file &file, FILE *err) {
  bool repeated = false;
  for (const list_node *node = list_first(file.repeats); node != nullptr; node = list_next(node)) {
    std::fprintf(err, "korvid-cat: %s: key %s occurs %d times\n", cat_name(file.path).text,
                 list_name_text(node), list_type_int(node));
    repeated = true;
  }
  return repeated;
}

const char *constants_of(const keyed_file &file) {
  return file.has_constants ? file.constants : nullptr;
}

// The constants line of the result, "" when it has none; *conflicts counts
// a conflict over it.
std::string merged_constants(const keyed_files &keyed, merge_preference preference, long *conflicts,
                             FILE *err) {
  const char *base = constants_of(keyed.files[BASE]);
  const char *ours = constants_of(keyed.files[OURS]);
  const char *theirs = constants_of(keyed.files[THEIRS]);
  const key_outcome outcome = merge_key(base, ours, theirs, true, preference);
  if (outcome.conflict) {
    ++*conflicts;
    if (preference == PREFER_NONE) note_conflict(CONST_KEYWORD, base, ours, theirs, err);
  }
  return outcome.value == nullptr ? "" : std::string(CONST_PREFIX) + outcome.value;
}

// Every key merged, in order, and written as it is settled: the result is
// never held whole a second time. false when it could not be written.
bool merge_entries(const keyed_files &keyed, merge_preference preference, cat_output *out,
                   long *conflicts, FILE *err) {
  const list_node *node = list_first(keyed.keys);
  for (size_t number = 0; number < keyed_count(keyed) && node != nullptr;
       ++number, node = list_next(node)) {
    const char *base = keyed_value(keyed.files[BASE], number);
    const char *ours = keyed_value(keyed.files[OURS], number);
    const char *theirs = keyed_value(keyed.files[THEIRS], number);
    const key_outcome outcome = merge_key(base, ours, theirs, false, preference);
    if (outcome.conflict) {
      ++*conflicts;
      if (preference == PREFER_NONE) note_conflict(list_name_text(node), base, ours, theirs, err);
    }
    if (outcome.value != nullptr &&
        !cat_write_entry(out, list_name_text(node), outcome.value, err)) {
      return false;
    }
  }
  return true;
}

// Writes the merge of the files read to the claimed output; the status of
// --merge3.
int write_merge(const keyed_files &keyed, merge_preference preference, cat_output *out, FILE *err) {
  long conflicts = 0;
  const std::string const_line = merged_constants(keyed, preference, &conflicts, err);
  if (!cat_begin_database(out, const_line.c_str(), err) ||
      !merge_entries(keyed, preference, out, &conflicts, err) ||
      cat_finish_database(out, err) != CAT_DONE) {
    return MERGE3_TROUBLE;
  }
  return conflicts > 0 && preference == PREFER_NONE ? MERGE3_CONFLICTS : MERGE3_CLEAN;
}

}  // namespace

// The output is claimed first, as korvid takes its own: a refusal comes
// before any file is read or merged.
int cat_merge3(const char *base_path, const char *ours_path, const char *theirs_path,
               const char *output, merge_preference preference, FILE *err) {
  const std::unique_ptr<cat_output> out(new (std::nothrow) cat_output);
  if (out == nullptr) {
    std::fprintf(err, "korvid-cat: out of memory\n");
    return MERGE3_TROUBLE;
  }
  if (!cat_claim_output(out.get(), output == nullptr ? ours_path : output, err)) {
    return MERGE3_TROUBLE;
  }
  keyed_files keyed = keyed_files_of({ours_path, theirs_path, base_path});
  keyed.files[BASE].known_keys_only = true;
  int status = MERGE3_TROUBLE;
  if (read_keyed_files(keyed, err)) {
    bool repeated = false;
    for (const keyed_file &file : keyed.files) repeated = refuse_repeats(file, err) || repeated;
    if (!repeated) status = write_merge(keyed, preference, out.get(), err);
  }
  free_keyed_files(keyed);
  cat_release_output(out.get());
  return status;
}
