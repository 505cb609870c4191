// The merge of one database file: entry, look up, append or settle.
#include "merge_file.h"

#include <cstdio>
#include <cstring>

#include "dup_dialogue.h"
#include "file_load.h"
#include "korvid.h"
#include "merge_walk.h"

namespace {

// A later entry of a key that list holds as held: an identical repeat
// (from another file, or within this one) is silent, another value is
// settled with the user. false when memory ran out.
bool settle_entry(const console &io, list_header *list, const char *key, const char *held,
                  const char *value, merge_tally *tally) {
  if (std::strcmp(held, value) == 0) {
    ++tally->identical;
    return true;
  }
  return resolve_duplicate(io, list, key, held, value, tally);
}

// false when the list could not take the entry: memory ran out.
bool merge_entry(const console &io, list_header *list, const batch_entry &entry,
                 merge_tally *tally) {
  char found[LIST_SLOT_SIZE];
  if (list_search_ready(list, NATURE_STR_STR, entry.key, &entry.lookup, found) == 0) {
    if (list_append(list, NATURE_STR_STR, entry.key, entry.value) == 0) return false;
    ++tally->added;
    return true;
  }
  return settle_entry(io, list, entry.key, found, entry.value, tally);
}

}  // namespace

merge_status merge_entries_of(const console &io, const char *name, const unsigned char *bytes,
                              size_t size, list_header *list, passed_over *passed,
                              merge_tally *tally) {
  entry_walk walk;
  merge_status status = MERGE_OUT_OF_MEMORY;
  if (entries_begin(&walk, bytes, size, list, &io, name, nullptr)) {
    status = MERGE_DONE;
    while (const batch_entry *entry = entries_next(&walk)) {
      // Without memory the merge cannot be whole; the caller must not save it.
      if (!merge_entry(io, list, *entry, tally)) {
        status = MERGE_OUT_OF_MEMORY;
        break;
      }
    }
    entries_end(&walk);
  }
  *passed = walk.passed;
  return status;
}

merge_status gather_entries_of(const unsigned char *bytes, size_t size, list_header *list,
                               list_header *repeats, database_verdict *verdict) {
  database_judgement judgement = begin_judgement(bytes, size);
  if (judgement.verdict.status == DATABASE_MALFORMED) {
    *verdict = judgement.verdict;
    return MERGE_DONE;
  }
  entry_walk walk;
  if (!entries_begin(&walk, bytes, size, list, nullptr, "", &judgement)) {
    return MERGE_OUT_OF_MEMORY;
  }
  merge_status status = MERGE_DONE;
  // The first entry of each key goes into list; every later one into
  // repeats, to be settled once the run may ask.
  while (const batch_entry *entry = entries_next(&walk)) {
    char held[LIST_SLOT_SIZE];
    const bool new_key =
        list_search_ready(list, NATURE_STR_STR, entry->key, &entry->lookup, held) == 0;
    const int taken =
        list_append(new_key ? list : repeats, NATURE_STR_STR, entry->key, entry->value);
    if (taken == 0) {
      status = MERGE_OUT_OF_MEMORY;
      break;
    }
  }
  entries_end(&walk);
  *verdict = judgement.verdict;
  return status;
}

merge_status settle_repeats(const console &io, list_header *list, const list_header *repeats,
                            merge_tally *tally) {
  for (const list_node *node = list_first(repeats); node != nullptr; node = list_next(node)) {
    const char *key = list_name_text(node);
    char held[LIST_SLOT_SIZE];
    list_search(list, NATURE_STR_STR, key, held);
    if (!settle_entry(io, list, key, held, list_type_text(node), tally)) {
      return MERGE_OUT_OF_MEMORY;
    }
  }
  return MERGE_DONE;
}

merge_status merge_database_bytes(const console &io, const char *name, const unsigned char *bytes,
                                  size_t size, list_header *list, merge_tally *tally) {
  passed_over passed;
  const merge_status status = merge_entries_of(io, name, bytes, size, list, &passed, tally);
  if (status != MERGE_DONE) return status;
  report_passed_over(io, name, passed);
  // Bytes without a single stored line add nothing and leave nothing to
  // settle: no entry was read from them.
  return passed.no_stored_line ? MERGE_NOT_DATABASE : MERGE_DONE;
}

merge_status merge_database_file(const console &io, const char *path, file_bytes &buffer,
                                 list_header *list, merge_tally *tally) {
  // The whole file is read first: a file that cannot be read to its end
  // adds nothing, as one that cannot be opened.
  switch (load_file(path, buffer)) {
    case FILE_LOADED:
      return merge_database_bytes(io, path, buffer.data(), buffer.size(), list, tally);
    case FILE_NO_MEMORY:
      return MERGE_OUT_OF_MEMORY;
    case FILE_NOT_OPENED:
    case FILE_NOT_READ:
    case FILE_NOT_REGULAR:
      break;
  }
  return MERGE_UNREADABLE;
}
