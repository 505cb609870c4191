// POSIX build: errorprint writes the message alone to standard error.
#include "list_test_support.h"

void begin_error_capture() {
  ::testing::internal::CaptureStderr();
}

std::string end_error_capture() {
  return ::testing::internal::GetCapturedStderr();
}

// The message as it stands: the place shows only in the Windows report.
const report_text LIST_REPORTS[REPORT_PLACES] = {
    {REPORT_INSERT, "ERROR: Out of memory.\n"},
    {REPORT_APPEND, "ERROR: Out of memory.\n"},
    {REPORT_UPDATE, "ERROR: Out of memory.\n"},
    {REPORT_ORDERBY_TYPE, "Out of memory to reorder list"},
};
