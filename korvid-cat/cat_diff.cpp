// korvid-cat --diff: two database files compared entry by entry, by key, as
// a merge of the second into the first would meet them.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "const_reader.h"
#include "db_check.h"
#include "db_format.h"
#include "db_reader.h"
#include "file_load.h"
#include "korvid_cat.h"
#include "list.h"

namespace {

constexpr size_t NO_VALUE = SIZE_MAX;

// What is known of one file besides its entries: the constants of its first
// line, as the merge takes them, and the keys that occur more than once in
// it with their counts (nature 125).
struct diff_file {
  const char *path;
  bool has_constants;
  char constants[CONST_LINE_SIZE];
  list_header *repeats;
};

// The entries of both files, held so that a key is looked up about as often
// as a merge of the two looks it up, in the list module's keyed index as
// the merge does. Every key, each mapped to its number (nature 125): the
// old file's keys in its order, then the keys the new file alone holds in
// its order. By that number the key's value in each file, if any, as an
// offset into texts of NUL-terminated values; old_value_at covers the old
// file's keys only. A key repeated within a file keeps its first entry, as
// in a merge.
struct diff_entries {
  list_header *keys;
  std::vector<char> old_values;
  std::vector<size_t> old_value_at;
  std::vector<char> new_values;
  std::vector<size_t> new_value_at;
};

struct diff_counts {
  long added;
  long removed;
  long changed;
  long identical;
};

bool trouble(const diff_file &file, const char *what, FILE *err) {
  std::fprintf(err, "korvid-cat: %s: %s\n", cat_name(file.path), what);
  return false;
}

bool trouble_at(const diff_file &file, size_t offset, const char *what, FILE *err) {
  std::fprintf(err, "korvid-cat: %s: byte %zu: %s\n", cat_name(file.path), offset, what);
  return false;
}

bool count_repeat(diff_file &file, const char *key) {
  int count = 0;
  if (list_search(file.repeats, NATURE_STR_INT, key, &count) == 1) {
    ++count;
    return list_update(file.repeats, NATURE_STR_INT, key, &count) == 1;
  }
  count = 2;
  return list_append(file.repeats, NATURE_STR_INT, key, &count) == 1;
}

// The offset of a copy of value at the end of texts, or NO_VALUE when
// memory runs out.
size_t keep_value(std::vector<char> &texts, const char *value) {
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

bool keep_offset(std::vector<size_t> &offsets, size_t offset) {
  if (offset == NO_VALUE) return false;
  try {
    offsets.push_back(offset);
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

// Reads the entries of the file at file.path and gives each to take, which
// is false when memory runs out. values, where take keeps the values, gets
// room for all of them at once: they are never longer than the file. A file
// that is not sound (a line that is no entry, an entry too long to keep,
// bytes after the last line: anything a merge would drop or change) is
// refused: a comparison that passed over them would say "no difference"
// about what it never looked at. The repeated keys are noted on err at the
// end. bytes is the buffer the file is read into.
template <typename entry_taker>
bool read_file(diff_file &file, file_bytes &bytes, std::vector<char> &values, entry_taker take,
               FILE *err) {
  file.repeats = list_init();
  if (file.repeats == nullptr) return trouble(file, "out of memory", err);
  if (!cat_load(file.path, bytes, err)) return false;
  const database_verdict verdict = judge_database(bytes.data(), bytes.size());
  if (verdict.status == DATABASE_MALFORMED) return trouble(file, verdict.reason, err);
  if (verdict.status != DATABASE_SOUND) {
    return trouble_at(file, verdict.offset, verdict.reason, err);
  }
  file.has_constants =
      read_constants_bytes(bytes.data(), bytes.size(), file.constants) == CONSTANTS_FOUND;
  try {
    values.reserve(bytes.size());
  } catch (const std::bad_alloc &) {
    return trouble(file, "out of memory", err);
  }
  db_reader reader = make_reader(bytes.data(), bytes.size());
  db_entry entry;
  while (read_entry(&reader, &entry) == ENTRY_READ) {
    if (!take(entry)) return trouble(file, "out of memory", err);
  }
  for (const list_node *node = list_first(file.repeats); node != nullptr; node = list_next(node)) {
    std::fprintf(err, "korvid-cat: %s: key %s occurs %d times; its first entry is compared\n",
                 cat_name(file.path), list_name_text(node), list_type_int(node));
  }
  return true;
}

bool take_old_entry(diff_file &file, diff_entries &entries, const db_entry &entry) {
  int number = 0;
  if (list_search(entries.keys, NATURE_STR_INT, entry.key, &number) == 1) {
    return count_repeat(file, entry.key);
  }
  number = static_cast<int>(entries.old_value_at.size());
  return keep_offset(entries.old_value_at, keep_value(entries.old_values, entry.value)) &&
         list_append(entries.keys, NATURE_STR_INT, entry.key, &number) == 1;
}

// A key already numbered gets the new file's value beside the old one
// (unless this is a repeat); a key not yet seen is the new file's alone.
bool take_new_entry(diff_file &file, diff_entries &entries, const db_entry &entry) {
  int number = 0;
  if (list_search(entries.keys, NATURE_STR_INT, entry.key, &number) == 1) {
    size_t &new_value = entries.new_value_at[static_cast<size_t>(number)];
    if (new_value != NO_VALUE) return count_repeat(file, entry.key);
    new_value = keep_value(entries.new_values, entry.value);
    return new_value != NO_VALUE;
  }
  number = static_cast<int>(entries.new_value_at.size());
  return keep_offset(entries.new_value_at, keep_value(entries.new_values, entry.value)) &&
         list_append(entries.keys, NATURE_STR_INT, entry.key, &number) == 1;
}

bool read_both(diff_file &old_file, diff_file &new_file, diff_entries &entries, FILE *err) {
  entries.keys = list_init();
  if (entries.keys == nullptr) {
    std::fprintf(err, "korvid-cat: out of memory\n");
    return false;
  }
  // One buffer serves both files, so that the memory touched for the first
  // is not faulted in anew for the second.
  file_bytes bytes;
  const bool old_read = read_file(
      old_file, bytes, entries.old_values,
      [&](const db_entry &entry) { return take_old_entry(old_file, entries, entry); }, err);
  try {
    entries.new_value_at.assign(entries.old_value_at.size(), NO_VALUE);
  } catch (const std::bad_alloc &) {
    std::fprintf(err, "korvid-cat: out of memory\n");
    return false;
  }
  // The new file is read even when the old one is in trouble, so that one
  // run names every file in trouble.
  const bool new_read = read_file(
      new_file, bytes, entries.new_values,
      [&](const db_entry &entry) { return take_new_entry(new_file, entries, entry); }, err);
  return old_read && new_read;
}

size_t shown_length(const char *value) {
  size_t length = std::strlen(value);
  while (length > 0 && value[length - 1] == ' ') --length;
  return length;
}

// A value is shown without the spaces that decoding appends to the group
// boundary of its line; values are compared with them, as a merge compares
// them.
void show(FILE *out, bool summary, char sign, const char *key, const char *value) {
  if (summary) return;
  std::fprintf(out, "%c %s,%.*s\n", sign, key, static_cast<int>(shown_length(value)), value);
}

void show_change(FILE *out, bool summary, const char *key, const char *old_value,
                 const char *new_value) {
  show(out, summary, '-', key, old_value);
  show(out, summary, '+', key, new_value);
}

// The constants lines compare as one more line, keyed by the keyword, and
// come first as they head a file. They compare by their text without the
// padding: a first line whose key goes on after the keyword pads the same
// constants differently from the line a merge writes for them.
void compare_constants(const diff_file &old_file, const diff_file &new_file, bool summary,
                       FILE *out, diff_counts &counts) {
  if (old_file.has_constants && new_file.has_constants) {
    const size_t length = shown_length(old_file.constants);
    if (length == shown_length(new_file.constants) &&
        std::strncmp(old_file.constants, new_file.constants, length) == 0) {
      ++counts.identical;
    } else {
      show_change(out, summary, CONST_KEYWORD, old_file.constants, new_file.constants);
      ++counts.changed;
    }
  } else if (old_file.has_constants) {
    show(out, summary, '-', CONST_KEYWORD, old_file.constants);
    ++counts.removed;
  } else if (new_file.has_constants) {
    show(out, summary, '+', CONST_KEYWORD, new_file.constants);
    ++counts.added;
  }
}

// Values compare as the merge compares them: as read, with the padding
// spaces of decoding. A value and korvid's rewrite of it read the same, and
// values that read differently are ones the merge would ask about.
void compare_entries(const diff_entries &entries, bool summary, FILE *out, diff_counts &counts) {
  const size_t old_keys = entries.old_value_at.size();
  const list_node *node = list_first(entries.keys);
  for (size_t i = 0; i < entries.new_value_at.size() && node != nullptr;
       ++i, node = list_next(node)) {
    const size_t new_at = entries.new_value_at[i];
    const char *new_value = new_at == NO_VALUE ? nullptr : entries.new_values.data() + new_at;
    if (i >= old_keys) {
      show(out, summary, '+', list_name_text(node), new_value);
      ++counts.added;
      continue;
    }
    const char *old_value = entries.old_values.data() + entries.old_value_at[i];
    if (new_value == nullptr) {
      show(out, summary, '-', list_name_text(node), old_value);
      ++counts.removed;
    } else if (std::strcmp(old_value, new_value) != 0) {
      show_change(out, summary, list_name_text(node), old_value, new_value);
      ++counts.changed;
    } else {
      ++counts.identical;
    }
  }
}

}  // namespace

int cat_diff_files(const char *old_path, const char *new_path, bool summary, FILE *out, FILE *err) {
  diff_file old_file{old_path, false, {}, nullptr};
  diff_file new_file{new_path, false, {}, nullptr};
  diff_entries entries{};
  int status = DIFF_TROUBLE;
  if (read_both(old_file, new_file, entries, err)) {
    diff_counts counts{0, 0, 0, 0};
    compare_constants(old_file, new_file, summary, out, counts);
    compare_entries(entries, summary, out, counts);
    if (summary) {
      std::fprintf(out, "%ld added, %ld removed, %ld changed, %ld identical\n", counts.added,
                   counts.removed, counts.changed, counts.identical);
    }
    const bool differ = counts.added + counts.removed + counts.changed > 0;
    status = differ ? DIFF_DIFFERENT : DIFF_SAME;
  }
  list_free(&old_file.repeats);
  list_free(&new_file.repeats);
  list_free(&entries.keys);
  return status;
}
