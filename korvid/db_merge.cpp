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

// false when the list could not take the entry: memory ran out.
bool merge_entry(const console &io, list_header *list, const db_entry &entry) {
  char found[LIST_SLOT_SIZE] = {};
  if (list_search(list, NATURE_STR_STR, entry.key, found) == 0) {
    return list_append(list, NATURE_STR_STR, entry.key, entry.value) != 0;
  }
  // An identical repeat (from another file, or within this one) is silent.
  if (std::strcmp(found, entry.value) == 0) return true;
  return resolve_duplicate(io, list, entry.key, found, entry.value);
}

}  // namespace

merge_status merge_database_bytes(const console &io, const char *name, const unsigned char *bytes,
                                  size_t size, list_header *list) {
  db_reader reader = make_reader(bytes, size);
  db_entry entry;
  for (;;) {
    switch (read_entry(&reader, &entry)) {
      case ENTRY_READ:
        // Without memory the merge cannot be whole; the caller must not save it.
        if (!merge_entry(io, list, entry)) return MERGE_OUT_OF_MEMORY;
        break;
      case ENTRY_TOO_LONG:
        report_too_long(io, name);
        break;
      case ENTRY_DAMAGED:
        break;
      case ENTRY_END:
        return MERGE_DONE;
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
