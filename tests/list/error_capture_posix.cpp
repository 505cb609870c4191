// POSIX build: errorprint writes the message alone to standard error.
#include "list_test_support.h"

void begin_error_capture() {
  ::testing::internal::CaptureStderr();
}

std::string end_error_capture() {
  return ::testing::internal::GetCapturedStderr();
}

std::string expected_report(const char *message, int /*line*/) {
  return message;
}
