// The program's driver defines these switches; test executables stand in for it.
int debug = 0;
const char *dbg_app_nickname = "KORVID";
