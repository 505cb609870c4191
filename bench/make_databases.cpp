// Writes realistic database files for benchmarking merges:
//   korvid_make_databases DIR [--files N] [--entries N] [--common F]
//                             [--differ F] [--seed N]
// Every file holds the constants line and `entries` entry lines. A share
// `common` of each file's keys is common to all files; of those, a share
// `differ` carries another date in every file but the first.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "db_format.h"
#include "line_codec.h"

namespace {

struct options {
  const char *directory = nullptr;
  int files = 4;
  int entries = 250000;
  double common = 0.5;
  double differ = 0.1;
  unsigned seed = 42;
};

const char *const PLACES[] = {
    "Tromso",    "Bergen",  "Alesund",    "Bodo",        "Kristiansand", "Stavanger", "Oslo",
    "Trondheim", "Narvik",  "Hammerfest", "Molde",       "Lillehammer",  "Drammen",   "Kirkenes",
    "Harstad",   "Arendal", "Sandnes",    "Fredrikstad", "Gjovik",       "Halden",
};
constexpr int PLACE_COUNT = sizeof PLACES / sizeof PLACES[0];

bool parse_options(int argc, char **argv, options &opts) {
  if (argc < 2) return false;
  opts.directory = argv[1];
  for (int i = 2; i + 1 < argc; i += 2) {
    const char *flag = argv[i];
    const char *value = argv[i + 1];
    if (std::strcmp(flag, "--files") == 0) {
      opts.files = std::atoi(value);
    } else if (std::strcmp(flag, "--entries") == 0) {
      opts.entries = std::atoi(value);
    } else if (std::strcmp(flag, "--common") == 0) {
      opts.common = std::atof(value);
    } else if (std::strcmp(flag, "--differ") == 0) {
      opts.differ = std::atof(value);
    } else if (std::strcmp(flag, "--seed") == 0) {
      opts.seed = static_cast<unsigned>(std::strtoul(value, nullptr, 10));
    } else {
      return false;
    }
  }
  return opts.files > 0 && opts.entries > 0 && opts.common >= 0 && opts.common <= 1 &&
         opts.differ >= 0 && opts.differ <= 1;
}

struct entry_maker {
  std::mt19937 random;
  std::string line;

  // "st_0042117,Tromso,2019-06-14,08:15" with a date and time drawn at random.
  const std::string &make(long key_number, int place, bool shifted_date) {
    char text[PLAIN_LINE_MAX];
    const int year = 1990 + static_cast<int>(random() % 35) + (shifted_date ? 1 : 0);
    std::snprintf(text, sizeof text, "st_%07ld,%s,%04d-%02d-%02d,%02d:%02d\n", key_number,
                  PLACES[place % PLACE_COUNT], year, 1 + static_cast<int>(random() % 12),
                  1 + static_cast<int>(random() % 28), static_cast<int>(random() % 24),
                  static_cast<int>(random() % 60));
    line = text;
    return line;
  }
};

bool write_line(FILE *file, const char *text) {
  unsigned char encoded[ENCODED_LINE_MAX + 1];
  int length = 0;
  return line_to_binary(text, encoded, sizeof encoded, &length) == 0 &&
         print_binary_line(file, encoded, length) == 0;
}

bool write_file(const options &opts, int file_index) {
  const std::string path =
      std::string(opts.directory) + "/db_" + std::to_string(file_index + 1) + ".bin";
  FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::vector<char> buffer(1 << 20);
  std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
  bool ok = write_line(file, "HAYSTACK_DEF_CONST,0.010000,0.010000,0.010000,0.010000,0.010000\n");

  const long common_keys = static_cast<long>(opts.entries * opts.common);
  const long differing_keys = static_cast<long>(common_keys * opts.differ);
  const long own_keys = opts.entries - common_keys;
  // Common keys get the same text in every file (same seed per key), except
  // the differing ones outside the first file.
  for (long key = 0; ok && key < common_keys; ++key) {
    entry_maker maker{std::mt19937(opts.seed ^ static_cast<unsigned>(key * 2654435761u)), {}};
    const bool shifted = file_index > 0 && key < differing_keys;
    ok = write_line(file, maker.make(key, static_cast<int>(key), shifted).c_str());
  }
  entry_maker own{std::mt19937(opts.seed + 7919u * static_cast<unsigned>(file_index + 1)), {}};
  for (long i = 0; ok && i < own_keys; ++i) {
    const long key = common_keys + file_index * own_keys + i;
    ok = write_line(file, own.make(key, static_cast<int>(key), false).c_str());
  }
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char **argv) {
  options opts;
  if (!parse_options(argc, argv, opts)) {
    std::fprintf(stderr,
                 "usage: korvid_make_databases DIR [--files N] [--entries N] [--common F] "
                 "[--differ F] [--seed N]\n");
    return 2;
  }
  for (int i = 0; i < opts.files; ++i) {
    if (!write_file(opts, i)) {
      std::fprintf(stderr, "korvid_make_databases: cannot write file %d in %s\n", i + 1,
                   opts.directory);
      return 1;
    }
  }
  return 0;
}
