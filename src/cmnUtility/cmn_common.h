// What the common module's files share between themselves; not for callers.
#pragma once

#include <cstddef>

// The local time of a log line or an error record, "2001-Mar-02 09:05:07",
// into buffer (size bytes). Empty when the local time cannot be had: the
// line is still written, without its date.
void cmn_format_local_time(char *buffer, size_t size);

// The module's private switch: non-zero puts the program's nickname in
// brackets in front of every debug message. Nothing in the programs sets
// it (the module's tests do, cmn_test_seams.h).
extern int prepend_exe_name;

// Whether debugprint puts "[nickname]" in front of every message.
bool cmn_prepends_exe_name();
