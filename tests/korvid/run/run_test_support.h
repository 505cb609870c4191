// Helpers for the tests of the run: a console over files with scripted
// answers, a scratch directory whose dialogue starts afresh, and merges of
// database bytes over such a console.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "console.h"
#include "db_test_support.h"
#include "list.h"
#include "merge_file.h"
#include "run_test_seams.h"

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

// Database bytes merged into a list over a scripted console.
class ScriptedMergeTest : public DialogueScratchDir {
 protected:
  // Merges the database bytes into list with the given answers on standard
  // input; gives what went to standard output. What went to standard error
  // is left in notes_, what the merge met in tally_.
  std::string merge(const std::string &bytes, list_header *list, const std::string &answers = "",
                    const char *name = "in.bin") {
    ScriptedConsole console(dir_, answers);
    EXPECT_TRUE(console.ready());
    tally_ = merge_tally{};
    EXPECT_EQ(merge_database_bytes(console.io(), name,
                                   reinterpret_cast<const unsigned char *>(bytes.data()),
                                   bytes.size(), list, &tally_),
              MERGE_DONE);
    notes_ = console.notes();
    return console.output();
  }

  std::string notes_;
  merge_tally tally_{};  // what the last merge met
};
