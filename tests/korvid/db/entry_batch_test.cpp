// Entries decoded a batch at a time: the batches hold exactly what the
// reader reads, in order, their keys hashed as the list hashes them.
#include "entry_batch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db_format.h"
#include "db_reader.h"
#include "db_test_support.h"
#include "list.h"

namespace {

struct read_result {
  entry_result result;
  std::string key;
  std::string value;
  bool operator==(const read_result &) const = default;
};

std::vector<read_result> read_all_entries(const std::string &bytes) {
  db_reader reader =
      make_reader(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
  std::vector<read_result> results;
  for (;;) {
    entry_text entry;
    const entry_result result = read_stored_entry(&reader, &entry);
    if (result == ENTRY_END) return results;
    // The first line's constants are no batch entry; later ones are.
    if (result == ENTRY_CONSTANTS && reader.line_start == 0) continue;
    if (result == ENTRY_READ) {
      results.push_back({result, std::string(entry.key, entry.key_length),
                         std::string(entry.value, entry.value_length)});
    } else {
      results.push_back({result, "", ""});
    }
  }
}

struct batched_results {
  std::vector<read_result> entries;
  int batches = 0;
  int short_batches = 0;  // full of text before full of entries, not the last
  bool hashes_agree = true;
};

batched_results batch_all_entries(const std::string &bytes) {
  db_reader reader =
      make_reader(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
  auto batch = std::make_unique<entry_batch>();
  batched_results batched;
  do {
    fill_batch(&reader, batch.get());
    ++batched.batches;
    if (!batch->last && batch->count < BATCH_ENTRIES) ++batched.short_batches;
    for (int i = 0; i < batch->count; ++i) {
      const batch_entry &entry = batch->entries[i];
      if (entry.result != ENTRY_READ) {
        batched.entries.push_back({entry.result, "", ""});
        continue;
      }
      batched.entries.push_back({entry.result, entry.key, entry.value});
      list_lookup expected;
      list_hash_lookup(entry.key, &expected);
      if (expected.hash != entry.lookup.hash) batched.hashes_agree = false;
    }
  } while (!batch->last);
  return batched;
}

// Lines of every kind the reader tells apart, many batches' worth: entries
// short and at the limits, too long ones, damaged lines, constants lines,
// repeats, and runs of long entries that fill a batch's text before its
// entries.
std::string mixed_file(int lines) {
  std::string bytes;
  const std::string longest(TEXT_MAX, 'v');
  for (int i = 0; i < lines; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 11) {
      case 0:
        bytes += stored(",leading,comma" + n);
        break;
      case 1:
        bytes += stored("k" + n + "," + longest.substr(n.size() + 1));
        break;
      case 2:
        bytes += stored(std::string(TEXT_MAX + 1, 'k') + ",too long key");
        break;
      case 3:
        bytes += stored("no comma here " + n);
        break;
      case 4:
        bytes += stored(std::string(CONST_PREFIX) + "1,2,3,4,5");
        break;
      case 5:
        bytes += stored("k" + n + "," + longest + "x");
        break;
      case 6:
        bytes += stored("repeat,same value");
        break;
      default:
        if (i % 3000 < 600) {
          bytes += stored(std::string(TEXT_MAX - 8, 'L') + n + "," + longest);
        } else {
          bytes += stored("st_" + n + ",Place " + n + ",2001-02-03,04:05");
        }
        break;
    }
  }
  return bytes;
}

TEST(EntryBatch, HoldsWhatTheReaderReadsInOrder) {
  const std::string bytes = mixed_file(20000);
  const std::vector<read_result> expected = read_all_entries(bytes);
  ASSERT_GT(expected.size(), static_cast<size_t>(3 * BATCH_ENTRIES));
  const batched_results batched = batch_all_entries(bytes);
  EXPECT_TRUE(batched.entries == expected);
  EXPECT_TRUE(batched.hashes_agree);
  EXPECT_GT(batched.short_batches, 0);
}

TEST(EntryBatch, EmptyAndEntrylessFilesGiveOneLastBatch) {
  for (const std::string &bytes : {std::string(), stored("no comma"), std::string("\x01\x02")}) {
    const batched_results batched = batch_all_entries(bytes);
    EXPECT_EQ(batched.batches, 1);
    EXPECT_EQ(batched.entries, read_all_entries(bytes));
  }
}

}  // namespace
