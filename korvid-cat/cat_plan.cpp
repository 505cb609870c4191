// korvid-cat --plan: what a korvid run would do, read from its own command
// line and its files as the run reads them, with nothing written and no
// lock taken.
//
// A run's questions and its result depend on the answers given, so three
// runs are followed side by side, each key looked up once: with standing
// choice 1 (the latest date), with 2 (the earliest), and with 3 (always
// ask) where every answer keeps the entry already held. The third tells
// which duplicates korvid asks about; the first two what each standing
// choice keeps.
#include "cat_plan.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cat_files.h"
#include "cat_keyed.h"
#include "cat_records.h"
#include "cmn_memory.h"
#include "cmn_standard_streams.h"
#include "command_line.h"
#include "const_reader.h"
#include "entry_fields.h"
#include "line_codec.h"
#include "merge_rules.h"
#include "merge_walk.h"
#include "output_file.h"
#include "output_words.h"

namespace {

constexpr size_t NO_TEXT = SIZE_MAX;

// The constants a merged file begins with when its output has none.
constexpr char DEFAULT_CONSTANTS[] = "0.010000,0.010000,0.010000,0.010000,0.010000";

// The value each followed run holds for a key, as offsets into the plan's
// texts.
struct held_values {
  size_t asked;     // always ask, every answer keeping the entry held: the first value
  size_t latest;    // standing choice 1
  size_t earliest;  // standing choice 2
  size_t file;      // the file the first value came from, by its number in reading order
};

struct file_counts {
  long added;
  long identical;
  long asked;
};

// A file the run reads: its name as shown and as given (for records, which
// write names their own way), and how many keys it adds (for the output,
// the entries it holds).
struct file_read {
  std::string name;
  std::string given;
  long added;
};

// Values kept in blocks that never move: a value is written once and found
// by its offset, and a block more is all a new one may cost, where a
// growing array would copy all the values so far, again and again. Blocks
// are large, from the system's huge pages (cmn_bytes), as the list's are.
constexpr int TEXT_BLOCK_BITS = 22;
constexpr size_t TEXT_BLOCK_SIZE = size_t{1} << TEXT_BLOCK_BITS;

struct plan_texts {
  std::vector<cmn_bytes> blocks;
  size_t used = TEXT_BLOCK_SIZE;  // of the last block
};

// What each key holds, by key number, in blocks of the same kind: a few
// large blocks, where small ones would cost an allocation every few keys.
constexpr int HELD_BLOCK_BITS = 16;
constexpr size_t HELD_BLOCK_SIZE = size_t{1} << HELD_BLOCK_BITS;

using held_block = std::vector<held_values, cmn_allocator<held_values>>;

struct plan_held {
  std::vector<held_block> blocks;
  size_t count = 0;
};

// The plan's standard output, gathered and written in large pieces: a
// million lines written a piece at a time cost more than all the reading.
constexpr size_t PENDING_ROOM = size_t{1} << 16;

struct pending_lines {
  cmn_bytes text = cmn_bytes(PENDING_ROOM);
  size_t used = 0;
};

struct plan_run {
  plan_form form;
  FILE *out;
  console io;         // korvid's messages, all on standard error
  list_header *keys;  // key to its number (nature 125)
  plan_held held;     // by key number
  plan_texts texts;   // the values held, each NUL-terminated
  long entries;
  long questions;
  std::vector<file_read> files;  // in reading order, the output first when it exists
  pending_lines pending;         // not yet written to out
  record_writer *records;        // PLAN_AS_RECORDS: where each entry goes
  bool output_side;              // the file read is the output
  const char *file;              // its name
  size_t line;                   // the stored line of the entry read
};

const char *text_at(const plan_run &plan, size_t at) {
  const cmn_bytes &block = plan.texts.blocks[at >> TEXT_BLOCK_BITS];
  return reinterpret_cast<const char *>(block.data()) + (at & (TEXT_BLOCK_SIZE - 1));
}

held_values &held_of(plan_held &held, size_t number) {
  return held.blocks[number >> HELD_BLOCK_BITS][number & (HELD_BLOCK_SIZE - 1)];
}

// Room for the next key's values. Throws std::bad_alloc when memory runs out.
held_values &hold_new_key(plan_held &held) {
  if (held.count == held.blocks.size() * HELD_BLOCK_SIZE) {
    held.blocks.emplace_back(HELD_BLOCK_SIZE);
  }
  return held_of(held, held.count++);
}

// Throws std::bad_alloc when memory runs out.
size_t keep_text(plan_run &plan, const char *value) {
  plan_texts &texts = plan.texts;
  const size_t size = std::strlen(value) + 1;  // a value fits a block many times over
  if (TEXT_BLOCK_SIZE - texts.used < size) {
    texts.blocks.emplace_back(TEXT_BLOCK_SIZE);
    texts.used = 0;
  }
  const size_t at = ((texts.blocks.size() - 1) << TEXT_BLOCK_BITS) | texts.used;
  std::memcpy(texts.blocks.back().data() + texts.used, value, size);
  texts.used += size;
  return at;
}

void flush_lines(plan_run &plan) {
  std::fwrite(plan.pending.text.data(), 1, plan.pending.used, plan.out);
  plan.pending.used = 0;
}

void say(plan_run &plan, std::string_view text) {
  pending_lines &pending = plan.pending;
  if (PENDING_ROOM - pending.used < text.size()) {
    flush_lines(plan);
    if (text.size() > PENDING_ROOM) {
      std::fwrite(text.data(), 1, text.size(), plan.out);
      return;
    }
  }
  std::memcpy(pending.text.data() + pending.used, text.data(), text.size());
  pending.used += text.size();
}

// A value as the plan shows it: without the spaces that decoding appends.
void say_value(plan_run &plan, const char *value) {
  say(plan, std::string_view(value, unpadded_length(value)));
}

void say_entry(plan_run &plan, std::string_view mark, const char *key, const char *value) {
  say(plan, mark);
  say(plan, key);
  say(plan, ",");
  say_value(plan, value);
}

bool lines_shown(const plan_run &plan) {
  return plan.form == PLAN_LINES;
}

bool counts_shown(const plan_run &plan) {
  return plan.form == PLAN_LINES || plan.form == PLAN_SUMMARY;
}

const char *side_of(const plan_run &plan) {
  return plan.output_side ? "output" : "input";
}

// The value held before an entry, and the file it came from, for its
// record; null for an entry whose key is new.
struct held_before {
  const char *value;
  const char *file;
};

// One entry as a plan record: what it does, the value held before it and
// its file (but for an entry of a new key) and what each standing choice
// holds after it, without the padding of decoding.
void record_entry(plan_run &plan, const char *key, const char *action, const char *value,
                  const held_before &held, const char *latest, const char *earliest) {
  record_writer *records = plan.records;
  begin_record(records);
  record_text(records, PLAN_SIDE, side_of(plan));
  record_text(records, PLAN_FILE, plan.file);
  record_number(records, PLAN_LINE, plan.line);
  record_text(records, PLAN_KEY, key);
  record_text(records, PLAN_ACTION, action);
  record_text(records, PLAN_VALUE, value, unpadded_length(value));
  if (held.value != nullptr) {
    record_text(records, PLAN_HELD, held.value, unpadded_length(held.value));
    record_text(records, PLAN_HELD_FILE, held.file);
  }
  record_text(records, PLAN_LATEST, latest, unpadded_length(latest));
  record_text(records, PLAN_EARLIEST, earliest, unpadded_length(earliest));
  end_record(records);
}

// A record of the output itself, or of a constants line: side, file, the
// stored line when there is one (0 for none), the action and its value.
void record_fact(plan_run &plan, const char *file, size_t line, const char *action,
                 const char *value) {
  record_writer *records = plan.records;
  begin_record(records);
  record_text(records, PLAN_SIDE, side_of(plan));
  record_text(records, PLAN_FILE, file);
  if (line > 0) record_number(records, PLAN_LINE, line);
  if (value != nullptr) record_text(records, PLAN_KEY, CONST_KEYWORD);
  record_text(records, PLAN_ACTION, action);
  if (value != nullptr) record_text(records, PLAN_VALUE, value, unpadded_length(value));
  end_record(records);
}

int date_of(const char *value) {
  entry_fields fields;
  split_fields(value, &fields);
  return date_number(fields.date);
}

// A value met by the followed runs: its text, its date number once a
// choice needs it, and where the plan keeps it once a run holds it.
struct met_value {
  const char *text;
  bool dated;
  int date;
  size_t at;  // NO_TEXT until kept
};

int date_of(met_value &value) {
  if (!value.dated) {
    value.date = date_of(value.text);
    value.dated = true;
  }
  return value.date;
}

// The value a standing choice holds after meeting value: the merge's own
// date rule.
size_t after_choice(plan_run &plan, date_choice choice, size_t held, met_value &value) {
  const char *held_text = text_at(plan, held);
  if (std::strcmp(held_text, value.text) == 0) return held;
  if (!date_choice_takes_second(choice, date_of(held_text), date_of(value))) return held;
  if (value.at == NO_TEXT) value.at = keep_text(plan, value.text);
  return value.at;
}

// The file being read, by its number in reading order.
size_t file_number(const plan_run &plan) {
  return plan.files.size() - 1;
}

// An entry of a new key: one the output holds ("  key,value"), or one an
// input adds ("+ key,value").
void plan_new_key(plan_run &plan, const batch_entry &entry, file_counts *counts) {
  int number = static_cast<int>(plan.held.count);
  list_append(plan.keys, NATURE_STR_INT, entry.key, &number);
  const size_t at = keep_text(plan, entry.value);
  hold_new_key(plan.held) = {at, at, at, file_number(plan)};
  ++plan.entries;
  ++counts->added;
  if (plan.records != nullptr) {
    record_entry(plan, entry.key, plan.output_side ? "held" : "added", entry.value,
                 held_before{nullptr, nullptr}, entry.value, entry.value);
  }
  if (lines_shown(plan)) {
    say_entry(plan, plan.output_side ? "  " : "+ ", entry.key, entry.value);
    say(plan, "\n");
  }
}

void plan_duplicate(plan_run &plan, const batch_entry &entry, int number, file_counts *counts) {
  held_values &held = held_of(plan.held, static_cast<size_t>(number));
  const char *value = entry.value;
  const bool asked = std::strcmp(text_at(plan, held.asked), value) != 0;
  met_value met{value, false, 0, NO_TEXT};
  const size_t before_latest = held.latest;
  const size_t before_earliest = held.earliest;
  held.latest = after_choice(plan, DATE_CHOICE_LATEST, held.latest, met);
  held.earliest = after_choice(plan, DATE_CHOICE_EARLIEST, held.earliest, met);
  const bool choices_differ = std::strcmp(text_at(plan, before_latest), value) != 0 ||
                              std::strcmp(text_at(plan, before_earliest), value) != 0;
  if (asked) {
    ++counts->asked;
    ++plan.questions;
  } else {
    ++counts->identical;
  }
  const file_read &held_file = plan.files[held.file];
  if (plan.records != nullptr) {
    record_entry(plan, entry.key, asked ? "asked" : "identical", value,
                 held_before{text_at(plan, held.asked), held_file.given.c_str()},
                 text_at(plan, held.latest), text_at(plan, held.earliest));
  }
  if (!lines_shown(plan)) return;
  const char *first = text_at(plan, held.asked);
  if (asked) {
    // Both sides of the question, each with the file it came from.
    say(plan, "? ");
    say(plan, entry.key);
    say(plan, ": held ");
    say_value(plan, first);
    say(plan, " from ");
    say(plan, held_file.name);
    say(plan, "; new ");
    say_value(plan, value);
    say(plan, " from ");
    say(plan, plan.files.back().name);
  } else {
    say_entry(plan, "= ", entry.key, value);
  }
  // What each standing choice keeps, where its run held something else.
  if (asked || choices_differ) {
    const char *latest = text_at(plan, held.latest);
    const char *earliest = text_at(plan, held.earliest);
    say(plan, "; latest keeps ");
    say_value(plan, latest);
    say(plan, "; earliest keeps ");
    say_value(plan, earliest);
  }
  say(plan, "\n");
}

// The constants of the first line of bytes, when it is a constants line,
// into constants (CONST_LINE_SIZE bytes): korvid keeps the output's and
// uses no input's.
bool first_constants(const unsigned char *bytes, size_t size, char *constants) {
  return read_constants_bytes(bytes, size, constants) == CONSTANTS_FOUND;
}

// The entries of one file's bytes, each key looked up once as a merge
// looks it up. false when memory ran out.
bool plan_entries(plan_run &plan, const char *name, const unsigned char *bytes, size_t size,
                  file_counts *counts) {
  entry_walk walk;
  if (!entries_begin(&walk, bytes, size, plan.keys, &plan.io, name, nullptr)) return false;
  char constants[CONST_LINE_SIZE];
  if (walk.line == 1 && plan.records != nullptr && first_constants(bytes, size, constants)) {
    record_fact(plan, name, 1, plan.output_side ? "constants_kept" : "constants_not_used",
                constants);
  }
  while (const batch_entry *entry = entries_next(&walk)) {
    plan.line = walk.line;
    int number = 0;
    if (list_search_ready(plan.keys, NATURE_STR_INT, entry->key, &entry->lookup, &number) == 0) {
      plan_new_key(plan, *entry, counts);
    } else {
      plan_duplicate(plan, *entry, number, counts);
    }
    if (list_out_of_memory(plan.keys) != 0) return false;
  }
  entries_end(&walk);
  report_passed_over(plan.io, name, walk.passed);
  return true;
}

// One file of the run, its counts said after its lines: the output's as
// what it holds, an input's as what it adds. The output's own passed-over
// lines are none: korvid refuses a damaged output.
bool plan_file(plan_run &plan, const char *name, const unsigned char *bytes, size_t size) {
  const std::string shown_name = shown(name).text;
  if (lines_shown(plan))
    say(plan, shown_name + (plan.output_side ? ", the output, holds:\n" : ":\n"));
  plan.file = name;
  plan.files.push_back(file_read{shown_name, name, 0});
  file_counts counts{0, 0, 0};
  if (!plan_entries(plan, name, bytes, size, &counts)) return false;
  if (counts_shown(plan)) {
    say(plan, shown_name + ": " + std::to_string(counts.added) +
                  (plan.output_side ? (counts.added == 1 ? " entry held, " : " entries held, ")
                                    : " added, ") +
                  std::to_string(counts.identical) + " identical, " + std::to_string(counts.asked) +
                  " to ask about\n");
  }
  plan.files.back().added = counts.added;
  return true;
}

// An output that does not exist yet: the run makes it.
void plan_new_output(plan_run &plan, const char *name) {
  if (plan.records != nullptr) record_fact(plan, name, 0, "new", nullptr);
  if (counts_shown(plan)) {
    say(plan,
        std::string(shown(name).text) + ", the output, does not exist: korvid makes it new\n");
  }
}

// Whether the merged file keeps the output's own constants: else it gets
// the defaults.
bool keeps_own_constants(const output_file &output) {
  char constants[CONST_LINE_SIZE];
  return output.identity.exists &&
         first_constants(output.bytes.data(), output.bytes.size(), constants);
}

// The constants the merged file begins with: the output's own, or the
// defaults when it has none, zoomed when -z asks for it. An input's
// constants are never used.
void say_constants(plan_run &plan, const char *name, const output_file &output, bool zoomed) {
  const bool kept = keeps_own_constants(output);
  if (plan.records != nullptr && zoomed) record_fact(plan, name, 0, "constants_zoomed", nullptr);
  if (!counts_shown(plan)) return;
  const std::string shown_name = shown(name).text;
  say(plan, "plan: constants: " +
                (kept ? shown_name + "'s own are kept"
                      : std::string("the defaults ") + DEFAULT_CONSTANTS + ", as " + shown_name +
                            (output.identity.exists ? " has none" : " is new")) +
                (zoomed ? ", zoomed by the value -z asks for" : "") +
                "; the inputs' constants are not used\n");
}

void say_totals(plan_run &plan, bool output_exists) {
  if (!counts_shown(plan)) return;
  std::string totals = "plan: " + std::to_string(plan.entries) +
                       (plan.entries == 1 ? " entry" : " entries") + " in the result";
  size_t first_input = 0;
  if (output_exists) {
    totals += ": " + plan.files[0].name + " holds " + std::to_string(plan.files[0].added);
    first_input = 1;
  }
  totals += first_input == plan.files.size() ? "; no input is read" : "; added:";
  for (size_t i = first_input; i < plan.files.size(); ++i) {
    totals += (i == first_input ? " " : ", ") + plan.files[i].name + " " +
              std::to_string(plan.files[i].added);
  }
  totals += "\nplan: ";
  if (plan.questions == 0) {
    totals += "no questions: no duplicate differs from the entry held\n";
  } else {
    // The menu comes at the first duplicate that differs, the same in every
    // run; after it, the runs part.
    totals +=
        "korvid asks for a standing choice at the first duplicate that differs; 1 or 2 (by "
        "date) then settles every one, and 3 (always ask) puts " +
        std::to_string(plan.questions) + (plan.questions == 1 ? " question" : " questions") +
        " when every answer keeps the entry held (taking a new entry can change which "
        "later duplicates differ)\n";
  }
  say(plan, totals);
}

// Every input of the request after the output, as the merge pass takes
// them. false when memory ran out.
bool plan_inputs(plan_run &plan, const run_request &request) {
  plan.output_side = false;
  input_walk inputs = inputs_begin(request, plan.io);
  merge_input input;
  while (inputs_next(&inputs, &input)) {
    switch (input.fate) {
      case INPUT_READ:
        if (!plan_file(plan, input.name, input.bytes, input.size)) return false;
        continue;
      case INPUT_UNREADABLE:
        report_unreadable(input.name, input.error, plan.io);
        continue;
      case INPUT_NOT_DATABASE:
        report_not_database(plan.io, input.name);
        continue;
      case INPUT_NO_MEMORY:
        return false;
      case INPUT_NOT_READ:
        continue;
    }
  }
  return true;
}

int out_of_memory() {
  cmn_print(stderr, "korvid-cat: out of memory; no plan\n");
  return CAT_FILE_FAILED;
}

// Throws std::bad_alloc when the plan's own records outgrow memory.
int plan_run_of(const run_request &request, const output_file &output, plan_run &plan) {
  plan.output_side = true;
  if (!output.identity.exists) plan_new_output(plan, request.output_name);
  if (plan.records != nullptr && !keeps_own_constants(output)) {
    record_fact(plan, request.output_name, 0, "constants_default", DEFAULT_CONSTANTS);
  }
  if (output.identity.exists &&
      !plan_file(plan, request.output_name, output.bytes.data(), output.bytes.size())) {
    return out_of_memory();
  }
  if (!plan_inputs(plan, request)) return out_of_memory();
  say_totals(plan, output.identity.exists);
  plan.output_side = true;  // the constants are the output's
  say_constants(plan, request.output_name, output, request.zoom_flag != 0);
  flush_lines(plan);
  if (plan.form == PLAN_QUIET) return plan.questions > 0 ? PLAN_WOULD_ASK : CAT_DONE;
  return CAT_DONE;
}

}  // namespace

int cat_plan(int argc, char **argv, plan_form form, FILE *out, record_writer *records) {
  // korvid's own texts go where a plan's messages go: standard error.
  const console io{stdin, stderr, stderr, false};
  run_request request;
  switch (gather_run_request(argc, argv, io, request)) {
    case REQUEST_READY:
      break;
    case REQUEST_ANSWERED:
      return CAT_DONE;
    case REQUEST_UNUSABLE:
      return CAT_BAD_USAGE;
    case REQUEST_FAILED:
      return CAT_FILE_FAILED;
  }
  if (request.zoom_flag != 0) {
    cmn_print(stderr,
              "korvid-cat: -z is passed over: zooming changes the constants, not which "
              "entries are merged\n");
  }
  output_file output;
  const output_status looked = look_at_output(request.output_name, &output);
  int status = CAT_FILE_FAILED;
  if (looked != OUTPUT_TAKEN) {
    report_output_refusal(looked, output, request.output_name, io);
  } else {
    list_header *keys = list_init();
    try {
      plan_run plan{form, out, io, keys, {}, {}, 0, 0, {}, {}, records, true, "", 0};
      status = keys == nullptr ? out_of_memory() : plan_run_of(request, output, plan);
    } catch (const std::bad_alloc &) {
      status = out_of_memory();
    }
    list_free(&keys);
  }
  list_free(&request.inputs);
  return status;
}
