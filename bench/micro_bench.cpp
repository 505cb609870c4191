// Micro-benchmarks of the hot paths of a merge: packing and unpacking
// groups, finding and decoding stored lines, storing lines as the writer
// does, and looking keys up in the merged list.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "db_entry_points.h"
#include "db_format.h"
#include "group_codec.h"
#include "line_codec.h"
#include "list.h"
#include "stored_line.h"

namespace {

constexpr char ENTRY[] = "st_0042117,Tromso,2019-06-14,08:15\n";

void group_encode(benchmark::State &state) {
  const int chars[4] = {'s', 't', '_', '0'};
  int bytes[5];
  for (auto _ : state) {
    benchmark::DoNotOptimize(byte_to_binary(chars, bytes));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(group_encode);

void group_decode(benchmark::State &state) {
  const int bytes[4] = {0x03, 0x60, 0x8F, 0x46};
  int chars[5];
  for (auto _ : state) {
    benchmark::DoNotOptimize(byte_to_ascii(bytes, chars));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(group_decode);

// A buffer of `count` stored entry lines, as a database file holds them.
std::vector<unsigned char> stored_lines(int count) {
  unsigned char encoded[ENCODED_LINE_MAX + 1];
  int length = 0;
  line_to_binary(ENTRY, encoded, sizeof encoded, &length);
  std::vector<unsigned char> bytes;
  for (int i = 0; i < count; ++i) {
    bytes.insert(bytes.end(), encoded, encoded + length);
    bytes.insert(bytes.end(), TERMINATOR, TERMINATOR + TERMINATOR_SIZE);
  }
  return bytes;
}

void stored_line_read_and_decode(benchmark::State &state) {
  const std::vector<unsigned char> bytes = stored_lines(10000);
  char text[ENCODED_LINE_MAX + 1];
  for (auto _ : state) {
    size_t offset = 0;
    stored_line line;
    while (read_stored_line(bytes.data(), bytes.size(), &offset, &line) == STORED_LINE_FOUND) {
      size_t length = 0;
      line_to_ascii(line.data, line.size, text, sizeof text, &length);
      benchmark::DoNotOptimize(text);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(stored_line_read_and_decode);

// count entry lines as the writer makes them, of varying lengths so that
// the last group of a line is met with every number of characters.
std::vector<std::string> entry_lines(int count) {
  std::vector<std::string> lines;
  char line[64];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "st_%d,Tromso,2019-06-14,08:%02d\n", i * 37, i % 60);
    lines.emplace_back(line);
  }
  return lines;
}

// Storing entry lines into a write buffer, as the writer does: measured
// lines (its way), or lines store_line_into scans for their line feed.
void stored_line_encode(benchmark::State &state) {
  const bool measured = state.range(0) != 0;
  const std::vector<std::string> lines = entry_lines(10000);
  std::vector<unsigned char> buffer(size_t{64} * 1024);
  int64_t plain_bytes = 0;
  for (auto _ : state) {
    size_t used = 0;
    for (const std::string &line : lines) {
      if (buffer.size() - used < static_cast<size_t>(STORED_LINE_MAX)) used = 0;
      size_t size = 0;
      if (measured) {
        store_measured_line_into(line.data(), line.size(), buffer.data() + used,
                                 buffer.size() - used, &size);
      } else {
        store_line_into(line.c_str(), buffer.data() + used, buffer.size() - used, &size);
      }
      used += size;
      plain_bytes += static_cast<int64_t>(line.size());
    }
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(plain_bytes);
}
BENCHMARK(stored_line_encode)->ArgName("measured")->Arg(0)->Arg(1);

// A merged list of count stations, st_0000000 onwards.
list_header *station_list(int count) {
  list_header *list = list_init();
  char key[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(key, sizeof key, "st_%07d", i);
    list_append(list, NATURE_STR_STR, key, "Tromso,2019-06-14,08:15");
  }
  return list;
}

void merged_list_lookup(benchmark::State &state) {
  const int count = static_cast<int>(state.range(0));
  list_header *list = station_list(count);
  char key[32];
  char found[LIST_SLOT_SIZE];
  // The first lookup builds the list's name index; time the lookups after it.
  list_search(list, NATURE_STR_STR, "st_0000000", found);
  int i = 0;
  for (auto _ : state) {
    std::snprintf(key, sizeof key, "st_%07d", i);
    benchmark::DoNotOptimize(list_search(list, NATURE_STR_STR, key, found));
    i = (i + 7919) % count;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  list_free(&list);
}
BENCHMARK(merged_list_lookup)->Arg(1000)->Arg(100000)->Arg(1000000);

// The same lookups as a merge makes them: a window of names made ready
// (hashed, their slots and then their nodes fetched) before any of them is
// looked up.
void merged_list_lookup_ready(benchmark::State &state) {
  constexpr int WINDOW = 16;
  const int count = static_cast<int>(state.range(0));
  list_header *list = station_list(count);
  char found[LIST_SLOT_SIZE];
  list_search(list, NATURE_STR_STR, "st_0000000", found);
  char keys[WINDOW][32];
  list_lookup ahead[WINDOW];
  int i = 0;
  for (auto _ : state) {
    for (int k = 0; k < WINDOW; ++k) {
      std::snprintf(keys[k], sizeof keys[k], "st_%07d", i);
      list_hash_lookup(keys[k], &ahead[k]);
      list_ready_lookup_slot(list, &ahead[k]);
      i = (i + 7919) % count;
    }
    for (int k = 0; k < WINDOW; ++k) list_ready_lookup_node(list, &ahead[k]);
    for (int k = 0; k < WINDOW; ++k) {
      benchmark::DoNotOptimize(list_search_ready(list, NATURE_STR_STR, keys[k], &ahead[k], found));
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * WINDOW);
  list_free(&list);
}
BENCHMARK(merged_list_lookup_ready)->Arg(1000)->Arg(100000)->Arg(1000000);

}  // namespace

BENCHMARK_MAIN();
