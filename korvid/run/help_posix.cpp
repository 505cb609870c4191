// The POSIX build's part of korvid's help.
#include "help_platform.h"

const char *help_platform_lines() {
  return "  128+N  ended by signal N (SIGINT, SIGTERM, SIGHUP) before OUT.bin was\n"
         "         replaced; it is as it was\n"
         "\n"
         "The manual: man korvid; korvid-cat shows, checks and plans database files\n"
         "(man korvid-cat).\n";
}
