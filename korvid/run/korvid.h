// The process-wide values of one korvid run.
#pragma once

#include "db_format.h"

// The constants line written first to the merged file, without its line feed.
extern char haystack_const_line[CONST_LINE_SIZE];
// Standing choice for differing duplicates: 0 none yet, 1 latest date,
// 2 earliest date, 3 always ask. Kept for the whole run.
extern int dup_set;
