// korvid-cat --diff: two database files compared entry by entry, by key, as
// a merge of the second into the first would meet them.
#include "cat_diff.h"

#include <cstring>

#include "cat_files.h"
#include "cat_keyed.h"
#include "cat_records.h"
#include "cmn_standard_streams.h"
#include "const_reader.h"
#include "line_codec.h"

namespace {

enum diff_side { OLD = 0, NEW = 1 };

struct diff_counts {
  long only_new;
  long only_old;
  long changed;
  long identical;
};

// Where the comparison goes: text lines (or nothing but counts), or records.
struct diff_output {
  FILE *out;
  bool lines;
  record_writer *records;  // records in place of lines, when not null
  bool all;                // records of identical keys too
};

// A value is shown without the spaces that decoding appends to the group
// boundary of its line; values are compared with them, as a merge compares
// them.
void show(const diff_output &to, char sign, const char *key, const char *value) {
  if (!to.lines) return;  // the counts only, or nothing
  cmn_print(to.out, "%c %s,%.*s\n", sign, key, static_cast<int>(unpadded_length(value)), value);
}

void record_change(const diff_output &to, const char *key, const char *change,
                   const char *old_value, const char *new_value) {
  begin_record(to.records);
  record_text(to.records, DIFF_KEY, key);
  record_text(to.records, DIFF_CHANGE, change);
  if (old_value != nullptr) {
    record_text(to.records, DIFF_OLD, old_value, unpadded_length(old_value));
  }
  if (new_value != nullptr) {
    record_text(to.records, DIFF_NEW, new_value, unpadded_length(new_value));
  }
  end_record(to.records);
}

// One key as a record: in the old file only, in the new only, changed, or
// (with all) identical.
void record_key(const diff_output &to, const char *key, const char *old_value,
                const char *new_value, bool same) {
  if (old_value == nullptr) {
    record_change(to, key, "only_in_new", nullptr, new_value);
  } else if (new_value == nullptr) {
    record_change(to, key, "only_in_old", old_value, nullptr);
  } else if (!same) {
    record_change(to, key, "changed", old_value, new_value);
  } else if (to.all) {
    record_change(to, key, "identical", old_value, new_value);
  }
}

// One key: in the old file only, in the new only, in both alike or not.
void compare(const diff_output &to, const char *key, const char *old_value, const char *new_value,
             bool same, diff_counts &counts) {
  if (to.records != nullptr) record_key(to, key, old_value, new_value, same);
  if (old_value == nullptr) {
    show(to, '+', key, new_value);
    ++counts.only_new;
  } else if (new_value == nullptr) {
    show(to, '-', key, old_value);
    ++counts.only_old;
  } else if (!same) {
    show(to, '-', key, old_value);
    show(to, '+', key, new_value);
    ++counts.changed;
  } else {
    ++counts.identical;
  }
}

// The constants lines compare as one more line, keyed by the keyword, and
// come first as they head a file, by their text without the padding.
void compare_constants(const keyed_file &old_file, const keyed_file &new_file,
                       const diff_output &to, diff_counts &counts) {
  if (!old_file.has_constants && !new_file.has_constants) return;
  const char *old_text = old_file.has_constants ? old_file.constants : nullptr;
  const char *new_text = new_file.has_constants ? new_file.constants : nullptr;
  const bool same =
      old_text != nullptr && new_text != nullptr && same_constants(old_text, new_text);
  compare(to, CONST_KEYWORD, old_text, new_text, same, counts);
}

// Values compare as the merge compares them: as read, with the padding
// spaces of decoding. A value and korvid's rewrite of it read the same, and
// values that read differently are ones the merge would ask about. The old
// file's keys come in its order, then the keys only the new file holds.
void compare_entries(const keyed_files &keyed, const diff_output &to, diff_counts &counts) {
  const list_node *node = list_first(keyed.keys);
  for (size_t number = 0; number < keyed_count(keyed) && node != nullptr;
       ++number, node = list_next(node)) {
    const char *old_value = keyed_value(keyed.files[OLD], number);
    const char *new_value = keyed_value(keyed.files[NEW], number);
    const bool same =
        old_value != nullptr && new_value != nullptr && std::strcmp(old_value, new_value) == 0;
    compare(to, list_name_text(node), old_value, new_value, same, counts);
  }
}

void note_repeats(const keyed_file &file, FILE *err) {
  for (const list_node *node = list_first(file.repeats); node != nullptr; node = list_next(node)) {
    cmn_print(err, "korvid-cat: %s: key %s occurs %d times; its first entry is compared\n",
              cat_name(file.path).text, shown(list_name_text(node)).text, list_type_int(node));
  }
}

}  // namespace

int cat_diff_files(const char *old_path, const char *new_path, diff_form form, FILE *out, FILE *err,
                   record_writer *records, bool all) {
  keyed_files keyed = keyed_files_of({old_path, new_path});
  int status = DIFF_TROUBLE;
  if (read_keyed_files(keyed, err)) {
    note_repeats(keyed.files[OLD], err);
    note_repeats(keyed.files[NEW], err);
    const diff_output to{out, form == DIFF_LINES, form == DIFF_AS_RECORDS ? records : nullptr, all};
    diff_counts counts{0, 0, 0, 0};
    compare_constants(keyed.files[OLD], keyed.files[NEW], to, counts);
    compare_entries(keyed, to, counts);
    const bool differ = counts.only_new + counts.only_old + counts.changed > 0;
    if (form == DIFF_SUMMARY) {
      cmn_print(out, "%ld only in OLD, %ld only in NEW, %ld changed, %ld identical\n",
                counts.only_old, counts.only_new, counts.changed, counts.identical);
    }
    if (form == DIFF_SAY_WHETHER && differ) {
      cmn_print(out, "Files %s and %s differ\n", cat_name(old_path).text, cat_name(new_path).text);
    }
    status = differ ? DIFF_DIFFERENT : DIFF_SAME;
  }
  free_keyed_files(keyed);
  return status;
}
