// Database files read side by side by key, for korvid-cat --diff and
// --merge3: every key of the files numbered once, in the order first met,
// through the list module's keyed index as a merge looks keys up, and by
// that number each file's value, if it has one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "db_format.h"
#include "file_load.h"
#include "list.h"

constexpr size_t NO_VALUE = SIZE_MAX;

struct keyed_file {
  const char *path;
  // Keys that no file read before holds are passed over: a common ancestor
  // matters only for the keys of the sides merged.
  bool known_keys_only;
  bool has_constants;               // the first line is a constants line
  char constants[CONST_LINE_SIZE];  // its text, as a merge takes it
  list_header *repeats;             // keys met more than once, with their counts (nature 125)
  // In file memory, taken in huge pages where the system has them: a
  // file's values run to tens of megabytes.
  std::vector<char, cmn_allocator<char>> values;        // each NUL-terminated
  std::vector<size_t, cmn_allocator<size_t>> value_at;  // by key number: where its
                                                        // value is, or NO_VALUE
};

struct keyed_files {
  list_header *keys;  // every key, mapped to its number (nature 125)
  std::vector<keyed_file> files;
};

// Names the files to read, in order; nothing is read yet.
keyed_files keyed_files_of(const std::vector<const char *> &paths);

// Reads every file in order, each even when one before is in trouble, so
// that one run names every file in trouble. A file that cannot be read or is
// not sound (a line that is no entry, an entry too long to keep, bytes after
// the last line: anything a merge would drop or change) is trouble: a
// comparison that passed over them would say "no difference" about what it
// never looked at. A repeated key keeps its first entry, as in a merge, and
// is counted in the file's repeats. false on trouble, said on err.
bool read_keyed_files(keyed_files &keyed, FILE *err);

// The value of key number in file, or nullptr when the file lacks the key.
const char *keyed_value(const keyed_file &file, size_t number);

// The number of keys read.
size_t keyed_count(const keyed_files &keyed);

void free_keyed_files(keyed_files &keyed);
