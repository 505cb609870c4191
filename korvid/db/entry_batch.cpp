// Entries decoded a batch at a time.
#include "entry_batch.h"

#include <cstring>

namespace {

// Room an entry can take in a batch's text: a key and a value of TEXT_MAX
// characters, each terminated.
constexpr size_t ENTRY_TEXT_ROOM = 2 * (static_cast<size_t>(TEXT_MAX) + 1);
static_assert(BATCH_TEXT >= ENTRY_TEXT_ROOM, "a batch must hold the longest entry");

bool batch_full(const entry_batch &batch) {
  return batch.count == BATCH_ENTRIES || BATCH_TEXT - batch.text_used < ENTRY_TEXT_ROOM;
}

const char *keep_text(entry_batch *batch, const char *text, size_t length) {
  char *kept = batch->text + batch->text_used;
  std::memcpy(kept, text, length);
  kept[length] = '\0';
  batch->text_used += length + 1;
  return kept;
}

}  // namespace

void fill_batch(db_reader *reader, entry_batch *batch, database_judgement *judgement) {
  batch->count = 0;
  batch->text_used = 0;
  batch->last = false;
  while (!batch_full(*batch)) {
    entry_text text;
    const entry_result result = read_stored_entry(reader, &text);
    if (judgement != nullptr) judge_stored_line(judgement, *reader, result);
    if (result == ENTRY_END) {
      batch->last = true;
      return;
    }
    // The first line's constants are the constants step's; a constants line
    // anywhere else is one that readers pass over, and its merge counts it.
    if (result == ENTRY_CONSTANTS && reader->line_start == 0) continue;
    batch_entry &entry = batch->entries[batch->count++];
    entry.result = result;
    if (result != ENTRY_READ) {
      entry.damage = reader->damage;
      entry.offset = result == ENTRY_DAMAGED ? reader->damage_offset : reader->line_start;
      continue;
    }
    entry.key = keep_text(batch, text.key, text.key_length);
    entry.value = keep_text(batch, text.value, text.value_length);
    list_hash_lookup(entry.key, &entry.lookup);
  }
}

namespace {

constexpr int SLOT_LEAD = 16;
constexpr int NODE_LEAD = 8;

void ready_slot(const list_header *list, const batch_entry &entry) {
  if (entry.result == ENTRY_READ) list_ready_lookup_slot(list, &entry.lookup);
}

void ready_node(const list_header *list, const batch_entry &entry) {
  if (entry.result == ENTRY_READ) list_ready_lookup_node(list, &entry.lookup);
}

}  // namespace

void ready_batch_start(const list_header *list, const entry_batch &batch) {
  for (int i = 0; i < batch.count && i < SLOT_LEAD; ++i) ready_slot(list, batch.entries[i]);
  for (int i = 0; i < batch.count && i < NODE_LEAD; ++i) ready_node(list, batch.entries[i]);
}

void ready_batch_ahead(const list_header *list, const entry_batch &batch, int i) {
  if (i + SLOT_LEAD < batch.count) ready_slot(list, batch.entries[i + SLOT_LEAD]);
  if (i + NODE_LEAD < batch.count) ready_node(list, batch.entries[i + NODE_LEAD]);
}
