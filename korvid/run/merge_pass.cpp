// The merge pass: the output's entries, then every acceptable input, merged
// into one list and written over the output file.
#include "merge_pass.h"

#include <cerrno>
#include <cstring>

#include "cmn_standard_streams.h"
#include "db_writer.h"
#include "merge_file.h"
#include "merge_rules.h"
#include "merge_walk.h"
#include "output_words.h"
#include "run_account.h"

namespace {

// MERGE_DONE (also for an input not read), or MERGE_OUT_OF_MEMORY. An
// input whose entries were merged goes into the account.
merge_status merge_input_of(const merge_input &input, list_header *merged, run_account *account,
                            const console &io) {
  if (input.fate == INPUT_NOT_READ) return MERGE_DONE;
  console_print(io, "\n READ the BINARY file %s\n", shown(input.name).text);
  switch (input.fate) {
    case INPUT_READ:
      break;
    case INPUT_UNREADABLE:
      report_unreadable(input.name, input.error, io);
      return MERGE_DONE;
    case INPUT_NOT_DATABASE:
      report_not_database(io, input.name);
      return MERGE_DONE;
    case INPUT_NO_MEMORY:
    case INPUT_NOT_READ:
      return MERGE_OUT_OF_MEMORY;
  }
  merge_tally tally{};
  const merge_status status =
      merge_database_bytes(io, input.name, input.bytes, input.size, merged, &tally);
  if (status == MERGE_DONE) account_input(account, input.name, tally);
  return status == MERGE_OUT_OF_MEMORY ? status : MERGE_DONE;
}

// The output's own entries were gathered when it was taken, from the bytes
// read then, never read a second time: a second read could fail, or find
// another file, and the merge would then replace the output with the other
// inputs alone. Its repeated keys are settled now, in file order, as the
// merge of any file settles them.
merge_status settle_output_repeats(const char *output_name, const output_file &output,
                                   run_entries *entries, run_account *account, const console &io) {
  if (!output.identity.exists) return MERGE_DONE;  // a new output: nothing to merge yet
  console_print(io, "\n READ the BINARY file %s\n", shown(output_name).text);
  merge_tally tally{};
  const merge_status status = settle_repeats(io, entries->merged, entries->output_repeats, &tally);
  account_output_repeats(account, tally);
  return status;
}

merge_status read_every_input(const run_request &request, const output_file &output,
                              run_entries *entries, run_account *account, const console &io) {
  merge_status status = settle_output_repeats(request.output_name, output, entries, account, io);
  input_walk inputs = inputs_begin(request, io);
  merge_input input;
  while (status == MERGE_DONE && inputs_next(&inputs, &input)) {
    status = merge_input_of(input, entries->merged, account, io);
  }
  return status;
}

// What of the output's bytes the merged file does not hold, though the
// output was sound: what no reader of the format sees or takes.
void report_not_kept(const char *output_shown, const database_verdict &verdict, const console &io) {
  const size_t hidden = verdict.hidden_text_lines;
  if (hidden > 0) {
    cmn_print(io.err,
              "korvid: %s: %zu stored %s text after four aligned spaces; no reader sees it, "
              "and it is not kept\n",
              output_shown, hidden, hidden == 1 ? "line holds" : "lines hold");
  }
  const size_t later = verdict.later_constants_lines;
  if (later > 0) {
    cmn_print(io.err,
              "korvid: %s: %zu constants %s after the first line %s not kept; only the first "
              "line gives the constants\n",
              output_shown, later, later == 1 ? "line" : "lines", later == 1 ? "is" : "are");
  }
}

bool report_out_of_memory(const char *output_name, const console &io) {
  console_print(io, "\n\nERROR: out of memory while merging; %s was not replaced.\n",
                shown(output_name).text);
  return false;
}

}  // namespace

bool take_output_entries(const char *output_name, output_file *output, run_entries *entries,
                         const console &io) {
  output_status status = take_output(output_name, output);
  if (status == OUTPUT_TAKEN) {
    entries->merged = list_init();
    entries->output_repeats = list_init();
    if (entries->merged == nullptr || entries->output_repeats == nullptr ||
        gather_entries_of(output->bytes.data(), output->bytes.size(), entries->merged,
                          entries->output_repeats, &output->verdict) != MERGE_DONE) {
      return report_out_of_memory(output_name, io);
    }
    status = verdict_on_output(output->verdict);
  }
  if (status == OUTPUT_TAKEN) return true;
  report_output_refusal(status, *output, output_name, io);
  return false;
}

bool merge_inputs(const run_request &request, const output_file &output, run_entries *entries,
                  run_account *account, const console &io) {
  if (read_every_input(request, output, entries, account, io) == MERGE_DONE) return true;
  return report_out_of_memory(request.output_name, io);
}

write_status save_database(const char *output_name, const output_file &output,
                           const char *const_line, list_header *list, const console &io) {
  const shown_text output_shown = shown(output_name);
  char reason[REPLACE_ERROR_SIZE];
  char warning[REPLACE_ERROR_SIZE];
  const write_status saved =
      write_database_over(output.target, output.identity, const_line, list, reason, warning);
  switch (saved) {
    case WRITE_DONE:
      report_not_kept(output_shown.text, output.verdict, io);
      if (warning[0] != '\0') {
        cmn_print(io.err, "korvid: %s: %s\n", output_shown.text, shown(warning).text);
      }
      break;
    case WRITE_FAILED:
      report_not_saved(output_name, reason, io);
      break;
    case WRITE_TARGET_CHANGED:
      console_print(io,
                    "\n\nERROR: output file %s was changed by another program during the merge; "
                    "it was not replaced.\n",
                    output_shown.text);
      break;
  }
  return saved;
}

void report_not_saved(const char *output_name, const char *reason, const console &io) {
  console_print(io, "\n ERROR: could not save the merged file %s: %s\n", shown(output_name).text,
                shown(reason).text);
}

bool save_merged(const char *output_name, const output_file &output,
                 const constants_line &constants, list_header *merged, const console &io) {
  console_print(io, "\n WRITE the MERGED BINARY file %s\n", shown(output_name).text);
  // What standard output holds goes out before the save: an interrupt once
  // the output is replaced ends the run at once, and a buffer would be lost.
  std::fflush(io.out);
  return save_database(output_name, output, constants.text, merged, io) == WRITE_DONE;
}

void release_entries(run_entries *entries) {
  list_free(&entries->merged);
  list_free(&entries->output_repeats);
}
