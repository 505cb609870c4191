// The process-wide values of one korvid run.
#include "korvid.h"

char haystack_const_line[CONST_LINE_SIZE];
int dup_set = 0;
