// A fresh, empty working directory for one test, removed with all it holds
// afterwards; the previous working directory comes back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

class ScratchDir : public ::testing::Test {
 protected:
  // Records the previous directory first so TearDown can return to it. It then tries up to 100
  // random names under the temporary directory. create_directory returns false for a name that
  // already exists, so a clash just moves on to the next attempt.
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const auto candidate = base / ("cmn_test_" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) path_ = candidate;
    }
    ASSERT_FALSE(path_.empty()) << "no fresh temporary directory";
    // The test switches into the directory only after creating it, so the tests' relative names
    // land inside it.
    std::filesystem::current_path(path_);
  }

  // Leaves the directory before removing it. Owner rights are added back to the top directory, and
  // the error_code overloads keep the cleanup from throwing.
  void TearDown() override {
    std::filesystem::current_path(previous_);
    if (!path_.empty()) {
      std::error_code ignored;
      std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
      std::filesystem::remove_all(path_, ignored);
    }
  }

  // Names of everything in the directory, sorted.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    // Lists only the top level. Sorting makes the result independent of the order the file system
    // returns entries in.
    for (const auto &entry : std::filesystem::directory_iterator(path_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path previous_;
  std::filesystem::path path_;
};
