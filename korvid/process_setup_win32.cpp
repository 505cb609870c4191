// Process set-up in the Windows build.
#include "process_setup_platform.h"

void prepare_platform_process() {
  // Nothing: a write to a pipe without a reader fails with an error there
  // and ends nothing, so a closed standard output needs no set-up.
}
