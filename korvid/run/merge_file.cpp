// The merge of one database file: entry, look up, append or settle.
#include "merge_file.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "dup_dialogue.h"
#include "entry_batch.h"
#include "file_load.h"
#include "korvid.h"
#include "run_memory.h"

namespace {

// false when the list could not take the entry: memory ran out.
bool merge_entry(const console &io, list_header *list, const batch_entry &entry) {
  char found[LIST_SLOT_SIZE];
  if (list_search_ready(list, NATURE_STR_STR, entry.key, &entry.lookup, found) == 0) {
    return list_append(list, NATURE_STR_STR, entry.key, entry.value) != 0;
  }
  // An identical repeat (from another file, or within this one) is silent.
  if (std::strcmp(found, entry.value) == 0) return true;
  return resolve_duplicate(io, list, entry.key, found, entry.value);
}

merge_status merge_batch(const console &io, const char *name, list_header *list,
                         const entry_batch &batch, passed_over *passed) {
  ready_batch_start(list, batch);
  for (int i = 0; i < batch.count; ++i) {
    ready_batch_ahead(list, batch, i);
    switch (batch.entries[i].result) {
      case ENTRY_READ:
        // Without memory the merge cannot be whole; the caller must not save it.
        if (!merge_entry(io, list, batch.entries[i])) return MERGE_OUT_OF_MEMORY;
        break;
      case ENTRY_TOO_LONG:
      case ENTRY_DAMAGED:
      case ENTRY_CONSTANTS:
        pass_over(io, name, batch.entries[i], passed);
        break;
      case ENTRY_END:
        break;
    }
  }
  return MERGE_DONE;
}

// A batch is 100 KiB and more: from the run's memory, not the stack.
struct batch_release {
  void operator()(entry_batch *batch) const { run_give_back_memory(batch); }
};

entry_batch *new_batch() {
  static_assert(std::is_trivially_destructible_v<entry_batch>, "a batch is given back as bytes");
  void *memory = run_take_memory(sizeof(entry_batch));
  return memory == nullptr ? nullptr : new (memory) entry_batch;
}

}  // namespace

merge_status merge_entries_of(const console &io, const char *name, const unsigned char *bytes,
                              size_t size, list_header *list, passed_over *passed) {
  *passed = passed_over{};
  const std::unique_ptr<entry_batch, batch_release> batch(new_batch());
  if (batch == nullptr) return MERGE_OUT_OF_MEMORY;
  db_reader reader = make_reader(bytes, size);
  merge_status status = MERGE_DONE;
  do {
    fill_batch(&reader, batch.get());
    status = merge_batch(io, name, list, *batch, passed);
  } while (status == MERGE_DONE && !batch->last);
  passed->tail_bytes = size - reader.offset;
  return status;
}

merge_status merge_database_bytes(const console &io, const char *name, const unsigned char *bytes,
                                  size_t size, list_header *list) {
  passed_over passed;
  const merge_status status = merge_entries_of(io, name, bytes, size, list, &passed);
  if (status == MERGE_DONE) report_passed_over(io, name, passed);
  return status;
}

merge_status merge_database_file(const console &io, const char *path, file_bytes &buffer,
                                 list_header *list) {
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
