// korvid-cat: print, pack, check and compare korvid database files.
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cat_records.h"
#include "cmn_process_text.h"
#include "cmn_standard_streams.h"
#include "command_line.h"
#include "interrupt_cleanup.h"
#include "korvid_cat.h"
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
  MODE_HELP,
  MODE_VERSION
};

// What the command line asks for.
struct cat_request {
  cat_mode mode;
  const char *mode_option;  // as given; nullptr for printing
  bool lossy;
  bool summary;
  bool quiet;              // -q
  bool ask;                // --ask
  bool verbose;            // -v
  const char *output;      // after -o
  const char *preference;  // after --prefer
  const char *name;        // after --name
  std::vector<const char *> files;
  const char *format = nullptr;  // after --format
  const char *from = nullptr;    // after --from
  bool all = false;              // --all
};

int bad_usage(const std::string &what) {
  cmn_print(stderr, "korvid-cat: %s\nTry 'korvid-cat --help'.\n", what.c_str());
  return CAT_BAD_USAGE;
}

struct mode_option {
  const char *name;
  cat_mode mode;
};

constexpr mode_option MODE_OPTIONS[] = {
    {"--pack", MODE_PACK}, {"--check", MODE_CHECK},     {"--textconv", MODE_TEXTCONV},
    {"--diff", MODE_DIFF}, {"--merge3", MODE_MERGE3},   {"--help", MODE_HELP},
    {"-h", MODE_HELP},     {"--version", MODE_VERSION},
};

// Reads the options wherever they stand; after "--" every argument is a
// file. 0, or the exit status of bad usage (said on standard error).
int parse(int argc, char **argv, cat_request &request) {
  request = cat_request{MODE_PRINT, nullptr, false,   false,   false, false,
                        false,      nullptr, nullptr, nullptr, {}};
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char *argument = argv[i];
    if (!options || argument[0] != '-' || std::strcmp(argument, STANDARD_STREAM) == 0) {
      request.files.push_back(argument);
      continue;
    }
    if (std::strcmp(argument, "--") == 0) {
      options = false;
    } else if (std::strcmp(argument, "--lossy") == 0) {
      request.lossy = true;
    } else if (std::strcmp(argument, "--summary") == 0) {
      request.summary = true;
    } else if (std::strcmp(argument, "-q") == 0) {
      request.quiet = true;
    } else if (std::strcmp(argument, "--ask") == 0) {
      request.ask = true;
    } else if (std::strcmp(argument, "-v") == 0) {
      request.verbose = true;
    } else if (std::strcmp(argument, "--name") == 0) {
      if (i + 1 == argc) return bad_usage("--name needs the file's name");
      request.name = argv[++i];
    } else if (std::strcmp(argument, "-o") == 0) {
      if (i + 1 == argc) return bad_usage("-o needs a file to write");
      // An empty name names no file: refused before anything is read.
      if (argv[i + 1][0] == '\0') return bad_usage("-o needs a file to write, not an empty name");
      request.output = argv[++i];
    } else if (std::strcmp(argument, "--prefer") == 0) {
      if (i + 1 == argc) return bad_usage("--prefer needs latest, earliest, ours or theirs");
      request.preference = argv[++i];
    } else if (std::strcmp(argument, "--format") == 0) {
      if (i + 1 == argc) return bad_usage("--format needs csv or jsonl");
      request.format = argv[++i];
    } else if (std::strcmp(argument, "--from") == 0) {
      if (i + 1 == argc) return bad_usage("--from needs csv or jsonl");
      request.from = argv[++i];
    } else if (std::strcmp(argument, "--all") == 0) {
      request.all = true;
    } else {
      const mode_option *found = nullptr;
      for (const mode_option &option : MODE_OPTIONS) {
        if (std::strcmp(argument, option.name) == 0) found = &option;
      }
      if (found == nullptr) {
        return bad_usage(std::string("unknown option '") + shown(argument).text + "'");
      }
      if (request.mode_option != nullptr && request.mode != found->mode) {
        return bad_usage(std::string(request.mode_option) + " and " + found->name +
                         " cannot be used together");
      }
      request.mode = found->mode;
      request.mode_option = found->name;
    }
  }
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

// The record format name stands for (after option), or -1 (said as bad usage).
int record_format_of(const char *option, const char *name) {
  record_format format = RECORDS_CSV;
  if (record_format_named(name, &format)) return format;
  bad_usage(std::string(option) + " takes csv or jsonl, not '" + shown(name).text + "'");
  return -1;
}

// 0 when --format, --from and --all fit the mode; else the status of bad usage.
int check_records_request(const cat_request &request) {
  if (request.format != nullptr) {
    if (request.mode != MODE_PRINT && request.mode != MODE_CHECK && request.mode != MODE_DIFF) {
      return bad_usage("--format goes with printing, --check, --diff and --plan only");
    }
    if (request.summary || request.quiet) {
      return bad_usage(std::string("--format gives every record: not with ") +
                       (request.summary ? "--summary" : "-q"));
    }
    if (record_format_of("--format", request.format) < 0) return CAT_BAD_USAGE;
  }
  if (request.all && (request.mode != MODE_DIFF || request.format == nullptr)) {
    return bad_usage("--all goes with --diff --format only");
  }
  if (request.from != nullptr) {
    if (request.mode != MODE_PACK) return bad_usage("--from goes with --pack only");
    if (request.lossy) return bad_usage("--lossy packs text lines: not with --from");
    if (record_format_of("--from", request.from) < 0) return CAT_BAD_USAGE;
  }
  return 0;
}

// 0 when the options and files fit the mode; else the status of bad usage.
int check_request(const cat_request &request) {
  if (const int status = check_records_request(request); status != 0) return status;
  if (request.lossy && request.mode != MODE_PACK) return bad_usage("--lossy goes with --pack only");
  if (request.output != nullptr && request.mode != MODE_PACK && request.mode != MODE_MERGE3) {
    return bad_usage("-o goes with --pack and --merge3 only");
  }
  if (request.preference != nullptr && request.mode != MODE_MERGE3) {
    return bad_usage("--prefer goes with --merge3 only");
  }
  if ((request.summary || request.quiet) && request.mode != MODE_DIFF) {
    return bad_usage(std::string(request.summary ? "--summary" : "-q") + " goes with --diff only");
  }
  if (request.summary && request.quiet) {
    return bad_usage("--summary and -q cannot be used together");
  }
  if ((request.ask || request.verbose || request.name != nullptr) && request.mode != MODE_MERGE3) {
    const char *option = request.ask ? "--ask" : (request.verbose ? "-v" : "--name");
    return bad_usage(std::string(option) + " goes with --merge3 only");
  }
  if (request.ask && request.preference != nullptr) {
    return bad_usage("--ask and --prefer cannot be used together");
  }
  if (request.ask && request.output != nullptr &&
      std::strcmp(request.output, STANDARD_STREAM) == 0) {
    return bad_usage("--ask asks on standard output: write the result to a file");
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

// The plan's own option, or false for any other argument.
bool take_plan_option(const char *arg, plan_form *form) {
  if (*form != PLAN_LINES) return false;
  if (std::strcmp(arg, "--summary") == 0) {
    *form = PLAN_SUMMARY;
  } else if (std::strcmp(arg, "-q") == 0) {
    *form = PLAN_QUIET;
  } else {
    return false;
  }
  return true;
}

// The plan's --format and its value at argv[i], before end: 2 when they
// stand there (*format set), else 0.
int take_plan_format(char **argv, int i, int end, const char **format) {
  if (*format != nullptr || i + 1 >= end || std::strcmp(argv[i], "--format") != 0) return 0;
  *format = argv[i + 1];
  return 2;
}

// korvid-cat [--summary | -q] --plan [--summary | -q] KORVID'S COMMAND LINE:
// the plan's option stands just before or just after --plan (--format F
// too), and all that follows is korvid's (korvid itself refuses an output
// named like an option). A --plan after "--" is a file's name, as every
// argument there is. 0 when there is no --plan; else -1 with *status the
// exit status of the plan, of bad usage or of a closed standard output it
// would write to.
int plan_if_asked(int argc, char **argv, bool output_closed, int *status) {
  int at = 1;
  while (at < argc && std::strcmp(argv[at], "--plan") != 0 && std::strcmp(argv[at], "--") != 0) {
    ++at;
  }
  if (at == argc || std::strcmp(argv[at], "--") == 0) return 0;
  plan_form form = PLAN_LINES;
  const char *format = nullptr;
  for (int i = 1; i < at; ++i) {
    if (const int taken = take_plan_format(argv, i, at, &format); taken > 0) {
      i += taken - 1;
    } else if (!take_plan_option(argv[i], &form)) {
      *status = bad_usage(std::string("--plan takes --summary, -q or --format, not '") +
                          shown(argv[i]).text + "'; korvid's command line follows it");
      return -1;
    }
  }
  // The argument before korvid's command line stands as its program name.
  if (at + 1 < argc && take_plan_option(argv[at + 1], &form)) ++at;
  at += take_plan_format(argv, at + 1, argc, &format);
  if (format != nullptr && form != PLAN_LINES) {
    *status = bad_usage(std::string("--format gives every record: not with ") +
                        (form == PLAN_SUMMARY ? "--summary" : "-q"));
    return -1;
  }
  if (output_closed && form != PLAN_QUIET) {
    *status = standard_output_closed();
    return -1;
  }
  if (format != nullptr) {
    const int records = record_format_of("--format", format);
    *status = records < 0
                  ? CAT_BAD_USAGE
                  : cat_plan_records(argc - at, argv + at, static_cast<record_format>(records));
    return -1;
  }
  *status = cat_plan(argc - at, argv + at, form, stdout);
  return -1;
}

}  // namespace

int main(int argc, char **argv) {
  const int closed = cmn_open_closed_standard_streams();
  end_on_interrupt();
  cmn_console_shows_utf8();
  if (!take_utf8_arguments("korvid-cat", &argc, &argv)) return CAT_BAD_USAGE;
  const bool output_closed = (closed & CMN_STANDARD_OUTPUT_CLOSED) != 0;
  if (int status = 0; plan_if_asked(argc, argv, output_closed, &status) != 0) {
    return finish_standard_output(status);
  }
  cat_request request;
  if (const int status = parse(argc, argv, request); status != 0) return status;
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
