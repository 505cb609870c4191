// korvid-cat: print, pack, check and compare korvid database files.
#include <cerrno>
#include <cstring>

#include "cmn_standard_streams.h"
#include "korvid_cat.h"

namespace {

constexpr char VERSION[] = "korvid-cat " KORVID_VERSION;

constexpr char USAGE[] =
    "Usage: korvid-cat FILE.bin...               print every stored line as text\n"
    "       korvid-cat --pack [TEXTFILE] -o OUT.bin [--lossy]\n"
    "                                            make a database file from text lines\n"
    "       korvid-cat --check FILE.bin...       tell whether files are sound\n"
    "       korvid-cat --diff [--summary] OLD.bin NEW.bin\n"
    "                                            show what a merge of NEW into OLD\n"
    "                                            would add, ask about and keep\n"
    "       korvid-cat --help | --version\n"
    "\n"
    "--pack reads standard input when no TEXTFILE is given. It refuses lines that\n"
    "would not read back as the same entry or constants line (characters outside\n"
    "space to z, four spaces on a group boundary, trailing spaces lost, no comma or\n"
    "a leading one, an empty line, a key or value over 255 characters) unless\n"
    "--lossy is given.\n"
    "--check tells whether korvid can take a file whole as its output.\n"
    "--diff prints \"- key,value\" for a key only in OLD, \"+ key,value\" for a key\n"
    "only in NEW, both for a key whose value differs, and nothing for an identical\n"
    "entry: OLD's keys in OLD's order, then NEW's other keys; the constants lines\n"
    "compare the same way. --summary prints only the line\n"
    "\"N added, N removed, N changed, N identical\".\n"
    "Exit status: 0 done, 1 a file failed, 2 bad usage; with --diff, 0 no\n"
    "difference, 1 differences, 2 trouble (a file unreadable or damaged, bad usage).\n";

int bad_usage(const char *what) {
  std::fprintf(stderr, "korvid-cat: %s\n%s", what, USAGE);
  return CAT_BAD_USAGE;
}

int for_each_file(int count, char **paths, int (*action)(const char *, FILE *, FILE *)) {
  if (count == 0) return bad_usage("no file given");
  int status = CAT_DONE;
  for (int i = 0; i < count; ++i) {
    if (action(paths[i], stdout, stderr) != CAT_DONE) status = CAT_FILE_FAILED;
  }
  return status;
}

int pack(int argc, char **argv) {
  const char *text_file = nullptr;
  const char *output = nullptr;
  bool lossy = false;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      output = argv[++i];
    } else if (std::strcmp(argv[i], "--lossy") == 0) {
      lossy = true;
    } else if (argv[i][0] != '-' && text_file == nullptr) {
      text_file = argv[i];
    } else {
      return bad_usage("unexpected argument to --pack");
    }
  }
  if (output == nullptr) return bad_usage("--pack needs -o OUT.bin");
  if (text_file == nullptr) return cat_pack(stdin, "standard input", output, lossy, stderr);
  FILE *in = std::fopen(text_file, "rb");
  if (in == nullptr) {
    std::fprintf(stderr, "korvid-cat: %s: cannot open: %s\n", text_file, std::strerror(errno));
    return CAT_FILE_FAILED;
  }
  const int status = cat_pack(in, text_file, output, lossy, stderr);
  std::fclose(in);
  return status;
}

int diff(int argc, char **argv) {
  const char *paths[2] = {nullptr, nullptr};
  int files = 0;
  bool summary = false;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--summary") == 0) {
      summary = true;
    } else if ((argv[i][0] != '-' || argv[i][1] == '\0') && files < 2) {
      paths[files++] = argv[i];
    } else {
      return bad_usage("--diff takes two files and --summary");
    }
  }
  if (files != 2) return bad_usage("--diff takes two files and --summary");
  return cat_diff_files(paths[0], paths[1], summary, stdout, stderr);
}

}  // namespace

int main(int argc, char **argv) {
  cmn_open_closed_standard_streams();
  if (argc < 2) return bad_usage("no file given");
  const char *first = argv[1];
  if (std::strcmp(first, "--help") == 0) {
    std::fputs(USAGE, stdout);
    return CAT_DONE;
  }
  if (std::strcmp(first, "--version") == 0) {
    std::printf("%s\n", VERSION);
    return CAT_DONE;
  }
  if (std::strcmp(first, "--pack") == 0) return pack(argc - 2, argv + 2);
  if (std::strcmp(first, "--check") == 0) return for_each_file(argc - 2, argv + 2, cat_check_file);
  if (std::strcmp(first, "--diff") == 0) return diff(argc - 2, argv + 2);
  if (first[0] == '-' && first[1] != '\0') return bad_usage("unknown option");
  return for_each_file(argc - 1, argv + 1, cat_print_file);
}
