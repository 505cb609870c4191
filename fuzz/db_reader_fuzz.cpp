// Fuzzes the whole database reader, duplicate dialogue included. The first
// byte gives the length of the answers typed on standard input that follow
// it; the rest is the database file. The file is read twice into one list
// (as when an input is named twice), then the list goes through the writer's
// encoding and is read back twice more.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "db_format.h"
#include "db_merge.h"
#include "dup_dialogue.h"
#include "korvid.h"
#include "list.h"
#include "stored_line.h"

namespace {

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
  return console{in, discarded_output(), discarded_output()};
}

void read_bytes(const console &io, const std::vector<unsigned char> &bytes, list_header *list) {
  require(merge_database_bytes(io, "fuzz.bin", bytes.data(), bytes.size(), list) == MERGE_DONE);
}

using entries = std::vector<std::pair<std::string, std::string>>;

// What the reader may leave: keys and values within the list's limits, no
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

// The stored lines the writer makes of a list (no constants line).
std::vector<unsigned char> encoded(const list_header *list) {
  std::vector<unsigned char> bytes;
  const list_node *node = list->head;
  for (int i = 0; i < list->num; ++i, node = node->next) {
    char plain[PLAIN_LINE_MAX + 1];
    const int length = std::snprintf(plain, sizeof plain, "%s,%s\n", node->name, node->type);
    require(length > 0 && static_cast<size_t>(length) < sizeof plain);
    require(store_line(plain, bytes));
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const size_t answers_size = data[0] < size - 1 ? data[0] : size - 1;
  const uint8_t *answers = data + 1;
  const std::vector<unsigned char> file(answers + answers_size, data + size);

  dup_dialogue_restart();
  const console io = console_with(answers, answers_size);
  list_header *merged = list_init();
  require(merged != nullptr);
  read_bytes(io, file, merged);
  read_bytes(io, file, merged);
  std::fclose(io.in);
  checked_entries(merged);

  // Once written and read, a list stays the same through later merges.
  const console no_answers = console_with(nullptr, 0);
  list_header *second = list_init();
  list_header *third = list_init();
  require(second != nullptr && third != nullptr);
  read_bytes(no_answers, encoded(merged), second);
  read_bytes(no_answers, encoded(second), third);
  std::fclose(no_answers.in);
  require(checked_entries(second) == checked_entries(third));

  list_free(&merged);
  list_free(&second);
  list_free(&third);
  dup_dialogue_restart();
  return 0;
}
