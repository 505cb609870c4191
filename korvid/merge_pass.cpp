// The merge pass: the output file taken and read, every acceptable input
// merged into one list, then the merged list written over the output file.
#include <sys/stat.h>

#include <cstring>

#include "db_io.h"
#include "driver.h"
#include "korvid.h"

namespace {

bool names_existing_object(const char *name) {
  struct stat status;
  return stat(name, &status) == 0;
}

void skip_input(const console &io) {
  std::fprintf(io.out, "\n    -> SKIPPING this file.\n\n");
}

// 0, or READ_OUT_OF_MEMORY when the merge can no longer be whole.
int read_input(const char *name, list_header *merged, const console &io) {
  if (!names_existing_object(name)) return 0;
  if (std::strstr(name, ".bin") == nullptr) {
    std::fprintf(io.out, "\n ERROR: File %s is not correct name format (*.bin).\n", name);
    skip_input(io);
    return 0;
  }
  std::fprintf(io.out, "\n READ the BINARY file %s\n", name);
  const int status = kv_crypt_binary_to_list(name, merged);
  if (status == READ_OUT_OF_MEMORY) return status;
  if (status != 0) {
    std::fprintf(io.out, "\n ERROR: File %s cannot be read.\n", name);
    skip_input(io);
  }
  return 0;
}

// The output file comes first in the input list. It was read at the start
// of the run and is merged from those bytes, never read a second time: a
// second read could fail, or find another file, and the merge would then
// replace the output with the other inputs alone.
int read_output(const run_request &request, const output_file &output, list_header *merged,
                const console &io) {
  if (!output.identity.exists) return 0;  // a new output: nothing to merge yet
  std::fprintf(io.out, "\n READ the BINARY file %s\n", request.output_name);
  return read_database_bytes(io, request.output_name, output.bytes.data(), output.bytes.size(),
                             merged);
}

int report_out_of_memory(const char *output_name, const console &io) {
  std::fprintf(io.out, "\n\nERROR: out of memory while merging; %s was not replaced.\n",
               output_name);
  return EXIT_NOT_SAVED;
}

// Every refusal leaves the output file as it was.
void report_refusal(output_status status, const char *output_name, const console &io) {
  const char *why = "";
  switch (status) {
    case OUTPUT_TAKEN:
      return;
    case OUTPUT_BUSY:
      why = "is being merged by another run";
      break;
    case OUTPUT_NOT_REGULAR:
      why = "is not a regular file";
      break;
    case OUTPUT_UNREADABLE:
      why = "cannot be read";
      break;
    case OUTPUT_NOT_WRITABLE:
      why = "is not writable";
      break;
    case OUTPUT_NOT_DATABASE:
      why = "is not a database file";
      break;
    case OUTPUT_DAMAGED:
      why = "has damaged lines";
      break;
  }
  std::fprintf(io.out, "\n\nERROR: output file %s %s; nothing was merged.\n", output_name, why);
}

}  // namespace

int merge_inputs(const run_request &request, const output_file &output, const console &io) {
  list_header *merged = list_init();
  if (merged == nullptr) return report_out_of_memory(request.output_name, io);
  int status = read_output(request, output, merged, io);
  // The output's own node is the first; the others are read from their files.
  const list_node *node = request.inputs->head;
  for (int i = 1; i < request.inputs->num && status == 0; ++i) {
    node = node->next;
    char input_name[NAME_SIZE] = {};
    std::snprintf(input_name, sizeof input_name, "%s", node->name);
    status = read_input(input_name, merged, io);
  }
  if (status == READ_OUT_OF_MEMORY) {
    list_free(&merged);
    return report_out_of_memory(request.output_name, io);
  }
  std::fprintf(io.out, "\n WRITE the MERGED BINARY file %s\n", request.output_name);
  const int saved = write_database_over(io, request.output_name, output.target, output.identity,
                                        haystack_const_line, merged);
  list_free(&merged);
  if (saved == WRITE_TARGET_CHANGED) {
    std::fprintf(io.out,
                 "\n\nERROR: output file %s was changed by another program during the merge; it "
                 "was not replaced.\n",
                 request.output_name);
  }
  return saved == 0 ? EXIT_DONE : EXIT_NOT_SAVED;
}

int korvid_main(int argc, char **argv, const console &io) {
  run_request request;
  if (!gather_run_request(argc, argv, io, request)) return EXIT_DONE;
  output_file output;
  int status = EXIT_NOT_SAVED;
  const output_status taken = take_output(request.output_name, &output);
  if (taken == OUTPUT_TAKEN) {
    settle_constants(output.bytes.data(), output.bytes.size(), request.zoom_flag, io);
    status = merge_inputs(request, output, io);
  } else {
    report_refusal(taken, request.output_name, io);
  }
  release_output(&output);
  list_free(&request.inputs);
  return status;
}
