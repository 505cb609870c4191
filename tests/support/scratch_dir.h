// A fresh, empty directory for one test, removed with all it holds
// afterwards. Tests that write into the working directory enter() it; the
// previous working directory comes back at the end.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock as well as the random device: some runtimes' random device
    // gives every process the same sequence, and test programs run side by
    // side in one temporary directory.
    std::random_device random;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100 && dir_.empty(); ++attempt) {
      const auto candidate =
          base / ("korvid_test_" + std::to_string(now) + "_" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) dir_ = candidate;
    }
    ASSERT_FALSE(dir_.empty()) << "no fresh scratch directory";
  }

  void TearDown() override {
    if (!previous_.empty()) std::filesystem::current_path(previous_);
    if (dir_.empty()) return;
    std::error_code ignored;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(dir_, ignored);
  }

  // Makes the directory the working directory until the test ends.
  void enter() {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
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

 private:
  std::filesystem::path previous_;
};

// A scratch directory that is the working directory for the whole test.
class ScratchWorkingDir : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    enter();
  }
};
