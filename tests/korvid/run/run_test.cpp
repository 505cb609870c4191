// Whole runs of korvid_main in this process, over a scripted console, where
// a fault must be injected that the real program cannot be made to meet:
// a read of the output that fails part way, memory that runs out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmn_test_seams.h"
#include "db_test_seams.h"
#include "dup_dialogue.h"
#include "file_load.h"
#include "korvid.h"
#include "korvid_main.h"
#include "list.h"
#include "run_entry_points.h"
#include "run_test_support.h"

namespace {

const char CONSTANTS[] = "HAYSTACK_DEF_CONST,0.010000,0.010000,0.010000,0.010000,0.010000";

std::string entry_line(int i, const std::string &value = "Oslo,2001-01-01,10:00") {
  char key[16];
  std::snprintf(key, sizeof key, "k%07d", i);
  return std::string(key) + "," + value;
}

// Output files of `count` entries; the first key repeats at the end with a
// longer value, so that settling it (answer 2) needs room for that value.
std::string output_of(int count) {
  std::vector<std::string> lines{CONSTANTS};
  for (int i = 0; i < count; ++i) lines.push_back(entry_line(i));
  lines.push_back(entry_line(0, "a much longer location than Oslo," + std::string(100, 'x')));
  return stored_lines(lines);
}

class RunTest : public ScratchDir {
 protected:
  void TearDown() override {
    load_fail_reads_after(-1);
    cmn_fail_allocations_after(-1);
    cmn_fail_one_allocation(-1);
    ScratchDir::TearDown();
  }

  // Runs korvid with args after the program name; answers on standard input.
  int run(std::vector<std::string> args, const std::string &answers) {
    dup_dialogue_restart();
    ScriptedConsole console(dir_, answers);
    EXPECT_TRUE(console.ready());
    std::vector<char *> argv{program_};
    for (std::string &arg : args) argv.push_back(arg.data());
    const int status = korvid_main(static_cast<int>(argv.size()), argv.data(), console.io());
    output_ = console.output();
    return status;
  }

  char program_[8] = "korvid";
  std::string output_;
};

TEST_F(RunTest, AZoomAndADuplicateGoThroughTheConsoleGiven) {
  write_bytes(path("out.bin"), stored_lines({"HAYSTACK_DEF_CONST,0.01,0.02,0.03,0.04,0.05",
                                             "k1,Oslo,2001-01-01,10:00"}));
  write_bytes(path("in.bin"), stored_lines({CONSTANTS, "k1,Bergen,2002-02-02,11:00"}));
  const std::string out = path("out.bin");
  const std::string in = path("in.bin");
  EXPECT_EQ(run({out, "-z", in}, "3\n3\n2\n"), EXIT_DONE);
  EXPECT_EQ(output_,
            "\n\nCURRENT DEFAULT CONSTANTS: 0.01,0.02,0.03,0.04,0.05 "
            "\n  Enter zoom value: "
            "\n    Values are not to exceed 10%. Values adjusted."
            "\n\nNEW DEFAULT CONSTANTS: 0.030000,0.060000,0.090000,0.100000,0.100000\n\n"
            "\n READ the BINARY file " +
                out +
                "\n"
                "\n READ the BINARY file " +
                in +
                "\n"
                "\n\nChoose option for duplicate entries:"
                "\n  1. Always use entry with latest date."
                "\n  2. Always use entry with earliest date."
                "\n  3. Always ask which entry to use."
                "\nSelect: "
                "\n\nDuplicate entries found for k1:"
                "\n   1. location Oslo\n      date: 2001-01-01\n      time: 10:00"
                // Decoding gives back the padding of the line's last group.
                "\n   2. location Bergen\n      date: 2002-02-02\n      time: 11:00  "
                "\n\n Please select 1 or 2 (3 for other options):\n"
                "  Database updated with second entry.\n"
                "\n WRITE the MERGED BINARY file " +
                out + "\n");
  EXPECT_EQ(read_bytes(out),
            stored_lines({"HAYSTACK_DEF_CONST,0.030000,0.060000,0.090000,0.100000,0.100000",
                          "k1,Bergen,2002-02-02,11:00  "}));
}

TEST_F(RunTest, AnOutputThatCannotBeReadWholeIsLeftAlone) {
  // The first block reads; the rest fails. Merging only what came would
  // replace the output with a fraction of it.
  const std::string old = output_of(3000);
  write_bytes(path("out.bin"), old);
  write_bytes(path("in.bin"), stored_lines({CONSTANTS, entry_line(5000)}));
  load_fail_reads_after(4096);
  EXPECT_EQ(run({path("out.bin"), "-z", path("in.bin")}, "2\n1\n"), EXIT_NOT_SAVED);
  EXPECT_EQ(output_,
            "\n\nERROR: output file " + path("out.bin") + " cannot be read; nothing was merged.\n");
  EXPECT_EQ(read_bytes(path("out.bin")), old);
  EXPECT_EQ(entries(), (std::vector<std::string>{"in.bin", "out.bin"}));
}

TEST_F(RunTest, MemoryRunningOutAnywhereInTheRunKeepsTheOldOutput) {
  const std::string old = output_of(300);
  const std::string input = stored_lines({CONSTANTS, entry_line(7000), entry_line(1, "Bergen")});
  const std::vector<std::string> refusals = {
      "\n\nERROR: out of memory while merging; " + path("out.bin") + " was not replaced.\n",
      // The output's own bytes could not be taken in.
      "\n\nERROR: output file " + path("out.bin") + " cannot be read; nothing was merged.\n"};
  // The list's nodes and index, the files' buffers and the run's entry
  // batches all take their memory from the one counted allocation point.
  bool refused = false;
  bool merged = false;
  // Every allocation in turn fails, until the run needs no more than allowed.
  for (int allowed = 0; allowed < 2000 && !merged; ++allowed) {
    SCOPED_TRACE(allowed);
    write_bytes(path("out.bin"), old);
    write_bytes(path("in.bin"), input);
    cmn_fail_allocations_after(allowed);
    const int status = run({path("out.bin"), path("in.bin")}, "3\n2\n1\n");
    cmn_fail_allocations_after(-1);
    const std::string after = read_bytes(path("out.bin"));
    if (status == EXIT_DONE) {
      // Whole: every entry, the repeated key settled with the second value.
      merged = true;
      EXPECT_NE(output_.find("Database updated with second entry."), std::string::npos);
      EXPECT_NE(after.find(stored(entry_line(299) + "  ")), std::string::npos);
      EXPECT_NE(after.find(stored(entry_line(7000) + "  ")), std::string::npos);
      EXPECT_EQ(after.find(stored(entry_line(0) + "  ")), std::string::npos);
      continue;
    }
    // Else the run stops, says why (the list's report goes to standard error
    // when the command line itself could not be gathered), and changes
    // nothing: before the save, or with the save failing (memory for what
    // the save keeps of the old file, such as its access list).
    EXPECT_EQ(status, EXIT_NOT_SAVED) << output_;
    const bool save_failed = output_.find("\n ERROR: could not save the merged file " +
                                          path("out.bin") + ": ") != std::string::npos;
    bool said_why = output_.empty() || save_failed;
    for (const std::string &refusal : refusals) {
      said_why = said_why || (output_.size() >= refusal.size() &&
                              output_.substr(output_.size() - refusal.size()) == refusal);
    }
    EXPECT_TRUE(said_why) << output_;
    if (!save_failed) {
      EXPECT_EQ(output_.find("WRITE the MERGED"), std::string::npos);
    }
    EXPECT_TRUE(after == old);
    EXPECT_EQ(entries(), (std::vector<std::string>{"in.bin", "out.bin"}));
    refused = true;
  }
  EXPECT_TRUE(refused) << "no allocation failed the run";
  EXPECT_TRUE(merged) << "the run never had memory enough";
}

// A single allocation that fails, wherever it falls, with memory for every
// other: the run either merges everything it was asked to or saves nothing.
// A name the input list could not take, or an entry the merge could not,
// must never leave a merge of less than the files named.
TEST_F(RunTest, OneAllocationFailingAnywhereNeverSavesLessThanTheWholeMerge) {
  const std::string old = output_of(300);
  write_bytes(path("list.txt"), path("more.bin") + "\n");
  int saved = 0;
  int refused = 0;
  for (int which = 0;; ++which) {
    SCOPED_TRACE(which);
    write_bytes(path("out.bin"), old);
    write_bytes(path("in.bin"), stored_lines({CONSTANTS, entry_line(7000)}));
    write_bytes(path("more.bin"), stored_lines({CONSTANTS, entry_line(8000)}));
    cmn_fail_one_allocation(which);
    const int status = run({path("out.bin"), path("in.bin"), "-f", path("list.txt")}, "1\n");
    const bool failed = cmn_one_allocation_failed();
    cmn_fail_one_allocation(-1);
    if (!failed) break;  // the run needed fewer allocations: every one has failed once
    const std::string after = read_bytes(path("out.bin"));
    if (status == EXIT_DONE) {
      ++saved;
      EXPECT_NE(after.find(stored(entry_line(299) + "  ")), std::string::npos);
      EXPECT_NE(after.find(stored(entry_line(7000) + "  ")), std::string::npos);
      EXPECT_NE(after.find(stored(entry_line(8000) + "  ")), std::string::npos);
    } else {
      ++refused;
      EXPECT_EQ(status, EXIT_NOT_SAVED) << output_;
      EXPECT_TRUE(after == old);
    }
  }
  EXPECT_GT(refused, 0) << "no failed allocation stopped the run";
  EXPECT_GT(saved + refused, 10);
}

TEST_F(RunTest, TheWritersOldNameWritesTheConstantsLineOfTheRun) {
  const char constants[] = "HAYSTACK_DEF_CONST,0.010000,0.010000,0.010000,0.010000,0.010000";
  std::snprintf(haystack_const_line, sizeof haystack_const_line, "%s", constants);
  ScopedList list(entry_list{{"k1", "x,2000-01-02,10:20"}});
  EXPECT_EQ(kv_crypt_list_to_binary(path("out.bin").c_str(), list.get()), 0);
  EXPECT_EQ(read_bytes(path("out.bin")), stored(constants) + stored("k1,x,2000-01-02,10:20"));

  // A save that fails says so on standard output, naming the file and why:
  // the output is taken as korvid takes it, and its folder is missing.
  const std::string missing = path("no_such_dir/out.bin");
  testing::internal::CaptureStdout();
  EXPECT_EQ(kv_crypt_list_to_binary(missing.c_str(), list.get()), -1);
  std::fflush(stdout);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(said, "\n ERROR: could not save the merged file " + missing +
                      ": cannot be made: no such folder\n");
  haystack_const_line[0] = '\0';
}

}  // namespace
