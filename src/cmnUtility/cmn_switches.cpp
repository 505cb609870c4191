// The switches of debug output that debugprint reads, with the values the
// program has: nothing in the program changes them. Defined here, so that
// every program and test that links the module has them.
#include "cmnUtility.h"

int debug = 0;
const char *dbg_app_nickname = "KORVID";
