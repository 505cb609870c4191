// The entries of a database file held in memory, decoded and their keys
// hashed a batch at a time ahead of their merge: the merge then knows the
// keys it will look up next and can ask for the memory those lookups read
// before it needs it.
#pragma once

#include <cstddef>

#include "db_reader.h"
#include "list.h"

constexpr int BATCH_ENTRIES = 2048;
constexpr size_t BATCH_TEXT = size_t{64} * 1024;

struct batch_entry {
  entry_result result;  // ENTRY_READ, ENTRY_TOO_LONG or ENTRY_DAMAGED
  list_lookup lookup;   // ENTRY_READ: the key hashed for the list
  const char *key;      // ENTRY_READ: terminated, inside the batch
  const char *value;    // ENTRY_READ: terminated, inside the batch
  line_damage damage;   // ENTRY_DAMAGED: why
  size_t offset;        // otherwise: where the line (or its damage) begins in the file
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
// the reader is at the end (last is then set; count may be 0).
void fill_batch(db_reader *reader, entry_batch *batch);
