// POSIX build: the message goes to standard error as it stands; the report
// code belongs to the Windows report only.
#include "cmnUtility.h"
#include "list_report.h"

void list_report_error(const char *message, int /*report_code*/) {
  errorprint("%s", message);
}
