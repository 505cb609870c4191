// Entries decoded ahead: a ring of batches between a decoding thread and
// the merge, or one batch refilled on demand.
#include "entry_feed.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace {

// Batches in flight: the decoder may run this far ahead of the merge. A
// question to the user stops the merge; the decoder then fills the ring
// and waits, holding no more than this much memory.
constexpr int RING_BATCHES = 4;

// Room an entry can take in a batch's text: a key and a value of TEXT_MAX
// characters, each terminated.
constexpr size_t ENTRY_TEXT_ROOM = 2 * (static_cast<size_t>(TEXT_MAX) + 1);
static_assert(FEED_BATCH_TEXT >= ENTRY_TEXT_ROOM, "a batch must hold the longest entry");

bool batch_full(const entry_batch &batch) {
  return batch.count == FEED_BATCH_ENTRIES || FEED_BATCH_TEXT - batch.text_used < ENTRY_TEXT_ROOM;
}

const char *keep_text(entry_batch *batch, const char *text, size_t length) {
  char *kept = batch->text + batch->text_used;
  std::memcpy(kept, text, length);
  kept[length] = '\0';
  batch->text_used += length + 1;
  return kept;
}

}  // namespace

void fill_batch(db_reader *reader, entry_batch *batch) {
  batch->count = 0;
  batch->text_used = 0;
  batch->last = false;
  while (!batch_full(*batch)) {
    entry_text text;
    const entry_result result = read_entry_text(reader, &text);
    if (result == ENTRY_END) {
      batch->last = true;
      return;
    }
    fed_entry &entry = batch->entries[batch->count++];
    entry.result = result;
    if (result != ENTRY_READ) continue;
    entry.key = keep_text(batch, text.key, text.key_length);
    entry.value = keep_text(batch, text.value, text.value_length);
    list_hash_lookup(entry.key, &entry.lookup);
  }
}

struct entry_feed {
  db_reader reader;
  entry_batch *batches;
  int batch_count;  // RING_BATCHES with a decoder, else 1
  std::thread decoder;
  // Under `lock`: batches filled and batches handed out, counted from the
  // start; batch n lives in batches[n % batch_count].
  std::mutex lock;
  std::condition_variable changed;
  long filled = 0;
  long handed_out = 0;
  bool stopping = false;
};

namespace {

// The decoder fills a batch while fewer than the ring's batches wait
// unmerged; the batch handed out last is still the merge's.
void decode_ahead(entry_feed *feed) {
  for (;;) {
    long next = 0;
    {
      std::unique_lock<std::mutex> guard(feed->lock);
      feed->changed.wait(guard, [feed] {
        return feed->stopping || feed->filled - feed->handed_out < feed->batch_count - 1;
      });
      if (feed->stopping) return;
      next = feed->filled;
    }
    entry_batch *batch = &feed->batches[next % feed->batch_count];
    fill_batch(&feed->reader, batch);
    {
      const std::lock_guard<std::mutex> guard(feed->lock);
      ++feed->filled;
    }
    feed->changed.notify_all();
    if (batch->last) return;
  }
}

bool start_decoder(entry_feed *feed) {
  try {
    feed->decoder = std::thread(decode_ahead, feed);
  } catch (const std::system_error &) {
    return false;
  }
  return true;
}

}  // namespace

entry_feed *open_entry_feed(const unsigned char *bytes, size_t size, bool ahead) {
  auto *feed = new (std::nothrow) entry_feed;
  if (feed == nullptr) return nullptr;
  feed->reader = make_reader(bytes, size);
  feed->batch_count = ahead ? RING_BATCHES : 1;
  feed->batches = new (std::nothrow) entry_batch[feed->batch_count];
  if (feed->batches == nullptr) {
    delete feed;
    return nullptr;
  }
  // Without a thread the first batch is refilled on demand.
  if (ahead && !start_decoder(feed)) feed->batch_count = 1;
  return feed;
}

const entry_batch *next_batch(entry_feed *feed) {
  if (!feed->decoder.joinable()) {
    fill_batch(&feed->reader, &feed->batches[0]);
    return &feed->batches[0];
  }
  long next = 0;
  {
    std::unique_lock<std::mutex> guard(feed->lock);
    feed->changed.wait(guard, [feed] { return feed->filled > feed->handed_out; });
    next = feed->handed_out++;
  }
  // The batch handed out before this one is merged: the decoder may refill it.
  feed->changed.notify_all();
  return &feed->batches[next % feed->batch_count];
}

void close_entry_feed(entry_feed *feed) {
  if (feed == nullptr) return;
  if (feed->decoder.joinable()) {
    {
      const std::lock_guard<std::mutex> guard(feed->lock);
      feed->stopping = true;
    }
    feed->changed.notify_all();
    feed->decoder.join();
  }
  delete[] feed->batches;
  delete feed;
}
