// korvid-cat, korvid's companion: its command line and what each mode
// does with it. The modes: printing every stored line (FILE...), --pack
// (text lines, or records with --from, made into a database file), --check,
// --textconv, --diff, --merge3, --plan (what a korvid run would do),
// --format (printing, --check, --diff and --plan as records), --help and
// --version. Each mode's work is in its own file.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "cat_diff.h"
#include "cat_export.h"
#include "cat_files.h"
#include "cat_import.h"
#include "cat_merge3.h"
#include "cat_pack.h"
#include "cat_plan.h"
#include "cat_print.h"
#include "cat_records.h"
#include "cmn_memory.h"
#include "cmn_process_text.h"
#include "cmn_standard_streams.h"
#include "command_line.h"
#include "interrupt_cleanup.h"
#include "process_setup.h"

namespace {

constexpr char VERSION[] = "korvid-cat " KORVID_VERSION;

constexpr char USAGE[] =
    "Usage: korvid-cat FILE.bin...               print every stored line as text\n"
    "       korvid-cat --pack [TEXTFILE] -o OUT.bin [--lossy]\n"
    "                                            make a database file from text lines\n"
    "       korvid-cat --check FILE.bin...       tell whether files are sound\n"
    "       korvid-cat --textconv FILE           print any file for git's textconv\n"
    "       korvid-cat --diff [--summary | -q] OLD.bin NEW.bin\n"
    "                                            compare two files entry by entry\n"
    "       korvid-cat --merge3 BASE.bin OURS.bin THEIRS.bin [-o OUT.bin]\n"
    "                  [--prefer latest|earliest|ours|theirs | --ask] [-v]\n"
    "                  [--name NAME]\n"
    "                                            merge by key, knowing the common\n"
    "                                            ancestor, as git's merge driver\n"
    "       korvid-cat --plan [--summary | -q] OUT.bin [-z] [-f LIST] [IN.bin...]\n"
    "                                            show what korvid would do, writing\n"
    "                                            nothing\n"
    "       korvid-cat --format csv|jsonl FILE.bin...\n"
    "                                            print every stored line as a record\n"
    "       korvid-cat --pack --from csv|jsonl [FILE] -o OUT.bin\n"
    "                                            make a database file from records\n"
    "       korvid-cat --help | -h | --version\n"
    "\n"
    "Options may come in any order; -- ends them. A FILE of - is standard input,\n"
    "and -o - writes to standard output.\n"
    "--pack reads standard input when no TEXTFILE is given. It refuses lines that\n"
    "would not read back as the same entry or constants line (characters outside\n"
    "space to z, four spaces on a group boundary, trailing spaces lost, no comma or\n"
    "a leading one, an empty line, a key or value over 255 characters) unless\n"
    "--lossy is given.\n"
    "Printing shows every stored line that reads as text and names each problem on\n"
    "standard error. --check tells whether korvid can take a file whole as its\n"
    "output, and lists every problem. --textconv always exits 0: it marks lines\n"
    "that read as no text, and prints a file that is no database as one line with\n"
    "its size and SHA-256.\n"
    "--diff prints \"- key,value\" for a key only in OLD, \"+ key,value\" for a key\n"
    "only in NEW, both for a key whose value differs, and nothing for an identical\n"
    "entry: OLD's keys in OLD's order, then NEW's other keys; the constants lines\n"
    "compare the same way. --summary prints only the line \"N only in OLD, N only\n"
    "in NEW, N changed, N identical\"; -q only whether they differ. To see what a\n"
    "merge would do, use --plan.\n"
    "--merge3 replaces OURS (or writes OUT) with OURS' entries and the changes\n"
    "THEIRS made since BASE; a key both changed differently is a conflict, settled\n"
    "by --prefer, asked about on the console with --ask, or else kept as OURS has\n"
    "it and listed on standard error; -v lists what --prefer settled. NAME (git's\n"
    "%P) names the file in messages.\n"
    "--pack does not write a database to a terminal: redirect standard output.\n"
    "--plan takes korvid's own command line and reads its files as korvid would:\n"
    "\"  key,value\" for an entry the output holds, \"+ key,value\" for one an input\n"
    "adds, \"= key,value\" for an identical duplicate, \"? key: held ... from FILE;\n"
    "new ... from FILE; latest keeps ...; earliest keeps ...\" for one korvid asks\n"
    "about; each file's counts, the totals, the questions and the constants kept.\n"
    "--summary prints only the counts; with -q it prints nothing and exits 1 when\n"
    "korvid would ask.\n"
    "--format csv|jsonl gives records for other tools, for printing and for\n"
    "--check, --diff [--all] and --plan too: CSV with a header row and CR LF line\n"
    "ends, or JSON Lines. --pack --from csv|jsonl reads them back, or a\n"
    "spreadsheet's CSV with the columns key,location,date,time.\n"
    "Exit status: 0 done, 1 a file failed or is not sound, 2 bad usage; with\n"
    "--diff, 0 no difference, 1 differences, 2 trouble (a file unreadable or not\n"
    "sound, bad usage); with --merge3, 0 merged, 1 conflicts left, 2 trouble.\n";

enum cat_mode {
  MODE_PRINT,
  MODE_PACK,
  MODE_CHECK,
  MODE_TEXTCONV,
  MODE_DIFF,
  MODE_MERGE3,
  MODE_PLAN,
  MODE_HELP,
  MODE_VERSION
};

constexpr unsigned in_mode(cat_mode mode) {
  return 1U << mode;
}

// What the command line asks for.
struct cat_request {
  cat_mode mode = MODE_PRINT;
  const char *mode_option = nullptr;  // as given; nullptr for printing
  bool lossy = false;
  bool summary = false;
  bool quiet = false;                // -q
  bool ask = false;                  // --ask
  bool verbose = false;              // -v
  bool all = false;                  // --all
  const char *output = nullptr;      // after -o
  const char *preference = nullptr;  // after --prefer
  const char *name = nullptr;        // after --name
  const char *format = nullptr;      // after --format
  const char *from = nullptr;        // after --from
  std::vector<const char *> files;
  int korvid_at = 0;  // with --plan: korvid's command line, its program name first
};

int bad_usage(const std::string &what) {
  cmn_print(stderr, "korvid-cat: %s\nTry 'korvid-cat --help'.\n", what.c_str());
  return CAT_BAD_USAGE;
}

// The record format name stands for (after option), or -1 (said as bad usage).
int record_format_of(const char *option, const char *name) {
  record_format format = RECORDS_CSV;
  if (record_format_named(name, &format)) return format;
  bad_usage(std::string(option) + " takes csv or jsonl, not '" + shown(name).text + "'");
  return -1;
}

// What an option given with a mode it goes with still asks of the rest of
// the command line: 0, or the status of bad usage (said).
using option_check = int (*)(const cat_request &);

int format_fits(const cat_request &request) {
  if (request.summary || request.quiet) {
    return bad_usage(std::string("--format gives every record: not with ") +
                     (request.summary ? "--summary" : "-q"));
  }
  return record_format_of("--format", request.format) < 0 ? CAT_BAD_USAGE : 0;
}

int all_fits(const cat_request &request) {
  return request.format == nullptr ? bad_usage("--all goes with --diff --format only") : 0;
}

int from_fits(const cat_request &request) {
  if (request.lossy) return bad_usage("--lossy packs text lines: not with --from");
  return record_format_of("--from", request.from) < 0 ? CAT_BAD_USAGE : 0;
}

int quiet_fits(const cat_request &request) {
  return request.summary ? bad_usage("--summary and -q cannot be used together") : 0;
}

int ask_fits(const cat_request &request) {
  if (request.preference != nullptr) return bad_usage("--ask and --prefer cannot be used together");
  if (request.output != nullptr && std::strcmp(request.output, STANDARD_STREAM) == 0) {
    return bad_usage("--ask asks on standard output: write the result to a file");
  }
  return 0;
}

// One option of the command line. A mode option (mode set) chooses what
// korvid-cat does; any other sets flag, or value to the argument after it
// (needs names what that is, and an empty one is refused when names_a_file).
// Given, it must be in a mode of modes ("NAME goes with GOES_WITH only"),
// and then fit what check asks. --plan's own options are those whose modes
// hold MODE_PLAN.
struct cat_option {
  const char *name;
  int mode;  // a cat_mode, or -1
  bool cat_request::*flag;
  const char *cat_request::*value;
  const char *needs;
  bool names_a_file;
  unsigned modes;
  const char *goes_with;
  option_check check;
};

constexpr unsigned EVERY_MODE = ~0U;

// In the order the checks of the options are made, each one's after the
// one before, so that the first fault found is the one said.
constexpr cat_option OPTIONS[] = {
    {"--format", -1, nullptr, &cat_request::format, "--format needs csv or jsonl", false,
     in_mode(MODE_PRINT) | in_mode(MODE_CHECK) | in_mode(MODE_DIFF) | in_mode(MODE_PLAN),
     "printing, --check, --diff and --plan", format_fits},
    {"--all", -1, &cat_request::all, nullptr, nullptr, false, in_mode(MODE_DIFF), "--diff --format",
     all_fits},
    {"--from", -1, nullptr, &cat_request::from, "--from needs csv or jsonl", false,
     in_mode(MODE_PACK), "--pack", from_fits},
    {"--lossy", -1, &cat_request::lossy, nullptr, nullptr, false, in_mode(MODE_PACK), "--pack",
     nullptr},
    {"-o", -1, nullptr, &cat_request::output, "-o needs a file to write", true,
     in_mode(MODE_PACK) | in_mode(MODE_MERGE3), "--pack and --merge3", nullptr},
    {"--prefer", -1, nullptr, &cat_request::preference,
     "--prefer needs latest, earliest, ours or theirs", false, in_mode(MODE_MERGE3), "--merge3",
     nullptr},
    {"--summary", -1, &cat_request::summary, nullptr, nullptr, false,
     in_mode(MODE_DIFF) | in_mode(MODE_PLAN), "--diff", nullptr},
    {"-q", -1, &cat_request::quiet, nullptr, nullptr, false,
     in_mode(MODE_DIFF) | in_mode(MODE_PLAN), "--diff", quiet_fits},
    {"--ask", -1, &cat_request::ask, nullptr, nullptr, false, in_mode(MODE_MERGE3), "--merge3",
     ask_fits},
    {"-v", -1, &cat_request::verbose, nullptr, nullptr, false, in_mode(MODE_MERGE3), "--merge3",
     nullptr},
    {"--name", -1, nullptr, &cat_request::name, "--name needs the file's name", false,
     in_mode(MODE_MERGE3), "--merge3", nullptr},
    {"--pack", MODE_PACK, nullptr, nullptr, nullptr, false, EVERY_MODE, nullptr, nullptr},
    {"--check", MODE_CHECK, nullptr, nullptr, nullptr, false, EVERY_MODE, nullptr, nullptr},
    {"--textconv", MODE_TEXTCONV, nullptr, nullptr, nullptr, false, EVERY_MODE, nullptr, nullptr},
    {"--diff", MODE_DIFF, nullptr, nullptr, nullptr, false, EVERY_MODE, nullptr, nullptr},
    {"--merge3", MODE_MERGE3, nullptr, nullptr, nullptr, false, EVERY_MODE, nullptr, nullptr},
    {"--plan", MODE_PLAN, nullptr, nullptr, nullptr, false, EVERY_MODE, nullptr, nullptr},
    {"--help", MODE_HELP, nullptr, nullptr, nullptr, false, EVERY_MODE, nullptr, nullptr},
    {"-h", MODE_HELP, nullptr, nullptr, nullptr, false, EVERY_MODE, nullptr, nullptr},
    {"--version", MODE_VERSION, nullptr, nullptr, nullptr, false, EVERY_MODE, nullptr, nullptr},
};

const cat_option *option_named(const char *name) {
  for (const cat_option &option : OPTIONS) {
    if (std::strcmp(name, option.name) == 0) return &option;
  }
  return nullptr;
}

bool given(const cat_request &request, const cat_option &option) {
  if (option.flag != nullptr) return request.*option.flag;
  return option.value != nullptr && request.*option.value != nullptr;
}

// Where korvid's command line starts: at the first --plan, which stands as
// its program name, or 0 without one. It is found before anything is read,
// for what stands before it is read as the plan's options alone (the value
// an option would take included). A --plan after "--" is a file's name, as
// every argument there is.
int plan_position(int argc, char **argv) {
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--plan") == 0) return i;
  }
  return 0;
}

// Whether the argument at i, before end, is one --plan takes: an option of
// its own not given yet, with its value before end; of --summary and -q only
// one, and after --plan only just after it.
bool plan_takes(const cat_request &request, const cat_option *option, int i, int end) {
  if (option == nullptr || option->mode >= 0 || (option->modes & in_mode(MODE_PLAN)) == 0) {
    return false;
  }
  if (option->value != nullptr) return request.*option->value == nullptr && i + 1 < end;
  const bool form = request.summary || request.quiet;
  return !form && (i < request.korvid_at || i == request.korvid_at + 1);
}

// Takes the option at argv[*i] into request, its value too. 0, or the
// status of bad usage (said).
int take_option(const cat_option &option, int argc, char **argv, int *i, cat_request &request) {
  if (option.mode >= 0) {
    const auto mode = static_cast<cat_mode>(option.mode);
    if (request.mode_option != nullptr && request.mode != mode) {
      return bad_usage(std::string(request.mode_option) + " and " + option.name +
                       " cannot be used together");
    }
    request.mode = mode;
    request.mode_option = option.name;
  } else if (option.flag != nullptr) {
    request.*option.flag = true;
  } else {
    if (*i + 1 == argc) return bad_usage(option.needs);
    // An empty name names no file: refused before anything is read.
    if (option.names_a_file && argv[*i + 1][0] == '\0') {
      return bad_usage(std::string(option.needs) + ", not an empty name");
    }
    request.*option.value = argv[++*i];
  }
  return 0;
}

// Reads the command line into request. The options stand wherever they
// please; after "--" every argument is a file. With --plan, the plan's own
// options stand just before it, or one of --summary and -q just after it
// and then --format F, and all that follows is korvid's command line.
// 0, or the exit status of bad usage (said on standard error).
int read_command_line(int argc, char **argv, cat_request &request) {
  request = cat_request{};
  request.korvid_at = plan_position(argc, argv);
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char *argument = argv[i];
    const cat_option *option = options ? option_named(argument) : nullptr;
    if (request.korvid_at > 0 && i != request.korvid_at) {
      const int end = i < request.korvid_at ? request.korvid_at : argc;
      if (plan_takes(request, option, i, end)) {
        take_option(*option, argc, argv, &i, request);
      } else if (i < request.korvid_at) {
        return bad_usage(std::string("--plan takes --summary, -q or --format, not '") +
                         shown(argument).text + "'; korvid's command line follows it");
      } else {
        request.korvid_at = i - 1;
        return 0;
      }
    } else if (!options || argument[0] != '-' || std::strcmp(argument, STANDARD_STREAM) == 0) {
      request.files.push_back(argument);
    } else if (std::strcmp(argument, "--") == 0) {
      options = false;
    } else if (option == nullptr || (option->mode == MODE_PLAN && i != request.korvid_at)) {
      // A --plan that starts no command line of korvid's (it follows a "--"
      // taken as an option's value) is no option korvid-cat knows.
      return bad_usage(std::string("unknown option '") + shown(argument).text + "'");
    } else if (const int status = take_option(*option, argc, argv, &i, request); status != 0) {
      return status;
    }
  }
  // Every argument after --plan was its own: the last stands as korvid's
  // program name.
  if (request.korvid_at > 0) request.korvid_at = argc - 1;
  return 0;
}

struct preference_name {
  const char *name;
  merge_preference preference;
};

constexpr preference_name PREFERENCES[] = {
    {"latest", PREFER_LATEST},
    {"earliest", PREFER_EARLIEST},
    {"ours", PREFER_OURS},
    {"theirs", PREFER_THEIRS},
};

// The preference --prefer names (PREFER_NONE without it), or -1.
int preference_of(const cat_request &request) {
  if (request.preference == nullptr) return PREFER_NONE;
  for (const preference_name &known : PREFERENCES) {
    if (std::strcmp(request.preference, known.name) == 0) return known.preference;
  }
  return -1;
}

size_t standard_streams(const std::vector<const char *> &files) {
  size_t count = 0;
  for (const char *file : files) count += std::strcmp(file, STANDARD_STREAM) == 0 ? 1 : 0;
  return count;
}

// The database file the request writes by name, or nullptr: --pack's -o,
// and --merge3's -o or else OURS. Standard output has no name.
const char *written_file(const cat_request &request) {
  const char *written = nullptr;
  if (request.mode == MODE_PACK) written = request.output;
  if (request.mode == MODE_MERGE3) {
    written = request.output != nullptr   ? request.output
              : request.files.size() == 3 ? request.files[1]
                                          : nullptr;
  }
  if (written != nullptr && std::strcmp(written, STANDARD_STREAM) == 0) return nullptr;
  return written;
}

// 0 when the options and files fit the mode; else the status of bad usage.
int check_request(const cat_request &request) {
  for (const cat_option &option : OPTIONS) {
    if (option.mode >= 0 || !given(request, option)) continue;
    if ((option.modes & in_mode(request.mode)) == 0) {
      return bad_usage(std::string(option.name) + " goes with " + option.goes_with + " only");
    }
    if (option.check == nullptr) continue;
    if (const int status = option.check(request); status != 0) return status;
  }
  const size_t files = request.files.size();
  if (const char *written = written_file(request);
      written != nullptr && ends_in_bin_of_other_case(written)) {
    return bad_usage(std::string(shown(written).text) +
                     ": the name of a file written must end in .bin in lower case, as korvid "
                     "takes it" +
                     other_name_hint(written));
  }
  switch (request.mode) {
    case MODE_PACK:
      if (request.output == nullptr) return bad_usage("--pack needs -o OUT.bin");
      if (files > 1) return bad_usage("--pack reads one text file");
      break;
    case MODE_DIFF:
      if (files != 2) return bad_usage("--diff compares two files");
      if (standard_streams(request.files) > 1) {
        return bad_usage("--diff reads standard input for one side only");
      }
      break;
    case MODE_MERGE3:
      if (files != 3) return bad_usage("--merge3 takes BASE, OURS and THEIRS");
      if (preference_of(request) < 0) {
        return bad_usage(std::string("--prefer takes latest, earliest, ours or theirs, not '") +
                         shown(request.preference).text + "'");
      }
      if (standard_streams(request.files) > 1) {
        return bad_usage("--merge3 reads standard input for one file only");
      }
      break;
    case MODE_PRINT:
    case MODE_CHECK:
      if (files == 0) return bad_usage("no file given");
      break;
    case MODE_TEXTCONV:
      if (files != 1) return bad_usage("--textconv prints one file");
      break;
    case MODE_PLAN:
    case MODE_HELP:
    case MODE_VERSION:
      break;
  }
  return 0;
}

int for_each_file(const std::vector<const char *> &paths,
                  int (*action)(const char *, FILE *, FILE *)) {
  int status = CAT_DONE;
  for (const char *path : paths) {
    if (action(path, stdout, stderr) != CAT_DONE) status = CAT_FILE_FAILED;
  }
  return status;
}

// The output is claimed before the text is read, as korvid takes its own
// before any question.
int pack(const cat_request &request) {
  const cmn_unique<cat_output> out = cmn_make_unique<cat_output>();
  if (out == nullptr) {
    cmn_print(stderr, "korvid-cat: out of memory\n");
    return CAT_FILE_FAILED;
  }
  if (!cat_claim_output(out.get(), request.output, stderr)) return CAT_FILE_FAILED;
  const char *text_file = request.files.empty() ? STANDARD_STREAM : request.files[0];
  const shown_text source = cat_name(text_file);
  int status = CAT_FILE_FAILED;
  record_format from = RECORDS_CSV;
  if (request.from != nullptr && record_format_named(request.from, &from)) {
    status = cat_import(text_file, from, out.get(), stderr);
  } else if (std::strcmp(text_file, STANDARD_STREAM) == 0) {
    status = cat_pack(stdin, source.text, out.get(), request.lossy, stderr);
  } else if (FILE *in = open_to_read(text_file); in == nullptr) {
    cmn_print(stderr, "korvid-cat: %s: cannot open: %s\n", source.text, std::strerror(errno));
  } else {
    status = cat_pack(in, source.text, out.get(), request.lossy, stderr);
    std::fclose(in);
  }
  cat_release_output(out.get());
  return status;
}

// A database is bytes, not text: like gzip, --pack does not send one to a
// terminal, where it would only garble the screen.
bool packs_to_a_terminal(const cat_request &request) {
  return request.mode == MODE_PACK && std::strcmp(request.output, STANDARD_STREAM) == 0 &&
         cmn_is_terminal(1);
}

bool writes_standard_output(const cat_request &request) {
  switch (request.mode) {
    case MODE_PACK:
    case MODE_MERGE3:
      return request.output != nullptr && std::strcmp(request.output, STANDARD_STREAM) == 0;
    case MODE_PRINT:
    case MODE_CHECK:
    case MODE_TEXTCONV:
    case MODE_DIFF:
    case MODE_PLAN:
    case MODE_HELP:
    case MODE_VERSION:
      break;
  }
  return true;
}

int run_records(const cat_request &request) {
  record_format format = RECORDS_CSV;
  record_format_named(request.format, &format);
  const record_kind kind = request.mode == MODE_CHECK  ? CHECK_RECORDS
                           : request.mode == MODE_DIFF ? DIFF_RECORDS
                                                       : PRINT_RECORDS;
  return cat_records(kind, format, request.files, request.all);
}

int run(const cat_request &request) {
  if (request.format != nullptr) return run_records(request);
  switch (request.mode) {
    case MODE_HELP:
      std::fputs(USAGE, stdout);
      return CAT_DONE;
    case MODE_VERSION:
      cmn_print(stdout, "%s\n", VERSION);
      return CAT_DONE;
    case MODE_PACK:
      return pack(request);
    case MODE_CHECK:
      return for_each_file(request.files, cat_check_file);
    case MODE_TEXTCONV:
      return cat_textconv_file(request.files[0], stdout);
    case MODE_DIFF:
      return cat_diff_files(request.files[0], request.files[1],
                            request.quiet     ? DIFF_SAY_WHETHER
                            : request.summary ? DIFF_SUMMARY
                                              : DIFF_LINES,
                            stdout, stderr);
    case MODE_MERGE3:
      return cat_merge3(request.files[0], request.files[1], request.files[2], request.output,
                        merge3_options{static_cast<merge_preference>(preference_of(request)),
                                       request.ask, request.verbose, request.name},
                        stderr);
    case MODE_PRINT:
    case MODE_PLAN:
      break;
  }
  return for_each_file(request.files, cat_print_file);
}

// What was written to standard output must have got there: a write, flush
// or close that failed is an error whatever the run came to, as cat and
// diff have it (with SIGPIPE ignored, a reader that went away is one).
int finish_standard_output(int status) {
  errno = 0;
  bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  int code = errno;
  if (std::fclose(stdout) != 0 && !failed) {
    failed = true;
    code = errno;
  }
  if (!failed) return status;
  cmn_print(stderr, "korvid-cat: cannot write to standard output%s%s\n", code != 0 ? ": " : "",
            code != 0 ? std::strerror(code) : "");
  return CAT_OUTPUT_FAILED;
}

int standard_output_closed() {
  cmn_print(stderr, "korvid-cat: standard output is closed\n");
  return CAT_OUTPUT_FAILED;
}

// --plan of the command line korvid's starts at. The status of the plan,
// of bad usage or of a closed standard output it would write to.
int plan(int argc, char **argv, const cat_request &request, bool output_closed) {
  const plan_form form = request.quiet ? PLAN_QUIET : request.summary ? PLAN_SUMMARY : PLAN_LINES;
  if (request.format != nullptr && form != PLAN_LINES) {
    return bad_usage(std::string("--format gives every record: not with ") +
                     (form == PLAN_SUMMARY ? "--summary" : "-q"));
  }
  if (output_closed && form != PLAN_QUIET) return standard_output_closed();
  const int at = request.korvid_at;
  if (request.format != nullptr) {
    const int records = record_format_of("--format", request.format);
    return records < 0
               ? CAT_BAD_USAGE
               : cat_plan_records(argc - at, argv + at, static_cast<record_format>(records));
  }
  return cat_plan(argc - at, argv + at, form, stdout);
}

}  // namespace

int main(int argc, char **argv) {
  const int closed = cmn_open_closed_standard_streams();
  end_on_interrupt();
  cmn_console_shows_utf8();
  if (!take_utf8_arguments("korvid-cat", &argc, &argv)) return CAT_BAD_USAGE;
  const bool output_closed = (closed & CMN_STANDARD_OUTPUT_CLOSED) != 0;
  cat_request request;
  const int status = read_command_line(argc, argv, request);
  if (request.korvid_at > 0) {
    return finish_standard_output(status != 0 ? status : plan(argc, argv, request, output_closed));
  }
  if (status != 0) return status;
  if (const int status = check_request(request); status != 0) return status;
  // A standard output closed at the start was opened on the null device:
  // what korvid-cat is asked to write there would be lost without a word.
  if (output_closed && writes_standard_output(request)) return standard_output_closed();
  if (packs_to_a_terminal(request)) {
    return bad_usage(
        "a database is not written to a terminal; redirect standard output "
        "(> FILE.bin) or give -o FILE.bin");
  }
  return finish_standard_output(run(request));
}
