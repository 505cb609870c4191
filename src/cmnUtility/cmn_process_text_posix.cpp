// The POSIX build's arguments are bytes, and a terminal shows them as its
// locale says: nothing to change.
#include "cmn_process_text.h"

int cmn_utf8_arguments(int *, char ***) {
  return 0;
}

void cmn_console_shows_utf8() {}

bool cmn_is_utf8_console(FILE *) {
  return false;
}

void cmn_restore_console() {}
