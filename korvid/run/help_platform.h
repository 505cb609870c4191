// The part of korvid's help that differs between the builds: how an
// interrupted run ends, and where the manual is. One file per platform
// (help_posix.cpp, help_win32.cpp).
#pragma once

// Lines that end the help text, each ended by a line feed.
const char *help_platform_lines();
