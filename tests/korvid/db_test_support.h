// Helpers for the database and run tests: a console over files with
// scripted answers, database bytes built from plain lines, and the entries
// of a list. The scratch directory and byte files are the tests' common ones.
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

#include "byte_files.h"
#include "console.h"
#include "db_format.h"
#include "dup_dialogue.h"
#include "list.h"
#include "scratch_dir.h"
#include "stored_line.h"

// A console whose answers come from a file holding the given text and whose
// output and notes go to files that output() and notes() read back. The
// files are removed with it.
class ScriptedConsole {
 public:
  ScriptedConsole(const std::filesystem::path &dir, const std::string &answers)
      : in_name_(dir / "answers.txt"),
        out_name_(dir / "console.txt"),
        err_name_(dir / "notes.txt") {
    write_bytes(in_name_, answers);
    io_.in = std::fopen(in_name_.string().c_str(), "rb");
    io_.out = std::fopen(out_name_.string().c_str(), "w+b");
    io_.err = std::fopen(err_name_.string().c_str(), "w+b");
  }
  ~ScriptedConsole() {
    for (FILE *file : {io_.in, io_.out, io_.err}) {
      if (file != nullptr) std::fclose(file);
    }
    std::error_code ignored;
    for (const auto &name : {in_name_, out_name_, err_name_})
      std::filesystem::remove(name, ignored);
  }
  ScriptedConsole(const ScriptedConsole &) = delete;
  ScriptedConsole &operator=(const ScriptedConsole &) = delete;

  const console &io() const { return io_; }
  bool ready() const { return io_.in != nullptr && io_.out != nullptr && io_.err != nullptr; }

  std::string output() const {
    std::fflush(io_.out);
    return read_bytes(out_name_);
  }

  std::string notes() const {
    std::fflush(io_.err);
    return read_bytes(err_name_);
  }

 private:
  std::filesystem::path in_name_;
  std::filesystem::path out_name_;
  std::filesystem::path err_name_;
  console io_{};
};

// One stored line: text plus a line feed, encoded, then the terminator.
inline std::string stored(const std::string &text) {
  std::vector<unsigned char> bytes;
  EXPECT_TRUE(store_line((text + "\n").c_str(), bytes));
  return std::string(bytes.begin(), bytes.end());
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

// A scratch directory for tests that merge: the dialogue's standing choice
// and counts start afresh for each test and are not left to the next.
class DialogueScratchDir : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    dup_dialogue_restart();
  }
  void TearDown() override {
    dup_dialogue_restart();
    ScratchDir::TearDown();
  }
};
