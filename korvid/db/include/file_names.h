// The names of files as each platform has them: the folder a name is in,
// and the file that a write to a name should replace. directory_length and
// resolve_target are each platform's own (file_replace_posix.cpp,
// file_replace_win32.cpp).
#pragma once

#include <cstddef>

// Length of the directory part of name, its last separator included; 0
// when it has none.
size_t directory_length(const char *name);

// The directory part of name, "." when it has none, into directory
// (REPLACE_PATH_SIZE bytes, file_replace.h).
void directory_of(const char *name, char *directory);

// resolve_target's result for a link it will not follow.
constexpr int REPLACE_FOREIGN_LINK = -3;

// The file that a write to path should replace, into target
// (REPLACE_PATH_SIZE bytes): path itself, or the end of its chain of
// symbolic links (which need not exist yet). A link in a sticky directory
// that others may write is followed only when it is the user's own or the
// directory owner's, the rule the kernel itself applies to such links:
// another user's link there is REPLACE_FOREIGN_LINK. In the Windows build
// names are taken as they stand. 0, or -1 with error (REPLACE_ERROR_SIZE
// bytes) saying why.
int resolve_target(const char *path, char *target, char *error);
