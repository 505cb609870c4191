// POSIX build: the message goes to standard error as it stands; the line
// belongs to the Windows report only.
#include "cmnUtility.h"
#include "list_report.h"

void list_report_error(const char *message, int /*line*/) {
  errorprint("%s", message);
}
