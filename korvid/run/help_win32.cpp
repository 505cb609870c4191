// The Windows build's part of korvid's help.
#include "help_platform.h"

// Returns a string literal, so the text lives for the whole run and the caller must neither free
// nor change it.
const char *help_platform_lines() {
  // Each line, the last included, ends with a line feed, as the help header asks. The doubled
  // backslashes print as single ones.
  return "  130    ended by Ctrl-C or the console closing, 149 by Ctrl-Break, before\n"
         "         OUT.bin was replaced; it is as it was\n"
         "\n"
         "The manual: doc\\korvid.html in the folder korvid was installed or unpacked in\n"
         "(beside bin); korvid-cat shows, checks and plans database files\n"
         "(doc\\korvid-cat.html).\n";
}
