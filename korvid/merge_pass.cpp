// The merge pass: every acceptable input into one merged list, then the
// merged list into the output file.
#include <sys/stat.h>

#include <cstring>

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

void read_input(const char *name, list_header *merged, const console &io) {
  if (!names_existing_object(name)) return;
  if (std::strstr(name, ".bin") == nullptr) {
    std::fprintf(io.out, "\n ERROR: File %s is not correct name format (*.bin).\n", name);
    skip_input(io);
    return;
  }
  std::fprintf(io.out, "\n READ the BINARY file %s\n", name);
  if (kv_crypt_binary_to_list(name, merged) != 0) {
    std::fprintf(io.out, "\n ERROR: File %s cannot be read.\n", name);
    skip_input(io);
  }
}

// The output file is read first and replaced at the end: one that cannot be
// read, or that does not hold database lines, would be lost by the merge.
bool output_may_be_replaced(const char *output_name, const console &io) {
  switch (kv_crypt_binary_check_start(output_name)) {
    case DATABASE_SOUND:
      return true;
    case DATABASE_UNREADABLE:
      std::fprintf(io.out, "\n\nERROR: output file %s cannot be read; nothing was merged.\n",
                   output_name);
      return false;
    case DATABASE_MALFORMED:
      std::fprintf(io.out,
                   "\n\nERROR: output file %s is not a database file; nothing was merged.\n",
                   output_name);
      return false;
  }
  return false;
}

}  // namespace

int merge_inputs(const run_request &request, const console &io) {
  list_header *merged = list_init();
  if (merged == nullptr) return EXIT_NOT_SAVED;
  const list_node *node = request.inputs->head;
  for (int i = 0; i < request.inputs->num; ++i, node = node->next) {
    char input_name[NAME_SIZE] = {};
    std::snprintf(input_name, sizeof input_name, "%s", node->name);
    read_input(input_name, merged, io);
  }
  std::fprintf(io.out, "\n WRITE the MERGED BINARY file %s\n", request.output_name);
  const int saved = kv_crypt_list_to_binary(request.output_name, merged);
  list_free(&merged);
  return saved == 0 ? EXIT_DONE : EXIT_NOT_SAVED;
}

int korvid_main(int argc, char **argv, const console &io) {
  run_request request;
  if (!gather_run_request(argc, argv, io, request)) return EXIT_DONE;
  int status = EXIT_NOT_SAVED;
  if (output_may_be_replaced(request.output_name, io)) {
    settle_constants(request.output_name, request.zoom_flag, io);
    status = merge_inputs(request, io);
  }
  list_free(&request.inputs);
  return status;
}
