// The entries of a database file held in memory, decoded and their keys
// hashed ahead of the merge, in batches. A large file is decoded on a
// thread of its own while the caller merges the batches before it, so that
// a merge keeps both processor cores busy; the caller alone touches the
// list and the console, and takes the entries in file order.
#pragma once

#include <cstddef>

#include "db_reader.h"
#include "list.h"

constexpr int FEED_BATCH_ENTRIES = 2048;
constexpr size_t FEED_BATCH_TEXT = size_t{64} * 1024;

struct fed_entry {
  entry_result result;  // ENTRY_READ, ENTRY_TOO_LONG or ENTRY_DAMAGED
  list_lookup lookup;   // ENTRY_READ: the key hashed for the list
  const char *key;      // ENTRY_READ: terminated, inside the batch
  const char *value;    // ENTRY_READ: terminated, inside the batch
};

// Entries in file order, their keys and values in the batch's own text.
struct entry_batch {
  fed_entry entries[FEED_BATCH_ENTRIES];
  int count;
  bool last;  // the file has no entries after these
  size_t text_used;
  char text[FEED_BATCH_TEXT];
};

// Reads entries into batch until it is full or the reader is at the end
// (last is then set, count may be 0).
void fill_batch(db_reader *reader, entry_batch *batch);

struct entry_feed;

// Starts feeding the entries of bytes[0..size), which must outlive the
// feed: on a thread of its own when `ahead` and the system gives one,
// otherwise a batch at a time on the caller's thread. Null when there is no
// memory for the batches.
entry_feed *open_entry_feed(const unsigned char *bytes, size_t size, bool ahead);

// The next batch, once it is ready. It stays valid until the next call or
// until the feed is closed. Not to be called again after a last batch.
const entry_batch *next_batch(entry_feed *feed);

// Stops the feed, at the end or before it, and releases it.
void close_entry_feed(entry_feed *feed);
