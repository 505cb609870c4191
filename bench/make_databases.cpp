// Writes realistic database files for benchmarking merges:
//   korvid_make_databases DIR [--files N] [--entries N] [--common F]
//                             [--differ F] [--seed N]
// Every file holds the constants line and `entries` entry lines. A share
// `common` of each file's keys is common to all files; of those, a share
// `differ` carries another date in every file but the first.
//
//   korvid_make_databases DIR --crafted N [--seed N]
// writes crafted.bin, N keys made to collide in a name index hashed by
// plain 32-bit FNV-1a (the index takes the low bits of the hash), and
// ordinary.bin, N ordinary keys of the same length, so that a merge of each
// shows what such a file costs.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "db_entry_points.h"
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
  long crafted = 0;  // keys per file in the crafted mode; 0: the usual files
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
    } else if (std::strcmp(flag, "--crafted") == 0) {
      opts.crafted = std::atol(value);
      if (opts.crafted <= 0) return false;
    } else {
      return false;
    }
  }
  return opts.files > 0 && opts.entries > 0 && opts.crafted >= 0 && opts.common >= 0 &&
         opts.common <= 1 && opts.differ >= 0 && opts.differ <= 1;
}

struct entry_maker {
  std::mt19937 random;
  std::string line;

  // "st_0042117,Tromso,2019-06-14,08:15" with a date and time drawn at random.
  const std::string &make(long key_number, int place, bool shifted_date) {
    char key[32];
    std::snprintf(key, sizeof key, "st_%07ld", key_number);
    return make(key, place, shifted_date);
  }

  const std::string &make(const char *key, int place, bool shifted_date) {
    char text[PLAIN_LINE_MAX];
    const int year = 1990 + static_cast<int>(random() % 35) + (shifted_date ? 1 : 0);
    std::snprintf(text, sizeof text, "%s,%s,%04d-%02d-%02d,%02d:%02d\n", key,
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

constexpr char CONSTANTS_LINE[] =
    "HAYSTACK_DEF_CONST,0.010000,0.010000,0.010000,0.010000,0.010000\n";

bool write_file(const options &opts, int file_index) {
  const std::string path =
      std::string(opts.directory) + "/db_" + std::to_string(file_index + 1) + ".bin";
  FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::vector<char> buffer(1 << 20);
  std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
  bool ok = write_line(file, CONSTANTS_LINE);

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

// ---- keys crafted against an unkeyed hash ------------------------------

// 32-bit FNV-1a, the hash that a name index without a key would use:
// hash = (hash ^ byte) * prime for each byte, from the offset basis.
constexpr std::uint32_t FNV_OFFSET = 2166136261u;
constexpr std::uint32_t FNV_PRIME = 16777619u;

std::uint32_t fnv1a_step(std::uint32_t hash, unsigned char byte) {
  return (hash ^ byte) * FNV_PRIME;
}

std::uint32_t fnv1a(const std::string &text) {
  std::uint32_t hash = FNV_OFFSET;
  for (const char c : text) hash = fnv1a_step(hash, static_cast<unsigned char>(c));
  return hash;
}

// Crafted keys share this many low bits of their hash: every index of up to
// 2^20 slots (some 780,000 names) puts them all in one run of slots.
constexpr int CRAFTED_BITS = 20;
constexpr std::uint32_t CRAFTED_MASK = (std::uint32_t{1} << CRAFTED_BITS) - 1;
constexpr char KEY_PREFIX[] = "st_";
constexpr char ALPHABET[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int ALPHABET_SIZE = sizeof ALPHABET - 1;
constexpr int TRIPLES = ALPHABET_SIZE * ALPHABET_SIZE * ALPHABET_SIZE;

void spell_triple(int number, char *out) {
  out[0] = ALPHABET[number / (ALPHABET_SIZE * ALPHABET_SIZE)];
  out[1] = ALPHABET[number / ALPHABET_SIZE % ALPHABET_SIZE];
  out[2] = ALPHABET[number % ALPHABET_SIZE];
}

// Keys of ten characters like the ordinary ones, "st_" then seven letters
// or digits, whose FNV-1a hashes all end in the same CRAFTED_BITS bits. The
// low bits of (hash ^ byte) * prime depend only on the low bits of hash, and
// the prime is odd, so each step can be undone modulo 2^CRAFTED_BITS: meet
// in the middle, running the first four letters forward from the offset
// basis and the last three backward from the target, and join the two
// halves wherever their low bits agree.
std::vector<std::string> crafted_keys(long count, std::uint32_t target) {
  std::uint32_t inverse = FNV_PRIME;  // Newton's iteration for 1 / prime mod 2^32
  for (int i = 0; i < 5; ++i) inverse *= 2 - FNV_PRIME * inverse;

  // The state before the last three letters that ends at the target.
  std::vector<std::pair<std::uint32_t, int>> backward;
  backward.reserve(TRIPLES);
  for (int triple = 0; triple < TRIPLES; ++triple) {
    char letters[3];
    spell_triple(triple, letters);
    std::uint32_t state = target;
    for (int i = 2; i >= 0; --i) state = (state * inverse) ^ static_cast<unsigned char>(letters[i]);
    backward.emplace_back(state & CRAFTED_MASK, triple);
  }
  std::sort(backward.begin(), backward.end());

  std::vector<std::string> keys;
  char key[16] = {};
  std::memcpy(key, KEY_PREFIX, 3);
  for (int first = 0; first < ALPHABET_SIZE; ++first) {
    key[3] = ALPHABET[first];
    for (int triple = 0; triple < TRIPLES; ++triple) {
      spell_triple(triple, key + 4);
      std::uint32_t state = FNV_OFFSET;
      for (int i = 0; i < 7; ++i) state = fnv1a_step(state, static_cast<unsigned char>(key[i]));
      auto match = std::lower_bound(backward.begin(), backward.end(),
                                    std::make_pair(state & CRAFTED_MASK, 0));
      for (; match != backward.end() && match->first == (state & CRAFTED_MASK); ++match) {
        spell_triple(match->second, key + 7);
        keys.emplace_back(key);
        if (static_cast<long>(keys.size()) == count) return keys;
      }
    }
  }
  return keys;
}

bool write_keys(const options &opts, const char *name, const std::vector<std::string> &keys) {
  const std::string path = std::string(opts.directory) + "/" + name;
  FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::vector<char> buffer(1 << 20);
  std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
  bool ok = write_line(file, CONSTANTS_LINE);
  entry_maker maker{std::mt19937(opts.seed), {}};
  for (size_t i = 0; ok && i < keys.size(); ++i) {
    ok = write_line(file, maker.make(keys[i].c_str(), static_cast<int>(i), false).c_str());
  }
  return std::fclose(file) == 0 && ok;
}

// crafted.bin and ordinary.bin, `opts.crafted` keys each.
int write_crafted(const options &opts) {
  const std::uint32_t target = fnv1a("st_0000000");
  const std::vector<std::string> crafted = crafted_keys(opts.crafted, target);
  if (static_cast<long>(crafted.size()) != opts.crafted) {
    std::fprintf(stderr, "korvid_make_databases: only %zu crafted keys to be had\n",
                 crafted.size());
    return 1;
  }
  for (const std::string &key : crafted) {
    if (((fnv1a(key) ^ target) & CRAFTED_MASK) != 0 || key.size() != 10) {
      std::fprintf(stderr, "korvid_make_databases: key %s does not collide\n", key.c_str());
      return 1;
    }
  }
  std::vector<std::string> ordinary;
  char key[32];
  for (long i = 0; i < opts.crafted; ++i) {
    std::snprintf(key, sizeof key, "st_%07ld", i);
    ordinary.emplace_back(key);
  }
  if (!write_keys(opts, "crafted.bin", crafted) || !write_keys(opts, "ordinary.bin", ordinary)) {
    std::fprintf(stderr, "korvid_make_databases: cannot write in %s\n", opts.directory);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  options opts;
  if (!parse_options(argc, argv, opts)) {
    std::fprintf(stderr,
                 "usage: korvid_make_databases DIR [--files N] [--entries N] [--common F] "
                 "[--differ F] [--seed N]\n"
                 "       korvid_make_databases DIR --crafted N [--seed N]\n");
    return 2;
  }
  if (opts.crafted > 0) return write_crafted(opts);
  for (int i = 0; i < opts.files; ++i) {
    if (!write_file(opts, i)) {
      std::fprintf(stderr, "korvid_make_databases: cannot write file %d in %s\n", i + 1,
                   opts.directory);
      return 1;
    }
  }
  return 0;
}
