// Helpers for the reader and writer tests: a scratch directory, a console
// over files with scripted answers, database bytes built from plain lines,
// and the entries of a list.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "console.h"
#include "db_format.h"
#include "line_codec.h"
#include "list.h"

inline std::string read_bytes(const std::filesystem::path &name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::filesystem::path &name, const std::string &bytes) {
  std::ofstream out(name, std::ios::binary);
  out << bytes;
}

// A fresh directory for one test, removed afterwards with all it holds.
class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    const auto base = std::filesystem::current_path();
    for (int attempt = 0; attempt < 100 && dir_.empty(); ++attempt) {
      const auto candidate = base / ("db_test_" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) dir_ = candidate;
    }
    ASSERT_FALSE(dir_.empty()) << "no fresh scratch directory";
  }

  void TearDown() override {
    std::error_code ignored;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string path(const std::string &name) const { return (dir_ / name).string(); }

  // Names of everything in the directory, sorted.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path dir_;
};

// A console whose answers come from a file holding the given text and whose
// output goes to a file that output() reads back. Both files are removed
// with it.
class ScriptedConsole {
 public:
  ScriptedConsole(const std::filesystem::path &dir, const std::string &answers)
      : in_name_(dir / "answers.txt"), out_name_(dir / "console.txt") {
    write_bytes(in_name_, answers);
    io_.in = std::fopen(in_name_.string().c_str(), "rb");
    io_.out = std::fopen(out_name_.string().c_str(), "w+b");
  }
  ~ScriptedConsole() {
    if (io_.in != nullptr) std::fclose(io_.in);
    if (io_.out != nullptr) std::fclose(io_.out);
    std::error_code ignored;
    std::filesystem::remove(in_name_, ignored);
    std::filesystem::remove(out_name_, ignored);
  }
  ScriptedConsole(const ScriptedConsole &) = delete;
  ScriptedConsole &operator=(const ScriptedConsole &) = delete;

  const console &io() const { return io_; }
  bool ready() const { return io_.in != nullptr && io_.out != nullptr; }

  std::string output() const {
    std::fflush(io_.out);
    return read_bytes(out_name_);
  }

 private:
  std::filesystem::path in_name_;
  std::filesystem::path out_name_;
  console io_{};
};

// One stored line: text plus a line feed, encoded, then the terminator.
inline std::string stored(const std::string &text) {
  const std::string plain = text + "\n";
  std::vector<unsigned char> encoded(plain.size() + 2 * GROUP_SIZE);
  int length = 0;
  EXPECT_EQ(line_to_binary(plain.c_str(), encoded.data(), encoded.size(), &length), 0);
  std::string bytes(encoded.begin(), encoded.begin() + length);
  bytes.append(reinterpret_cast<const char *>(TERMINATOR), TERMINATOR_SIZE);
  return bytes;
}

inline std::string stored_lines(const std::vector<std::string> &texts) {
  std::string bytes;
  for (const auto &text : texts) bytes += stored(text);
  return bytes;
}

using entry_list = std::vector<std::pair<std::string, std::string>>;

// The (name, type) of every node, in chain order.
inline entry_list entries_of(const list_header *list) {
  entry_list result;
  const list_node *node = list->head;
  for (int i = 0; i < list->num && node != nullptr; ++i, node = node->next) {
    result.emplace_back(node->name, node->type);
  }
  return result;
}

// A list of nature 100 freed at the end of the scope.
class ScopedList {
 public:
  ScopedList() : list_(list_init()) {}
  explicit ScopedList(const entry_list &entries) : list_(list_init()) {
    for (const auto &[name, type] : entries) {
      list_append(list_, NATURE_STR_STR, name.c_str(), type.c_str());
    }
  }
  ~ScopedList() { list_free(&list_); }
  ScopedList(const ScopedList &) = delete;
  ScopedList &operator=(const ScopedList &) = delete;
  list_header *get() const { return list_; }

 private:
  list_header *list_;
};
