// Helpers for the tests of the database layer and of what builds on it:
// database bytes built from plain lines, the entries of a list, and a
// scratch directory to write database files into.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "byte_files.h"
#include "db_entry_points.h"
#include "db_writer.h"
#include "file_names.h"
#include "file_replace.h"
#include "list.h"
#include "scratch_dir.h"
#include "stored_line.h"

using bytes_t = std::vector<unsigned char>;

// One stored line: text plus a line feed, encoded, then the terminator.
inline std::string stored(const std::string &text) {
  cmn_bytes bytes;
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

// The stored lines of plain lines, as bytes.
inline bytes_t pack(const std::vector<std::string> &lines) {
  const std::string bytes = stored_lines(lines);
  return bytes_t(bytes.begin(), bytes.end());
}

inline bytes_t operator+(bytes_t a, const bytes_t &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The writer's save of const_line and list over the file named path, as the
// program's save makes it once the output is taken: the name's links
// resolved, and the file replaced only while it is still the one found
// now. reason says why it failed (empty after a success).
inline write_status write_over_name(const std::string &path, const char *const_line,
                                    list_header *list, std::string *reason) {
  char target[REPLACE_PATH_SIZE];
  char error[REPLACE_ERROR_SIZE];
  char warning[REPLACE_ERROR_SIZE];
  file_identity found;
  if (resolve_target(path.c_str(), target, error) != 0) {
    *reason = error;
    return WRITE_FAILED;
  }
  if (identity_of_name(target, &found) != 0) {
    *reason = "looking at the file";
    return WRITE_FAILED;
  }
  const write_status status = write_database_over(target, found, const_line, list, error, warning);
  *reason = status == WRITE_DONE ? "" : error;
  return status;
}

// A scratch directory that files of bytes or of stored lines are written into.
class DatabaseFiles : public ScratchDir {
 protected:
  std::string write(const std::string &name, const bytes_t &bytes) const {
    write_bytes(path(name), std::string(bytes.begin(), bytes.end()));
    return path(name);
  }

  // A file holding the given plain lines (each without its line feed) as
  // the writer stores them.
  std::string write_lines(const std::string &name, const std::vector<std::string> &lines) const {
    write_bytes(path(name), stored_lines(lines));
    return path(name);
  }

  // Whether a file made unreadable by its permissions can still be opened
  // (running as an administrator, or a file system without permissions).
  static bool permissions_ignored(const std::string &full) {
    FILE *file = std::fopen(full.c_str(), "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
  }
};
