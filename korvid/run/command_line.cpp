// The command line: korvid outfile [-z] [-f filename] [file1.bin ...]
#include "command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "cmnUtility.h"
#include "cmn_standard_streams.h"
#include "db_format.h"
#include "file_load.h"
#include "file_names.h"
#include "file_replace.h"
#include "help_platform.h"
#include "korvid.h"
#include "run_memory.h"
#include "text_lines.h"

namespace {

constexpr char BIN_SUFFIX[] = ".bin";

bool has_bin_suffix(const char *name) {
  const char *dot = std::strrchr(name, '.');
  return dot != nullptr && std::strcmp(dot, BIN_SUFFIX) == 0;
}

// The suffix's letters are ASCII: a comparison that folds only those.
bool is_bin_in_any_case(const char *text) {
  return cmnStrncmpNoCase(text, BIN_SUFFIX, sizeof BIN_SUFFIX - 1) == 0;
}

// The limit counts the bytes of the name's UTF-8, not its characters: a
// letter outside ASCII takes two to four of them.
void report_long_name(const char *name, const console &io) {
  console_print(io, "\n\nERROR: file name longer than %d bytes: %s\n", TEXT_MAX, shown(name).text);
}

// Every name ends up in a list node, which holds at most TEXT_MAX bytes; a
// longer name would be cut and then name another file, so it is refused.
bool name_fits(const char *name, const console &io) {
  if (std::strlen(name) <= TEXT_MAX) return true;
  report_long_name(name, io);
  return false;
}

// false when the list could not take the name: memory ran out (the list
// says so on standard error), and a run without it would merge less than
// it was asked to.
bool append_name(list_header *inputs, const char *name) {
  return list_append(inputs, NATURE_STR_STR, name, "") == 1;
}

// Why a list file's line can name no file as it stands, or nullptr. A NUL
// byte would cut the name short (a UTF-16 file without its byte order
// mark holds one in every character); a text the system cannot take
// exactly would reach it as another name.
const char *unusable_line(const char *line, size_t length) {
  if (std::memchr(line, '\0', length) != nullptr) {
    return "holds a NUL byte, which no name can hold (UTF-16 text needs its byte order mark)";
  }
  if (!system_takes_name(line, length)) {
    return "is not UTF-8 text; save the list as UTF-8, or as UTF-16 with a byte order mark";
  }
  return nullptr;
}

void report_unusable_line(const char *list_file_name, long number, const char *why,
                          const console &io) {
  cmn_print(io.err, "korvid: %s: line %ld %s\n", shown(list_file_name).text, number, why);
}

// The list file could not be read: the usual words on io.out, and why on
// io.err ("is a directory", "no such file"...).
void report_list_failure(const char *list_file_name, const char *why, const console &io) {
  const shown_text name = shown(list_file_name);
  console_print(io, "\nERROR opening input file: %s.\n\n", name.text);
  console_note(io, "korvid: %s: %s; the list file was not read, and nothing was merged\n",
               name.text, why);
}

// Appends one name per line of the list file. A line longer than a name may
// be ends the run, as an overlong name on the command line does: cut short
// or split, it could name another file; so does a line that cannot be a
// name as it stands. It is refused as soon as it has run past what the
// console shows of it, however long the file. Only a regular file is read:
// a FIFO without a writer or an endless device is refused at once, never
// waited on or read for ever.
bool append_list_file(const char *list_file_name, list_header *inputs, const console &io) {
  // The reader holds buffers of 96 KiB: from the run's memory, not the stack.
  const run_record<text_lines> lines = new_run_record<text_lines>();
  if (lines == nullptr) {
    report_list_failure(list_file_name, "out of memory", io);
    return false;
  }
  if (open_text_lines(list_file_name, lines.get()) != FILE_LOADED) {
    report_list_failure(list_file_name, why_not_read(list_file_name, errno), io);
    return false;
  }
  // Room for as much of a line as the console shows; one character more
  // shows it cut.
  char line[SHOWN_TEXT_MAX + 2];
  size_t length = 0;
  long number = 0;
  const char *unusable = nullptr;
  text_line_status status = TEXT_LINE_READ;
  bool appended = true;
  while (appended &&
         (status = read_text_line(lines.get(), line, SHOWN_TEXT_MAX, &length)) == TEXT_LINE_READ &&
         length <= static_cast<size_t>(TEXT_MAX) &&
         (unusable = unusable_line(line, length)) == nullptr) {
    ++number;
    appended = append_name(inputs, line);
  }
  close_text_lines(lines.get());
  if (!appended) return false;
  switch (status) {
    case TEXT_LINES_END:
      return true;
    case TEXT_LINE_READ:
      if (unusable != nullptr) {
        report_unusable_line(list_file_name, number + 1, unusable, io);
        return false;
      }
      [[fallthrough]];  // longer than a name
    case TEXT_LINE_TOO_LONG:
      report_long_name(line, io);
      return false;
    case TEXT_LINE_NOT_UTF16:
      report_unusable_line(list_file_name, number + 1,
                           "is not UTF-16 text, though the file begins with a UTF-16 byte "
                           "order mark",
                           io);
      return false;
    case TEXT_LINES_FAILED:
      break;
  }
  report_list_failure(list_file_name, std::strerror(errno), io);
  return false;
}

// An argument that looks like an option korvid does not have (or "-f" with
// no name after it), and is no file either: taken as an input, it would
// name nothing and the run would pass as a success. A file of that name is
// an input, as it always was.
bool is_mistyped_option(const char *argument) {
  return argument[0] == '-' && !names_existing_object(argument);
}

void report_mistyped_option(const char *argument, const console &io) {
  if (std::strcmp(argument, "-f") == 0) {
    cmn_print(io.err, "korvid: -f needs the name of a list file\n");
  } else {
    cmn_print(io.err, "korvid: unknown option %s\n", shown(argument).text);
  }
  cmn_print(io.err, "Try 'korvid --help'.\n");
}

constexpr char HELP[] =
    "Usage: korvid OUT.bin [-z] [-f LIST] [IN.bin ...]\n"
    "\n"
    "Merges database files into OUT.bin: its own entries first, then those of each\n"
    "input in turn, one entry per key. The merged file replaces OUT.bin, or makes\n"
    "it when it does not exist. OUT.bin comes first and ends in .bin.\n"
    "\n"
    "  -z           ask on standard input for a zoom value and multiply the five\n"
    "               default constants by it (a constant read from OUT.bin is\n"
    "               capped at 0.1); -z itself takes no value\n"
    "  -f LIST      read the input names from the text file LIST, one a line, each\n"
    "               taken from the folder korvid runs in; -f ends the command\n"
    "               line: what follows LIST is not read\n"
    "  -h, --help   show this help\n"
    "  --version    show the version\n"
    "\n"
    "When two entries for one key differ, korvid asks once for a standing choice:\n"
    "1 keeps the entry with the latest date every time, 2 the one with the earliest\n"
    "date, 3 asks at each such duplicate (answer 1 to keep the entry already merged,\n"
    "2 to take the new one, 3 for the choices again). Without anyone at the\n"
    "console, give the answers on standard input:\n"
    "  echo 1 | korvid stations.bin -f inputs.txt\n"
    "When standard input ends, every remaining duplicate keeps the entry already\n"
    "merged. Standard error names what was passed over, and at the end how many\n"
    "entries OUT.bin holds, what each input added and how duplicates were settled.\n"
    "\n"
    "Exit status:\n"
    "  0      merged and saved, also when interrupted once OUT.bin was replaced\n"
    "  1      nothing saved because of a file: the list file, the output refused,\n"
    "         or the save failed; OUT.bin is as it was\n"
    "  2      the command line cannot be used; nothing was read or written\n";

// korvid's own help: what it does, its options, how to answer without a
// console, its exit statuses and where its manual is.
void print_help(const console &io) {
  console_print(io, "%s%s", HELP, help_platform_lines());
}

// Arguments after "-f LIST" are never read, as the command line has always
// had it; what the user typed there is named, so that it is not lost
// without a word (a "-z" there asks for no zoom).
void report_ignored_arguments(int argc, char **argv, int list_at, const console &io) {
  constexpr int NAMED_MAX = 5;
  const int first = list_at + 1;
  const int count = argc - first;
  if (count <= 0) return;
  std::string named;
  for (int i = first; i < argc && i < first + NAMED_MAX; ++i) {
    named += std::string(i == first ? "" : ", ") + shown(argv[i]).text;
  }
  if (count > NAMED_MAX) named += " and " + std::to_string(count - NAMED_MAX) + " more arguments";
  console_note(io, "korvid: %s after -f %s %s not read: -f ends the command line\n", named.c_str(),
               shown(argv[list_at]).text, count == 1 ? "is" : "are");
}

}  // namespace

bool ends_in_bin_of_other_case(const char *name) {
  const char *dot = std::strrchr(name, '.');
  return dot != nullptr && std::strlen(dot) == sizeof BIN_SUFFIX - 1 && is_bin_in_any_case(dot) &&
         !has_bin_suffix(name);
}

bool holds_bin_only_in_other_case(const char *name) {
  if (std::strstr(name, BIN_SUFFIX) != nullptr) return false;
  for (const char *dot = std::strchr(name, '.'); dot != nullptr; dot = std::strchr(dot + 1, '.')) {
    if (is_bin_in_any_case(dot)) return true;
  }
  return false;
}

std::string other_name_hint(const char *name) {
  char own[REPLACE_PATH_SIZE];
  if (!other_name_of_file(name, own)) return "";
  return std::string("; it is another name of ") + shown(own).text + ": give that name";
}

void usage(const console &io) {
  console_print(io, "\n\nUSAGE: tessun outfile [-z] [-f filename] [file1.bin file2.bin ...]");
  console_print(io, "\n  outfile     - output file to which input files will be appended");
  console_print(io, "\n  -z dvalue   - zoom  (multiply constants in header by dvalue)");
  console_print(io, "\n  -f filename - filename is file with list of input files");
  console_print(io, "\n  or list each input filename\n\n");
}

namespace {

// The output's name, refused when it does not fit a name or does not end
// in .bin as korvid writes it.
bool take_output_name(const char *name, const console &io, run_request &request) {
  if (!name_fits(name, io)) return false;
  std::strcpy(request.output_name, name);
  if (has_bin_suffix(request.output_name)) return true;
  console_print(io, "\n\nERROR: outfile must have suffix of '.bin' \n");
  if (ends_in_bin_of_other_case(request.output_name)) {
    cmn_print(io.err, "korvid: %s: the name must end in .bin in lower case%s\n",
              shown(request.output_name).text, other_name_hint(request.output_name).c_str());
  }
  return false;
}

// The arguments after the output's name, in one pass, into inputs after the
// output's own name: -z asks for the zoom, -f LIST ends the command line
// with the names the list file holds, and any other argument names an
// input. A mistyped option or a name too long ends the run before the list
// file is read; so does a command line that names no input.
request_outcome read_inputs(int argc, char **argv, const console &io, list_header *inputs,
                            run_request &request) {
  if (!append_name(inputs, request.output_name)) return REQUEST_FAILED;
  bool named = false;
  for (int i = 2; i < argc; ++i) {
    const char *argument = argv[i];
    if (std::strcmp(argument, "-z") == 0) {
      request.zoom_flag = 1;
    } else if (std::strcmp(argument, "-f") == 0 && i + 1 < argc) {
      report_ignored_arguments(argc, argv, i + 1, io);
      return append_list_file(argv[i + 1], inputs, io) ? REQUEST_READY : REQUEST_FAILED;
    } else if (is_mistyped_option(argument)) {
      report_mistyped_option(argument, io);
      return REQUEST_UNUSABLE;
    } else if (!name_fits(argument, io)) {
      return REQUEST_UNUSABLE;
    } else if (append_name(inputs, argument)) {
      named = true;
    } else {
      return REQUEST_FAILED;
    }
  }
  if (!named) usage(io);
  return named ? REQUEST_READY : REQUEST_UNUSABLE;
}

}  // namespace

request_outcome gather_run_request(int argc, char **argv, const console &io, run_request &request) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    print_help(io);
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
  if (!take_output_name(argv[1], io, request)) return REQUEST_UNUSABLE;
  list_header *inputs = list_init();
  if (inputs == nullptr) {
    errorprint("ERROR: Out of memory.\n");
    return REQUEST_FAILED;
  }
  const request_outcome outcome = read_inputs(argc, argv, io, inputs, request);
  if (outcome != REQUEST_READY) {
    list_free(&inputs);
    return outcome;
  }
  request.inputs = inputs;
  return REQUEST_READY;
}

const list_node *first_input_after_output(const run_request &request) {
  return list_next(list_first(request.inputs));
}
