// Fuzzes a whole merge, duplicate dialogue included, for the property that
// matters: what korvid writes it reads back. The first byte gives the
// length of the answers typed on standard input that follow it; the rest is
// an input database file.
//
// The file is merged twice into a new output (as when an input is named
// twice) and the result is written as the writer writes it. Those bytes must
// pass the one judgement of a sound file; merged as the output of a run
// with no other input they must give back exactly the entries that were
// written and read the same; and from the second merge on the bytes must
// stay as they are. A file the judgement calls sound, merged as the output,
// must keep every one of its entries.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "const_reader.h"
#include "db_check.h"
#include "db_entry_points.h"
#include "db_format.h"
#include "db_reader.h"
#include "db_writer.h"
#include "dup_dialogue.h"
#include "korvid.h"
#include "line_codec.h"
#include "list.h"
#include "merge_file.h"
#include "run_test_seams.h"
#include "stored_line.h"

namespace {

using bytes_t = cmn_bytes;  // what the writer writes into
using entries = std::vector<std::pair<std::string, std::string>>;

const char DEFAULT_CONST_LINE[] = "HAYSTACK_DEF_CONST,0.010000,0.010000,0.010000,0.010000,0.010000";

void require(bool condition) {
  if (!condition) std::abort();
}

FILE *discarded_output() {
  static FILE *out = std::fopen("/dev/null", "w");
  require(out != nullptr);
  return out;
}

// A console reading the given answers; null input when there are none.
console console_with(const uint8_t *answers, size_t size) {
  FILE *in = size == 0 ? std::fopen("/dev/null", "r")
                       : fmemopen(const_cast<uint8_t *>(answers), size, "r");
  require(in != nullptr);
  return console{in, discarded_output(), discarded_output(), false};
}

// The merge's tally accounts for it whole: each key it added is a node
// more, and each differing duplicate was settled one way or another.
void merge(const console &io, const bytes_t &bytes, list_header *list) {
  merge_tally tally{};
  const int before = list->num;
  const merge_status status =
      merge_database_bytes(io, "fuzz.bin", bytes.data(), bytes.size(), list, &tally);
  require(status == MERGE_DONE || status == MERGE_NOT_DATABASE);
  require(list->num == before + tally.added);
  require(tally.kept + tally.replaced == tally.asked + tally.by_choice + tally.unanswered);
  require(tally.by_choice == 0 || tally.choice == 1 || tally.choice == 2);
}

// What the merge may leave: keys and values within the list's limits, no
// constants line, every key once, num matching the chain.
entries checked_entries(const list_header *list) {
  entries result;
  const list_node *node = list->head;
  for (int i = 0; i < list->num; ++i, node = node->next) {
    require(node != nullptr);
    const std::string key = node->name;
    const std::string value = node->type;
    require(!key.empty() && key.size() <= TEXT_MAX && value.size() <= TEXT_MAX);
    require(key.find(',') == std::string::npos && key != CONST_KEYWORD);
    for (const auto &earlier : result) require(earlier.first != key);
    result.emplace_back(key, value);
  }
  require(node == nullptr);
  return result;
}

// The decoded text of every stored line, as korvid-cat prints them.
std::vector<std::string> texts_of(const bytes_t &bytes) {
  std::vector<std::string> texts;
  size_t offset = 0;
  stored_line line;
  while (read_stored_line(bytes.data(), bytes.size(), &offset, &line) == STORED_LINE_FOUND) {
    std::string text(line.size + 1, '\0');
    size_t length = 0;
    require(line_to_ascii(line.data, line.size, text.data(), text.size(), &length) == 0);
    texts.emplace_back(text.c_str());
  }
  return texts;
}

// A run whose output holds bytes and that names no other input: the
// constants as the constants step keeps them, the entries merged, and the
// bytes written. Its list goes to *merged.
bytes_t merged_as_output(const bytes_t &bytes, list_header **merged) {
  char constants[CONST_LINE_SIZE];
  std::string const_line = DEFAULT_CONST_LINE;
  if (read_constants_bytes(bytes.data(), bytes.size(), constants) == CONSTANTS_FOUND) {
    const_line = std::string(CONST_PREFIX) + constants;
  }
  *merged = list_init();
  require(*merged != nullptr);
  const console no_answers = console_with(nullptr, 0);
  merge(no_answers, bytes, *merged);
  std::fclose(no_answers.in);
  bytes_t written;
  require(database_bytes(const_line.c_str(), *merged, written));
  return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const size_t answers_size = data[0] < size - 1 ? data[0] : size - 1;
  const uint8_t *answers = data + 1;
  const bytes_t file(answers + answers_size, data + size);

  dup_dialogue_restart();
  const console io = console_with(answers, answers_size);
  list_header *merged = list_init();
  require(merged != nullptr);
  merge(io, file, merged);
  merge(io, file, merged);
  std::fclose(io.in);
  const entries written_entries = checked_entries(merged);
  bytes_t written;
  require(database_bytes(DEFAULT_CONST_LINE, merged, written));

  // What korvid writes, the one judgement takes whole, and reads back.
  require(judge_database(written.data(), written.size()).status == DATABASE_SOUND);
  list_header *second = nullptr;
  list_header *third = nullptr;
  const bytes_t rewritten = merged_as_output(written, &second);
  require(checked_entries(second) == written_entries);
  require(texts_of(rewritten) == texts_of(written));
  require(merged_as_output(rewritten, &third) == rewritten);

  // A file the judgement calls sound loses no entry as an output: every
  // key is there, with the value of its first entry when no answer chose.
  if (judge_database(file.data(), file.size()).status == DATABASE_SOUND) {
    list_header *kept = nullptr;
    dup_dialogue_restart();
    merged_as_output(file, &kept);
    db_reader reader = make_reader(file.data(), file.size());
    db_entry entry;
    entries first_of_each;
    while (read_entry(&reader, &entry) == ENTRY_READ) {
      bool seen = false;
      for (const auto &earlier : first_of_each) seen = seen || earlier.first == entry.key;
      if (!seen) first_of_each.emplace_back(entry.key, entry.value);
    }
    require(checked_entries(kept) == first_of_each);
    list_free(&kept);
  }

  list_free(&merged);
  list_free(&second);
  list_free(&third);
  dup_dialogue_restart();
  return 0;
}
