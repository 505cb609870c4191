// The entries of a database file held in memory, decoded and their keys
// hashed a batch at a time ahead of their merge: the merge then knows the
// keys it will look up next and can ask for the memory those lookups read
// before it needs it.
#pragma once

#include <cstddef>

#include "db_check.h"
#include "db_reader.h"
#include "list.h"

constexpr int BATCH_ENTRIES = 2048;
constexpr size_t BATCH_TEXT = size_t{64} * 1024;

struct batch_entry {
  // ENTRY_READ, ENTRY_TOO_LONG, ENTRY_DAMAGED, or ENTRY_CONSTANTS for a
  // constants line after the first line (the first one is not a batch entry)
  entry_result result;
  list_lookup lookup;  // ENTRY_READ: the key hashed for the list
  const char *key;     // ENTRY_READ: terminated, inside the batch
  const char *value;   // ENTRY_READ: terminated, inside the batch
  line_damage damage;  // ENTRY_DAMAGED: why
  size_t offset;       // otherwise: where the line (or its damage) begins in the file
};

// Entries in file order, their keys and values in the batch's own text.
struct entry_batch {
  batch_entry entries[BATCH_ENTRIES];
  int count;
  bool last;  // the reader is at the end: no entries follow these
  size_t text_used;
  char text[BATCH_TEXT];
};

// Reads entries into batch, replacing what it held, until it is full or
// the reader is at the end (last is then set; count may be 0). Every stored
// line read is judged into *judgement too, unless it is null: begun on the
// reader's bytes, and ended once a batch is the last.
void fill_batch(db_reader *reader, entry_batch *batch, database_judgement *judgement = nullptr);

// A large list's name index is far beyond the caches, and a lookup would
// otherwise wait on memory alone: the memory an entry's lookup in list will
// read is asked for a few entries before the lookup, first its slot of the
// index, then, once that has arrived, the node the slot names. The entries
// are still taken one at a time in file order, each lookup seeing every
// append before it (a key twice in a batch finds its first one):
//
//   ready_batch_start(list, batch);
//   for (int i = 0; i < batch.count; ++i) {
//     ready_batch_ahead(list, batch, i);
//     ... look batch.entries[i] up in list ...
//   }
void ready_batch_start(const list_header *list, const entry_batch &batch);
void ready_batch_ahead(const list_header *list, const entry_batch &batch, int i);
