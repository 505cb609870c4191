// How the list module reports a failure through errorprint. The POSIX build
// passes the message on as it stands; the Windows build wraps it with the
// module's name and the line that marks where the failure was met.
#pragma once

constexpr char LIST_OUT_OF_MEMORY[] = "ERROR: Out of memory.\n";
constexpr char LIST_REORDER_OUT_OF_MEMORY[] = "Out of memory to reorder list";

// Frozen report codes: the "Line: %d" that the Windows report carries, one
// per reporting place. They keep the values the reports have always given,
// whatever line of this source the report stands on.
constexpr int LIST_REPORT_CODE_INSERT = 63;
constexpr int LIST_REPORT_CODE_APPEND = 244;
constexpr int LIST_REPORT_CODE_UPDATE = 500;
constexpr int LIST_REPORT_CODE_ORDERBY_TYPE = 745;

void list_report_error(const char *message, int report_code);
