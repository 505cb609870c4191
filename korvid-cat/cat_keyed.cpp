// Database files read side by side by key.
#include "cat_keyed.h"

#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "cat_files.h"
#include "cmn_standard_streams.h"
#include "const_reader.h"
#include "db_check.h"
#include "db_reader.h"
#include "file_load.h"
#include "merge_walk.h"

namespace {

bool trouble(const keyed_file &file, const char *what, FILE *err) {
  cmn_print(err, "korvid-cat: %s: %s\n", cat_name(file.path).text, what);
  return false;
}

bool trouble_at(const keyed_file &file, size_t offset, const char *what, FILE *err) {
  cmn_print(err, "korvid-cat: %s: byte %zu: %s\n", cat_name(file.path).text, offset, what);
  return false;
}

bool count_repeat(keyed_file &file, const char *key) {
  int count = 0;
  if (list_search(file.repeats, NATURE_STR_INT, key, &count) == 1) {
    ++count;
    return list_update(file.repeats, NATURE_STR_INT, key, &count) == 1;
  }
  count = 2;
  return list_append(file.repeats, NATURE_STR_INT, key, &count) == 1;
}

// The offset of a copy of value at the end of texts (room for it is
// reserved), or NO_VALUE when memory runs out.
size_t keep_value(std::vector<char, cmn_allocator<char>> &texts, const char *value) {
  const size_t offset = texts.size();
  try {
    texts.insert(texts.end(), value, value + std::strlen(value) + 1);
  } catch (const std::bad_alloc &) {
    return NO_VALUE;
  } catch (const std::length_error &) {
    return NO_VALUE;
  }
  return offset;
}

// A key not met before gets the next number and no value in any file.
bool number_new_key(keyed_files &keyed, const char *key, int *number) {
  *number = static_cast<int>(keyed_count(keyed));
  try {
    for (keyed_file &file : keyed.files) file.value_at.push_back(NO_VALUE);
  } catch (const std::bad_alloc &) {
    return false;
  }
  return list_append(keyed.keys, NATURE_STR_INT, key, number) == 1;
}

// false when memory runs out.
bool take_entry(keyed_files &keyed, keyed_file &file, const batch_entry &entry) {
  int number = 0;
  if (list_search_ready(keyed.keys, NATURE_STR_INT, entry.key, &entry.lookup, &number) == 0) {
    if (file.known_keys_only) return true;
    if (!number_new_key(keyed, entry.key, &number)) return false;
  }
  size_t &at = file.value_at[static_cast<size_t>(number)];
  if (at != NO_VALUE) return count_repeat(file, entry.key);
  at = keep_value(file.values, entry.value);
  return at != NO_VALUE;
}

// Every entry of the file in order, its key looked up as a merge looks it
// up, every stored line judged into *judgement as it is decoded. A sound
// file has no line that is not an entry. false when memory runs out.
bool take_entries(keyed_files &keyed, keyed_file &file, const file_bytes &bytes,
                  database_judgement *judgement) {
  entry_walk walk;
  if (!entries_begin(&walk, bytes.data(), bytes.size(), keyed.keys, nullptr, file.path,
                     judgement)) {
    return false;
  }
  bool taken = true;
  while (const batch_entry *entry = entries_next(&walk)) {
    taken = take_entry(keyed, file, *entry);
    if (!taken) break;
  }
  entries_end(&walk);
  return taken;
}

// bytes is the buffer the file is read into: one serves every file, so
// that the memory touched for the first is not faulted in anew.
bool read_file(keyed_files &keyed, keyed_file &file, file_bytes &bytes, FILE *err) {
  file.repeats = list_init();
  if (file.repeats == nullptr) return trouble(file, "out of memory", err);
  if (!cat_load(file.path, bytes, err)) return false;
  database_judgement judgement = begin_judgement(bytes.data(), bytes.size());
  const database_verdict &verdict = judgement.verdict;
  if (verdict.status == DATABASE_MALFORMED) return trouble(file, verdict.reason, err);
  // The values are never longer than the file: room for all of them at once.
  try {
    file.values.reserve(bytes.size());
  } catch (const std::bad_alloc &) {
    return trouble(file, "out of memory", err);
  }
  // The file is judged as its entries are taken; what an unsound file gave
  // is never used, as the comparison stops here.
  if (!take_entries(keyed, file, bytes, &judgement)) {
    return trouble(file, "out of memory", err);
  }
  if (verdict.status != DATABASE_SOUND) {
    return trouble_at(file, verdict.offset, verdict.reason, err);
  }
  file.has_constants =
      read_constants_bytes(bytes.data(), bytes.size(), file.constants) == CONSTANTS_FOUND;
  return true;
}

}  // namespace

keyed_files keyed_files_of(const std::vector<const char *> &paths) {
  keyed_files keyed{nullptr, {}};
  keyed.files.resize(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    keyed.files[i].path = paths[i];
    keyed.files[i].known_keys_only = false;
    keyed.files[i].has_constants = false;
    keyed.files[i].constants[0] = '\0';
    keyed.files[i].repeats = nullptr;
  }
  return keyed;
}

bool read_keyed_files(keyed_files &keyed, FILE *err) {
  keyed.keys = list_init();
  if (keyed.keys == nullptr) {
    cmn_print(err, "korvid-cat: out of memory\n");
    return false;
  }
  file_bytes bytes;
  bool all_read = true;
  for (keyed_file &file : keyed.files) {
    all_read = read_file(keyed, file, bytes, err) && all_read;
  }
  return all_read;
}

const char *keyed_value(const keyed_file &file, size_t number) {
  const size_t at = file.value_at[number];
  return at == NO_VALUE ? nullptr : file.values.data() + at;
}

size_t keyed_count(const keyed_files &keyed) {
  return keyed.files.empty() ? 0 : keyed.files[0].value_at.size();
}

void free_keyed_files(keyed_files &keyed) {
  for (keyed_file &file : keyed.files) list_free(&file.repeats);
  list_free(&keyed.keys);
}
