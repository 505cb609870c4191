// One whole run: the command line, the output taken, the constants, the
// merge pass.
#include "korvid_main.h"

#include <cstdio>
#include <cstring>

#include "command_line.h"
#include "constants_step.h"
#include "interrupt_cleanup.h"
#include "merge_pass.h"
#include "output_file.h"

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
  // From here an interrupt says what it left: the output as it was.
  char interrupted[sizeof(shown_text) + 64];
  std::snprintf(interrupted, sizeof interrupted, "korvid: interrupted; %s was not replaced.\n",
                shown(request.output_name).text);
  say_on_interrupt(interrupted);
  // The output is taken before anything else: locked against other runs and
  // read whole, once. The constants and its entries come from those bytes.
  output_file output;
  bool saved = false;
  const output_status taken = take_output(request.output_name, &output);
  if (taken == OUTPUT_TAKEN) {
    settle_constants(output.bytes.data(), output.bytes.size(), request.zoom_flag, io);
    saved = merge_inputs(request, output, io);
  } else {
    report_output_refusal(taken, output, request.output_name, io);
  }
  release_output(&output);
  list_free(&request.inputs);
  return saved ? EXIT_DONE : EXIT_NOT_SAVED;
}
