// korvid-cat --merge3: a three-way merge of database files by key, as git's
// merge driver calls it. Knowing the common ancestor, it settles every key
// that only one side changed, and leaves the real conflicts to a preference,
// to the person merging on the console, or to git's user afterwards.
#include "cat_merge3.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "cat_files.h"
#include "cat_keyed.h"
#include "cmn_standard_streams.h"
#include "console.h"
#include "const_reader.h"
#include "entry_fields.h"
#include "line_codec.h"
#include "output_words.h"

namespace {

// The files in the order they are read: the keys are numbered as first
// met, so OURS' keys come in OURS' order, then the keys THEIRS added.
enum side { OURS = 0, THEIRS = 1, BASE = 2 };

struct key_outcome {
  const char *value;  // the result's value; nullptr when the key is not in it
  bool conflict;
};

// One merge as it goes: its options, the file's name in messages, and the
// conflicts met.
struct merge_run {
  const merge3_options &options;
  shown_text name;
  std::string settle_to;  // what follows -o in the command that settles a conflict left
  console io;             // for --ask
  FILE *err;
  long conflicts;
  bool unanswered;  // --ask met the end of its answers: nothing is written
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

const char *preference_name(merge_preference preference) {
  switch (preference) {
    case PREFER_LATEST:
      return "latest";
    case PREFER_EARLIEST:
      return "earliest";
    case PREFER_OURS:
      return "ours";
    case PREFER_THEIRS:
      return "theirs";
    case PREFER_NONE:
      break;
  }
  return "none";
}

std::string unpadded(const char *value) {
  if (value == nullptr) return "none";
  return std::string(value, unpadded_length(value));
}

// A value as messages show it: unpadded, "none" for a deletion, its
// control characters visible.
shown_text shown_value(const char *value) {
  return shown(unpadded(value).c_str());
}

void note_conflict(const merge_run &run, const char *key, const char *base, const char *ours,
                   const char *theirs, const char *settled_by) {
  cmn_print(run.err, "korvid-cat: %s: conflict %s: base %s, ours %s, theirs %s%s\n", run.name.text,
            shown(key).text, shown_value(base).text, shown_value(ours).text,
            shown_value(theirs).text, settled_by);
}

// One side of a conflict as the dialogue shows it, as korvid's shows an
// entry: location, date and time, or the whole constants text.
void show_side(const console &io, int number, const char *side, const char *value, bool constants) {
  if (value == nullptr) {
    console_print(io, "\n   %d. %s: deleted", number, side);
  } else if (constants) {
    console_print(io, "\n   %d. %s: %s", number, side, shown_value(value).text);
  } else {
    entry_fields fields;
    split_fields(value, &fields);
    console_print(io, "\n   %d. %s: location %s\n      date: %s\n      time: %s", number, side,
                  shown(fields.location).text, shown(fields.date).text, shown(fields.time).text);
  }
}

// Asks which side a conflict takes, as korvid asks about a duplicate: by
// number, again until the answer is 1 or 2, and as korvid's dialogue gives
// up after UNSETTLED_ANSWERS_MAX answers that settle nothing (`yes`,
// /dev/zero). At the end of the answers nothing is guessed: the run is
// marked unanswered.
const char *ask(merge_run &run, const char *key, const char *ours, const char *theirs,
                bool constants) {
  const console &io = run.io;
  const shown_text shown_key = shown(key);
  for (int unsettled = 0; unsettled < UNSETTLED_ANSWERS_MAX; ++unsettled) {
    console_print(io, "\n\nConflict in %s for %s:", run.name.text, shown_key.text);
    show_side(io, 1, "ours", ours, constants);
    show_side(io, 2, "theirs", theirs, constants);
    console_print(io, "\n\n Please select 1 or 2:\n");
    char answer[ANSWER_SIZE];
    if (!console_read_line(io, answer)) {
      cmn_print(run.err, "korvid-cat: %s: no answer for the conflict %s; nothing was written\n",
                run.name.text, shown_key.text);
      run.unanswered = true;
      return ours;
    }
    const int choice = leading_integer(answer);
    if (choice == 1 || choice == 2) {
      console_print(io, "  The merged file takes %s.\n", choice == 1 ? "ours" : "theirs");
      return choice == 1 ? ours : theirs;
    }
  }
  cmn_print(run.err,
            "korvid-cat: %s: %d answers in a row were not 1 or 2 for the conflict %s; "
            "nothing was written\n",
            run.name.text, UNSETTLED_ANSWERS_MAX, shown_key.text);
  run.unanswered = true;
  return ours;
}

// One key (or the constants line): equal on both sides, that; one side as
// the base has it, the other side's version, a deletion included; added on
// one side only, added; otherwise a conflict, asked about, settled by the
// preference, or left with OURS' version, and said on standard error.
key_outcome merge_key(merge_run &run, const char *key, const char *base, const char *ours,
                      const char *theirs, bool constants) {
  if (same(ours, theirs, constants)) return {ours, false};
  if (same(ours, base, constants)) return {theirs, false};
  if (same(theirs, base, constants)) return {ours, false};
  ++run.conflicts;
  const merge3_options &options = run.options;
  if (options.ask) return {ask(run, key, ours, theirs, constants), true};
  const char *value = settle(options.preference, ours, theirs);
  if (options.preference == PREFER_NONE) {
    note_conflict(run, key, base, ours, theirs, "");
  } else if (options.verbose) {
    const std::string settled = std::string("; --prefer ") + preference_name(options.preference) +
                                " took " + (value == ours ? "ours" : "theirs");
    note_conflict(run, key, base, ours, theirs, settled.c_str());
  }
  return {value, true};
}

// A key twice in one file has no one version to merge.
bool refuse_repeats(const keyed_file &file, FILE *err) {
  bool repeated = false;
  for (const list_node *node = list_first(file.repeats); node != nullptr; node = list_next(node)) {
    cmn_print(err, "korvid-cat: %s: key %s occurs %d times\n", cat_name(file.path).text,
              shown(list_name_text(node)).text, list_type_int(node));
    repeated = true;
  }
  return repeated;
}

const char *constants_of(const keyed_file &file) {
  return file.has_constants ? file.constants : nullptr;
}

// The constants line of the result, "" when it has none.
std::string merged_constants(merge_run &run, const keyed_files &keyed) {
  const key_outcome outcome =
      merge_key(run, CONST_KEYWORD, constants_of(keyed.files[BASE]),
                constants_of(keyed.files[OURS]), constants_of(keyed.files[THEIRS]), true);
  return outcome.value == nullptr ? "" : std::string(CONST_PREFIX) + outcome.value;
}

// Every key merged, in order, and written as it is settled: the result is
// never held whole a second time. false when it could not be written, or
// an answer did not come.
bool merge_entries(merge_run &run, const keyed_files &keyed, cat_output *out, FILE *err) {
  const list_node *node = list_first(keyed.keys);
  for (size_t number = 0; number < keyed_count(keyed) && node != nullptr;
       ++number, node = list_next(node)) {
    const char *key = list_name_text(node);
    const key_outcome outcome = merge_key(run, key, keyed_value(keyed.files[BASE], number),
                                          keyed_value(keyed.files[OURS], number),
                                          keyed_value(keyed.files[THEIRS], number), false);
    if (run.unanswered) return false;
    if (outcome.value != nullptr && !cat_write_entry(out, key, outcome.value, err)) return false;
  }
  return true;
}

// The last word on the conflicts, one line for the file: how many were
// left (and how to settle them), or settled by the preference.
void sum_up(const merge_run &run) {
  const long count = run.conflicts;
  if (count == 0 || run.options.ask) return;
  const char *conflicts = count == 1 ? "conflict" : "conflicts";
  if (run.options.preference == PREFER_NONE) {
    cmn_print(run.err,
              "korvid-cat: %s: %ld %s left, ours kept; settle %s with korvid-cat --merge3 "
              "BASE OURS THEIRS -o %s --ask (docs/git.md: \"Settling a conflict\")\n",
              run.name.text, count, conflicts, count == 1 ? "it" : "them",
              shown(run.settle_to.c_str()).text);
  } else {
    cmn_print(run.err, "korvid-cat: %s: %ld %s settled by --prefer %s\n", run.name.text, count,
              conflicts, preference_name(run.options.preference));
  }
}

// Writes the merge of the files read to the claimed output; the status of
// --merge3.
int write_merge(merge_run &run, const keyed_files &keyed, cat_output *out, FILE *err) {
  const std::string const_line = merged_constants(run, keyed);
  if (run.unanswered || !cat_begin_database(out, const_line.c_str(), err) ||
      !merge_entries(run, keyed, out, err) || cat_finish_database(out, err) != CAT_DONE) {
    return MERGE3_TROUBLE;
  }
  sum_up(run);
  const bool left = run.conflicts > 0 && run.options.preference == PREFER_NONE && !run.options.ask;
  return left ? MERGE3_CONFLICTS : MERGE3_CLEAN;
}

}  // namespace

// The output is claimed first, as korvid takes its own: a refusal comes
// before any file is read or merged.
int cat_merge3(const char *base_path, const char *ours_path, const char *theirs_path,
               const char *output, const merge3_options &options, FILE *err) {
  const cmn_unique<cat_output> out = cmn_make_unique<cat_output>();
  if (out == nullptr) {
    cmn_print(err, "korvid-cat: out of memory\n");
    return MERGE3_TROUBLE;
  }
  const char *written = output == nullptr ? ours_path : output;
  if (!cat_claim_output(out.get(), written, err)) return MERGE3_TROUBLE;
  // The file written is named as an output: "-" there is standard output.
  const shown_text name = options.name == nullptr ? cat_name_out(written) : shown(options.name);
  // The command that settles what is left writes a file: the one named,
  // or a file of the user's choosing when the result went to standard output.
  const bool to_standard_output =
      options.name == nullptr && std::strcmp(written, STANDARD_STREAM) == 0;
  const std::string settle_to =
      to_standard_output ? "OUT.bin"
                         : command_word(options.name == nullptr ? written : options.name);
  merge_run run{options, name, settle_to, standard_console(), err, 0, false};
  run.io.program = "korvid-cat";
  keyed_files keyed = keyed_files_of({ours_path, theirs_path, base_path});
  keyed.files[BASE].known_keys_only = true;
  int status = MERGE3_TROUBLE;
  if (read_keyed_files(keyed, err)) {
    bool repeated = false;
    for (const keyed_file &file : keyed.files) repeated = refuse_repeats(file, err) || repeated;
    if (!repeated) status = write_merge(run, keyed, out.get(), err);
  }
  free_keyed_files(keyed);
  cat_release_output(out.get());
  return status;
}
