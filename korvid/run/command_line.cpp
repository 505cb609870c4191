// The command line: korvid outfile [-z] [-f filename] [file1.bin ...]
#include "command_line.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "cmnUtility.h"
#include "db_format.h"
#include "file_load.h"
#include "korvid.h"

namespace {

constexpr char BIN_SUFFIX[] = ".bin";

bool has_bin_suffix(const char *name) {
  const char *dot = std::strrchr(name, '.');
  return dot != nullptr && std::strcmp(dot, BIN_SUFFIX) == 0;
}

void report_long_name(const char *name, const console &io) {
  console_print(io, "\n\nERROR: file name longer than %d characters: %s\n", TEXT_MAX,
                shown(name).text);
}

// Every name ends up in a list node, which holds at most TEXT_MAX characters;
// a longer name would be cut and then name another file, so it is refused.
bool name_fits(const char *name, const console &io) {
  if (std::strlen(name) <= TEXT_MAX) return true;
  report_long_name(name, io);
  return false;
}

void append_name(list_header *inputs, const char *name) {
  list_append(inputs, NATURE_STR_STR, name, "");
}

// The next line of a list file's bytes from *offset on, without its line
// feed and without a carriage return before it, so that a list written on
// Windows gives the same names as one written here. false at the end.
bool next_list_line(const file_bytes &bytes, size_t *offset, std::string_view *line) {
  if (*offset >= bytes.size()) return false;
  const char *start = reinterpret_cast<const char *>(bytes.data()) + *offset;
  const size_t rest = bytes.size() - *offset;
  const void *feed = std::memchr(start, '\n', rest);
  size_t length =
      feed == nullptr ? rest : static_cast<size_t>(static_cast<const char *>(feed) - start);
  *offset += feed == nullptr ? length : length + 1;
  if (feed != nullptr && length > 0 && start[length - 1] == '\r') --length;
  *line = std::string_view(start, length);
  return true;
}

// Refuses a list-file line too long to be a name; the console shows it cut.
void report_long_line(std::string_view line, const console &io) {
  char text[SHOWN_TEXT_MAX + 2] = {};
  std::memcpy(text, line.data(), std::min(line.size(), SHOWN_TEXT_MAX + 1));
  report_long_name(text, io);
}

// Appends one name per line of the list file. A line longer than a name may
// be ends the run, as an overlong name on the command line does: cut short
// or split, it could name another file. Only a regular file is read, and it
// is read whole: a FIFO without a writer or an endless device is refused
// at once, never waited on or read for ever.
bool append_list_file(const char *list_file_name, list_header *inputs, const console &io) {
  file_bytes bytes;
  if (load_file(list_file_name, bytes) != FILE_LOADED) {
    console_print(io, "\nERROR opening input file: %s.\n\n", shown(list_file_name).text);
    return false;
  }
  size_t offset = 0;
  std::string_view line;
  while (next_list_line(bytes, &offset, &line)) {
    if (line.size() > static_cast<size_t>(TEXT_MAX)) {
      report_long_line(line, io);
      return false;
    }
    char name[TEXT_MAX + 1] = {};
    std::memcpy(name, line.data(), line.size());
    append_name(inputs, name);
  }
  return true;
}

enum source_mode { NO_INPUT = 0, FROM_LIST_FILE = 1, FROM_COMMAND_LINE = 2 };

}  // namespace

void usage(const console &io) {
  console_print(io, "\n\nUSAGE: tessun outfile [-z] [-f filename] [file1.bin file2.bin ...]");
  console_print(io, "\n  outfile     - output file to which input files will be appended");
  console_print(io, "\n  -z dvalue   - zoom  (multiply constants in header by dvalue)");
  console_print(io, "\n  -f filename - filename is file with list of input files");
  console_print(io, "\n  or list each input filename\n\n");
}

request_outcome gather_run_request(int argc, char **argv, const console &io, run_request &request) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    usage(io);
    return REQUEST_ANSWERED;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    console_print(io, "korvid %s\n", KORVID_VERSION);
    return REQUEST_ANSWERED;
  }
  if (argc < 3 || argv[1][0] == '-') {
    usage(io);
    return REQUEST_UNUSABLE;
  }
  std::memset(haystack_const_line, 0, sizeof haystack_const_line);
  std::memset(&request, 0, sizeof request);

  if (!name_fits(argv[1], io)) return REQUEST_UNUSABLE;
  std::strcpy(request.output_name, argv[1]);
  if (!has_bin_suffix(request.output_name)) {
    console_print(io, "\n\nERROR: outfile must have suffix of '.bin' \n");
    return REQUEST_UNUSABLE;
  }

  // The command line is checked whole before the list file is read.
  source_mode mode = NO_INPUT;
  const char *list_file_name = nullptr;
  for (int i = 2; i < argc && mode != FROM_LIST_FILE; ++i) {
    if (std::strcmp(argv[i], "-z") == 0) continue;
    if (std::strcmp(argv[i], "-f") == 0 && i + 1 < argc) {
      mode = FROM_LIST_FILE;
      list_file_name = argv[i + 1];
    } else if (name_fits(argv[i], io)) {
      mode = FROM_COMMAND_LINE;
    } else {
      return REQUEST_UNUSABLE;
    }
  }
  if (mode == NO_INPUT) {
    usage(io);
    return REQUEST_UNUSABLE;
  }

  list_header *inputs = list_init();
  if (inputs == nullptr) {
    errorprint("ERROR: Out of memory.\n");
    return REQUEST_FAILED;
  }
  append_name(inputs, request.output_name);
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "-z") == 0) {
      request.zoom_flag = 1;
    } else if (std::strcmp(argv[i], "-f") == 0 && i + 1 < argc) {
      break;
    } else {
      append_name(inputs, argv[i]);
    }
  }
  if (mode == FROM_LIST_FILE && !append_list_file(list_file_name, inputs, io)) {
    list_free(&inputs);
    return REQUEST_FAILED;
  }
  request.inputs = inputs;
  return REQUEST_READY;
}
