// One whole run: the command line, then the output taken with its entries,
// the constants settled, the inputs merged and the merged file saved.
#include "korvid_main.h"

#include <cstdio>

#include "command_line.h"
#include "constants_step.h"
#include "interrupt_notice.h"
#include "merge_pass.h"
#include "output_file.h"

static_assert(INTERRUPTED_AFTER_SAVE_STATUS == EXIT_DONE,
              "an interrupt after the save ends as a saved run");

namespace {

// The run once its command line is gathered. true when the output was
// replaced by the merged file.
bool merge_and_save(const run_request &request, const console &io) {
  // From the moment the output is taken an interrupt says what it left:
  // the output as it was, or once the save has replaced it, the merge.
  say_output_kept_on_interrupt("korvid", request.output_name, "the merge");
  output_file output;
  run_entries entries{};
  bool saved = false;
  // The output first: locked against other runs, read whole once, judged
  // as its entries are gathered. Nothing is asked before it is taken.
  if (take_output_entries(request.output_name, &output, &entries, io)) {
    run_account account{};
    account.output_new = !output.identity.exists;
    account.held_before = entries.merged->num;
    // A new output is said before any question: a mistyped name shows at once.
    if (account.output_new) report_new_output(io, request.output_name);
    const constants_line constants =
        settle_constants(output.bytes.data(), output.bytes.size(), request.zoom_flag, io);
    // The output's bytes have given all they hold; the inputs may use their room.
    file_bytes().swap(output.bytes);
    saved = merge_inputs(request, output, &entries, &account, io) &&
            save_merged(request.output_name, output, constants, entries.merged, io);
    if (saved) report_account(io, request.output_name, account, entries.merged->num);
  }
  release_entries(&entries);
  release_output(&output);
  return saved;
}

}  // namespace

int korvid_main(int argc, char **argv, const console &io) {
  run_request request;
  switch (gather_run_request(argc, argv, io, request)) {
    case REQUEST_READY:
      break;
    case REQUEST_ANSWERED:
      return EXIT_DONE;
    case REQUEST_UNUSABLE:
      return EXIT_BAD_COMMAND;
    case REQUEST_FAILED:
      return EXIT_NOT_SAVED;
  }
  const bool saved = merge_and_save(request, io);
  list_free(&request.inputs);
  return saved ? EXIT_DONE : EXIT_NOT_SAVED;
}
