// The command line: korvid outfile [-z] [-f filename] [file1.bin ...]
#include "command_line.h"

#include <cstring>

#include "cmnUtility.h"
#include "db_format.h"
#include "korvid.h"

namespace {

constexpr char BIN_SUFFIX[] = ".bin";

// How much of an overlong list-file line the refusal shows: any path a file
// system takes fits whole; a list file that is no list at all (one endless
// line) is not poured onto the console.
constexpr size_t LONG_LINE_SHOWN = 4096;
constexpr char LONG_LINE_CUT[] = "...";

bool has_bin_suffix(const char *name) {
  const char *dot = std::strrchr(name, '.');
  return dot != nullptr && std::strcmp(dot, BIN_SUFFIX) == 0;
}

void report_long_name(const char *name, const console &io) {
  std::fprintf(io.out, "\n\nERROR: file name longer than %d characters: %s\n", TEXT_MAX, name);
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

// One line of a list file: its first LONG_LINE_SHOWN characters (and a
// mark when there were more) and the length of the whole line.
struct list_line {
  char text[LONG_LINE_SHOWN + sizeof LONG_LINE_CUT];
  size_t length;
};

// Reads the next line of file, whatever its length, without its line feed
// and without a carriage return before it, so that a list written on Windows
// gives the same names as one written here. false at the end of the file.
bool read_list_line(FILE *file, list_line &line) {
  std::memset(&line, 0, sizeof line);
  int c = std::getc(file);
  if (c == EOF) return false;
  int previous = EOF;
  for (; c != EOF && c != '\n'; previous = c, c = std::getc(file)) {
    if (line.length < LONG_LINE_SHOWN) line.text[line.length] = static_cast<char>(c);
    ++line.length;
  }
  if (c == '\n' && previous == '\r') {
    --line.length;
    if (line.length < LONG_LINE_SHOWN) line.text[line.length] = '\0';
  }
  if (line.length > LONG_LINE_SHOWN) {
    std::memcpy(line.text + LONG_LINE_SHOWN, LONG_LINE_CUT, sizeof LONG_LINE_CUT);
  }
  return true;
}

// Appends one name per line of the list file. A line longer than a name may
// be ends the run, as an overlong name on the command line does: cut short
// or split, it could name another file.
bool append_list_file(const char *list_file_name, list_header *inputs, const console &io) {
  // Binary mode in both builds: the carriage returns are dropped here, the
  // same way for every list, and not by one platform's text mode alone.
  FILE *list_file = std::fopen(list_file_name, "rb");
  if (list_file == nullptr) {
    std::fprintf(io.out, "\nERROR opening input file: %s.\n\n", list_file_name);
    return false;
  }
  list_line line;
  bool names_fit = true;
  while (names_fit && read_list_line(list_file, line)) {
    names_fit = line.length <= TEXT_MAX;
    if (names_fit) {
      append_name(inputs, line.text);
    } else {
      report_long_name(line.text, io);
    }
  }
  std::fclose(list_file);
  return names_fit;
}

enum source_mode { NO_INPUT = 0, FROM_LIST_FILE = 1, FROM_COMMAND_LINE = 2 };

}  // namespace

void usage(const console &io) {
  std::fprintf(io.out, "\n\nUSAGE: tessun outfile [-z] [-f filename] [file1.bin file2.bin ...]");
  std::fprintf(io.out, "\n  outfile     - output file to which input files will be appended");
  std::fprintf(io.out, "\n  -z dvalue   - zoom  (multiply constants in header by dvalue)");
  std::fprintf(io.out, "\n  -f filename - filename is file with list of input files");
  std::fprintf(io.out, "\n  or list each input filename\n\n");
}

bool gather_run_request(int argc, char **argv, const console &io, run_request &request) {
  if (argc < 3 || argv[1][0] == '-') {
    usage(io);
    return false;
  }
  std::memset(haystack_const_line, 0, sizeof haystack_const_line);
  std::memset(&request, 0, sizeof request);

  if (!name_fits(argv[1], io)) return false;
  std::strcpy(request.output_name, argv[1]);
  if (!has_bin_suffix(request.output_name)) {
    std::fprintf(io.out, "\n\nERROR: outfile must have suffix of '.bin' \n");
    return false;
  }

  list_header *inputs = list_init();
  if (inputs == nullptr) {
    errorprint("ERROR: Out of memory.\n");
    return false;
  }
  append_name(inputs, request.output_name);
  source_mode mode = NO_INPUT;
  const char *list_file_name = nullptr;
  for (int i = 2; i < argc && mode != FROM_LIST_FILE; ++i) {
    if (std::strcmp(argv[i], "-z") == 0) {
      request.zoom_flag = 1;
    } else if (std::strcmp(argv[i], "-f") == 0 && i + 1 < argc) {
      mode = FROM_LIST_FILE;
      list_file_name = argv[i + 1];
    } else if (name_fits(argv[i], io)) {
      mode = FROM_COMMAND_LINE;
      append_name(inputs, argv[i]);
    } else {
      list_free(&inputs);
      return false;
    }
  }

  const bool gathered = mode == FROM_COMMAND_LINE ||
                        (mode == FROM_LIST_FILE && append_list_file(list_file_name, inputs, io));
  if (!gathered) {
    if (mode == NO_INPUT) usage(io);
    list_free(&inputs);
    return false;
  }
  request.inputs = inputs;
  return true;
}
