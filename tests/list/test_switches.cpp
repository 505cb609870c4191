// The program's driver defines these switches; the test executable stands in for it.
int debug = 0;
const char *dbg_app_nickname = "KORVID";
