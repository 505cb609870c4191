// The platform's part of prepare_process, one file per platform
// (process_setup_posix.cpp, process_setup_win32.cpp).
#pragma once

// Called by prepare_process before standard output is first used.
void prepare_platform_process();
