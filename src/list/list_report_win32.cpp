// Windows build: nobody watches the console's error stream, so the report
// names the module and the place, for the debugger channel and "kv_err.log".
#include "cmnUtility.h"
#include "list_report.h"

void list_report_error(const char *message, int report_code) {
  errorprint("KV Internal Error: %s\n File: %s\n  Line: %d", message, "list", report_code);
}
