// The merge pass: the output's entries, then every acceptable input, merged
// into one list and written over the output file.
#include "merge_pass.h"

#include <cstring>

#include "db_writer.h"
#include "korvid.h"
#include "merge_file.h"
#include "merge_rules.h"

namespace {

// MERGE_DONE (also for a skipped input), or MERGE_OUT_OF_MEMORY.
merge_status read_input(const char *name, const char *output_name, file_bytes &buffer,
                        list_header *merged, const console &io) {
  if (look_at_input(name, output_name, io) != INPUT_TO_READ) return MERGE_DONE;
  console_print(io, "\n READ the BINARY file %s\n", shown(name).text);
  const merge_status status = merge_database_file(io, name, buffer, merged);
  if (status != MERGE_UNREADABLE) return status;
  report_unreadable(name, io);
  return MERGE_DONE;
}

// The output file comes first in the input list. It was read at the start
// of the run and is merged from those bytes, never read a second time: a
// second read could fail, or find another file, and the merge would then
// replace the output with the other inputs alone.
merge_status read_output(const run_request &request, const output_file &output, list_header *merged,
                         const console &io) {
  if (!output.identity.exists) return MERGE_DONE;  // a new output: nothing to merge yet
  console_print(io, "\n READ the BINARY file %s\n", shown(request.output_name).text);
  // The output was judged whole when it was taken: what its merge passes
  // over is said once the merged file has replaced it.
  passed_over passed;
  return merge_entries_of(io, request.output_name, output.bytes.data(), output.bytes.size(), merged,
                          &passed);
}

merge_status read_every_input(const run_request &request, const output_file &output,
                              list_header *merged, const console &io) {
  merge_status status = read_output(request, output, merged, io);
  // One buffer for every input file, so that its memory is touched once.
  file_bytes buffer;
  // The first name is the output's own, merged above.
  const list_node *node = list_next(list_first(request.inputs));
  for (; node != nullptr && status == MERGE_DONE; node = list_next(node)) {
    char input_name[NAME_SIZE] = {};
    std::snprintf(input_name, sizeof input_name, "%s", list_name_text(node));
    status = read_input(input_name, request.output_name, buffer, merged, io);
  }
  return status;
}

// What of the output's bytes the merged file does not hold, though the
// output was sound: what no reader of the format sees or takes.
void report_not_kept(const char *output_shown, const database_verdict &verdict, const console &io) {
  const size_t hidden = verdict.hidden_text_lines;
  if (hidden > 0) {
    std::fprintf(io.err,
                 "korvid: %s: %zu stored %s text after four aligned spaces; no reader sees it, "
                 "and it is not kept\n",
                 output_shown, hidden, hidden == 1 ? "line holds" : "lines hold");
  }
  const size_t later = verdict.later_constants_lines;
  if (later > 0) {
    std::fprintf(io.err,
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

bool merge_inputs(const run_request &request, const output_file &output, const console &io) {
  list_header *merged = list_init();
  if (merged == nullptr) return report_out_of_memory(request.output_name, io);
  if (read_every_input(request, output, merged, io) != MERGE_DONE) {
    list_free(&merged);
    return report_out_of_memory(request.output_name, io);
  }
  const shown_text output_shown = shown(request.output_name);
  console_print(io, "\n WRITE the MERGED BINARY file %s\n", output_shown.text);
  char reason[REPLACE_ERROR_SIZE];
  char warning[REPLACE_ERROR_SIZE];
  const write_status saved = write_database_over(output.target, output.identity,
                                                 haystack_const_line, merged, reason, warning);
  if (saved == WRITE_FAILED) {
    console_print(io, "\n ERROR: could not save the merged file %s: %s\n", output_shown.text,
                  shown(reason).text);
  }
  if (saved == WRITE_DONE) {
    report_not_kept(output_shown.text, output.verdict, io);
    if (warning[0] != '\0') {
      std::fprintf(io.err, "korvid: %s: %s\n", output_shown.text, shown(warning).text);
    }
  }
  list_free(&merged);
  if (saved == WRITE_TARGET_CHANGED) {
    console_print(io,
                  "\n\nERROR: output file %s was changed by another program during the merge; it "
                  "was not replaced.\n",
                  output_shown.text);
  }
  return saved == WRITE_DONE;
}
