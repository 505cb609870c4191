// The merge of one database file: entry, look up, append or settle.
#include "db_merge.h"

#include <cstdio>
#include <cstring>

#include "db_reader.h"
#include "dup_dialogue.h"
#include "file_load.h"
#include "korvid.h"

namespace {

void report_too_long(const console &io, const char *name) {
  std::fprintf(io.out,
               "\n ERROR: an entry of %s has a key or value longer than %d characters.\n"
               "    -> SKIPPING this entry.\n",
               name, TEXT_MAX);
}

// Entries are read a window ahead of their merge, so that the memory their
// lookups will read can be asked for early: a large list's name index is
// far beyond the caches, and a lookup would otherwise wait on memory alone.
// They are still merged one at a time in file order, each lookup seeing
// every append before it (a key twice in one window finds its first one).
constexpr int LOOKUP_WINDOW = 16;
// How many entries ahead of its merge an entry's node is asked for, once
// its slot has arrived.
constexpr int NODE_LEAD = 8;

struct read_ahead {
  entry_result result;
  db_entry entry;
  list_lookup lookup;  // set for ENTRY_READ
};

// false when the list could not take the entry: memory ran out.
bool merge_entry(const console &io, list_header *list, const read_ahead &ahead) {
  const db_entry &entry = ahead.entry;
  char found[LIST_SLOT_SIZE];
  if (list_search_ready(list, entry.key, &ahead.lookup, found) == 0) {
    return list_append(list, NATURE_STR_STR, entry.key, entry.value) != 0;
  }
  // An identical repeat (from another file, or within this one) is silent.
  if (std::strcmp(found, entry.value) == 0) return true;
  return resolve_duplicate(io, list, entry.key, found, entry.value);
}

// Reads up to LOOKUP_WINDOW entries into window and makes their lookups
// ready; the count read, short only at the end of the file.
int read_window(db_reader *reader, const list_header *list, read_ahead *window) {
  int count = 0;
  while (count < LOOKUP_WINDOW) {
    read_ahead &ahead = window[count];
    ahead.result = read_entry(reader, &ahead.entry);
    if (ahead.result == ENTRY_END) break;
    if (ahead.result == ENTRY_READ) list_ready_lookup(list, ahead.entry.key, &ahead.lookup);
    ++count;
  }
  return count;
}

void ready_node(const list_header *list, const read_ahead &ahead) {
  if (ahead.result == ENTRY_READ) list_ready_lookup_node(list, &ahead.lookup);
}

}  // namespace

merge_status merge_database_bytes(const console &io, const char *name, const unsigned char *bytes,
                                  size_t size, list_header *list) {
  db_reader reader = make_reader(bytes, size);
  read_ahead window[LOOKUP_WINDOW];
  for (;;) {
    const int count = read_window(&reader, list, window);
    if (count == 0) return MERGE_DONE;
    for (int i = 0; i < count && i < NODE_LEAD; ++i) ready_node(list, window[i]);
    for (int i = 0; i < count; ++i) {
      if (i + NODE_LEAD < count) ready_node(list, window[i + NODE_LEAD]);
      switch (window[i].result) {
        case ENTRY_READ:
          // Without memory the merge cannot be whole; the caller must not save it.
          if (!merge_entry(io, list, window[i])) return MERGE_OUT_OF_MEMORY;
          break;
        case ENTRY_TOO_LONG:
          report_too_long(io, name);
          break;
        case ENTRY_DAMAGED:
        case ENTRY_END:
          break;
      }
    }
  }
}

merge_status merge_database_file(const console &io, const char *path,
                                 std::vector<unsigned char> &buffer, list_header *list) {
  // The whole file is read first: a file that cannot be read to its end
  // adds nothing, as one that cannot be opened.
  switch (load_file(path, buffer)) {
    case FILE_LOADED:
      return merge_database_bytes(io, path, buffer.data(), buffer.size(), list);
    case FILE_NO_MEMORY:
      return MERGE_OUT_OF_MEMORY;
    case FILE_NOT_OPENED:
    case FILE_NOT_READ:
    case FILE_NOT_REGULAR:
      break;
  }
  return MERGE_UNREADABLE;
}

int kv_crypt_binary_to_list(const char *path, list_header *list) {
  std::vector<unsigned char> buffer;
  return merge_database_file(standard_console(), path, buffer, list);
}
