// Entries decoded ahead: the feed gives exactly what the reader reads, in
// order, whether it decodes on a thread of its own or on demand; a merge of
// a file large enough to be decoded ahead asks the same questions and keeps
// the same entries as merges of the same lines in small pieces.
#include "entry_feed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db_merge.h"
#include "db_test_support.h"
#include "dup_dialogue.h"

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
    db_entry entry;
    const entry_result result = read_entry(&reader, &entry);
    if (result == ENTRY_END) return results;
    if (result == ENTRY_READ) {
      results.push_back({result, entry.key, entry.value});
    } else {
      results.push_back({result, "", ""});
    }
  }
}

struct fed_results {
  std::vector<read_result> entries;
  int batches = 0;
  int short_batches = 0;  // full of text before full of entries, not the last
  bool hashes_agree = true;
};

fed_results feed_all_entries(const std::string &bytes, bool ahead) {
  entry_feed *feed =
      open_entry_feed(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), ahead);
  EXPECT_NE(feed, nullptr);
  fed_results fed;
  if (feed == nullptr) return fed;
  for (;;) {
    const entry_batch *batch = next_batch(feed);
    ++fed.batches;
    if (!batch->last && batch->count < FEED_BATCH_ENTRIES) ++fed.short_batches;
    for (int i = 0; i < batch->count; ++i) {
      const fed_entry &entry = batch->entries[i];
      if (entry.result != ENTRY_READ) {
        fed.entries.push_back({entry.result, "", ""});
        continue;
      }
      fed.entries.push_back({entry.result, entry.key, entry.value});
      list_lookup expected;
      list_hash_lookup(entry.key, &expected);
      if (expected.hash != entry.lookup.hash) fed.hashes_agree = false;
    }
    if (batch->last) break;
  }
  close_entry_feed(feed);
  return fed;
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

TEST(EntryFeed, GivesWhatTheReaderReadsInOrderOnEitherThread) {
  const std::string bytes = mixed_file(20000);
  const std::vector<read_result> expected = read_all_entries(bytes);
  ASSERT_GT(expected.size(), static_cast<size_t>(3 * FEED_BATCH_ENTRIES));
  for (const bool ahead : {true, false}) {
    SCOPED_TRACE(ahead ? "decoded ahead" : "decoded on demand");
    const fed_results fed = feed_all_entries(bytes, ahead);
    EXPECT_TRUE(fed.entries == expected);
    EXPECT_TRUE(fed.hashes_agree);
    EXPECT_GT(fed.short_batches, 0);
  }
}

TEST(EntryFeed, EmptyAndEntrylessFilesGiveOneLastBatch) {
  for (const std::string &bytes : {std::string(), stored("no comma"), std::string("\x01\x02")}) {
    for (const bool ahead : {true, false}) {
      const fed_results fed = feed_all_entries(bytes, ahead);
      EXPECT_EQ(fed.batches, 1);
      EXPECT_EQ(fed.entries, read_all_entries(bytes));
    }
  }
}

TEST(EntryFeed, ClosesBeforeTheEndWithoutWaitingForTheRest) {
  const std::string bytes = mixed_file(50000);
  for (const int taken : {0, 1, 2}) {
    entry_feed *feed =
        open_entry_feed(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), true);
    ASSERT_NE(feed, nullptr);
    for (int i = 0; i < taken; ++i) EXPECT_FALSE(next_batch(feed)->last);
    close_entry_feed(feed);
  }
}

class FeedMergeTest : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    dup_dialogue_restart();
  }
  void TearDown() override {
    dup_dialogue_restart();
    ScratchDir::TearDown();
  }

  // Merges each piece in turn into list with the given answers; gives what
  // went to the console.
  std::string merge(const std::vector<std::string> &pieces, list_header *list,
                    const std::string &answers) {
    ScriptedConsole console(dir_, answers);
    EXPECT_TRUE(console.ready());
    for (const std::string &piece : pieces) {
      EXPECT_EQ(merge_database_bytes(console.io(), "in.bin",
                                     reinterpret_cast<const unsigned char *>(piece.data()),
                                     piece.size(), list),
                MERGE_DONE);
    }
    return console.output();
  }
};

// Keys repeat with other dates, so that the dialogue asks, answered one
// question at a time and then by a standing choice, while later batches
// are already decoded.
TEST_F(FeedMergeTest, ALargeFileMergesAsItsLinesDoInSmallPieces) {
  std::vector<std::string> lines;
  for (int i = 0; i < 30000; ++i) {
    const int key = i % 4000 == 17 ? 5 : i;
    lines.push_back("st_" + std::to_string(key) + ",Place " + std::to_string(i) + ",20" +
                    std::to_string(10 + i % 13) + "-01-01,00:00");
    if (i % 997 == 0) lines.push_back(std::string(TEXT_MAX + 5, 'x') + ",too long");
  }
  std::string whole;
  std::vector<std::string> pieces(1);
  for (const std::string &line : lines) {
    const std::string one = stored(line);
    whole += one;
    if (pieces.back().size() > 10000) pieces.emplace_back();
    pieces.back() += one;
  }
  ASSERT_GT(whole.size(), size_t{1} << 20);
  const std::string answers = "3\n1\n2\n1\n";

  ScopedList whole_list;
  const std::string whole_output = merge({whole}, whole_list.get(), answers);
  dup_dialogue_restart();
  ScopedList pieces_list;
  const std::string pieces_output = merge(pieces, pieces_list.get(), answers);

  EXPECT_NE(whole_output.find("Duplicate entries found for st_5"), std::string::npos);
  EXPECT_EQ(whole_output, pieces_output);
  EXPECT_EQ(entries_of(whole_list.get()), entries_of(pieces_list.get()));
  EXPECT_EQ(whole_list.get()->num, 30000 - 8);  // eight lines repeat st_5
}

}  // namespace
