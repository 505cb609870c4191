// errorprint and debugprint of the POSIX build write to standard error.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cmnUtility.h"
#include "cmn_test_seams.h"
#include "scratch_dir.h"

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// The POSIX build's errorprint writes its formatted message to standard error as it stands: no
// prefix, no line end added, no length limit, and it returns 0. errorPrintToFile returns 0 and
// leaves the scratch working directory empty. Each debugprint case sets the debug switch, the
// prepend flag and the nickname, then compares what reaches standard error; TearDown puts the
// defaults back so that one case cannot leak into the next.
TEST(ErrorPrint, FormatsStraightToStandardErrorWithoutALineEnd) {
  CaptureStderr();
  const int status = errorprint("Out of memory to reorder list");
  // Written between the two messages, " next" lands on the first one's line, which shows that
  // errorprint added no line end.
  fprintf(stderr, " next");
  errorprint("|%d|%5.2f|%s|%c|%x|%lf", -42, 3.14159, "text", 'z', 255u, 0.5);
  EXPECT_EQ(GetCapturedStderr(), "Out of memory to reorder list next|-42| 3.14|text|z|ff|0.500000");
  EXPECT_EQ(status, 0);
}

TEST(ErrorPrint, HasNoFormattingLimit) {
  const std::string long_text(6000, 'x');
  CaptureStderr();
  // 6000 characters come through whole, with the '!' after them.
  errorprint("%s!", long_text.c_str());
  EXPECT_EQ(GetCapturedStderr(), long_text + "!");
}

using ErrorFile = ScratchWorkingDir;

TEST_F(ErrorFile, PosixBuildKeepsNoErrorFile) {
  CaptureStderr();
  EXPECT_EQ(errorPrintToFile("message"), 0);
  errorprint("message");
  EXPECT_EQ(GetCapturedStderr(), "message");
  EXPECT_TRUE(entries().empty());
}

struct DebugCase {
  int debug_switch;
  int prepend;
  const char *nickname;
  const char *expected;
};

class DebugPrint : public ::testing::TestWithParam<DebugCase> {
 protected:
  // Resets every global a case changed: debug off, no prefix, the default nickname.
  void TearDown() override {
    debug = 0;
    cmn_set_prepend_exe_name(0);
    dbg_app_nickname = "KORVID";
  }
};

TEST_P(DebugPrint, HonoursTheSwitches) {
  const DebugCase &c = GetParam();
  debug = c.debug_switch;
  cmn_set_prepend_exe_name(c.prepend);
  dbg_app_nickname = c.nickname;
  CaptureStderr();
  debugprint("step %d of %s", 3, "merge");
  EXPECT_EQ(GetCapturedStderr(), c.expected);
}

// Any nonzero switch counts as on, 7 as much as 1; a null nickname gives an empty "[]".
INSTANTIATE_TEST_SUITE_P(Switches, DebugPrint,
                         ::testing::Values(DebugCase{0, 0, "KORVID", ""},  // silent by default
                                           DebugCase{0, 1, "KORVID", ""},  // no nickname either
                                           DebugCase{1, 0, "KORVID", "step 3 of merge"},
                                           DebugCase{1, 1, "KORVID", "[KORVID]step 3 of merge"},
                                           DebugCase{7, 1, "KORVID", "[KORVID]step 3 of merge"},
                                           DebugCase{1, 1, nullptr, "[]step 3 of merge"}));

}  // namespace
