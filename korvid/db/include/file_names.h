// The names of files as each platform has them: the folder a name is in,
// and the file that a write to a name should replace. What needs the system
// is defined with the rest of the disk (disk_posix.cpp, disk_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The room for a file's name, resolved or made beside it, terminator
// included.
constexpr int REPLACE_PATH_SIZE = 4096;

// Whether the system can take the text of length bytes as a file name
// exactly as it is: in the POSIX build any text (a name is bytes), in the
// Windows build only valid UTF-8 (the system's names are UTF-16, and a
// byte that is no UTF-8 would reach it as some other character).
bool system_takes_name(const char *text, size_t length);

// Whether the system takes name for a device rather than a file: in the
// Windows build CON, NUL, AUX, COM1, LPT1 and the like, whatever suffix
// follows them; never in the POSIX build, where a device has a path of its
// own.
bool is_device_name(const char *name);

// The name that the file name names has of its own, into own
// (REPLACE_PATH_SIZE bytes), when it differs from name: in the Windows
// build, a name typed in another case than the file has, or as its short
// (8.3) name, names that file under its own name. false when name is the
// file's own name, names nothing or is a link, and always in the POSIX
// build, where a file has no other name of that kind.
bool other_name_of_file(const char *name, char *own);

// Length of the directory part of name, its last separator included; 0
// when it has none.
size_t directory_length(const char *name);

// The directory part of name, "." when it has none, into directory
// (REPLACE_PATH_SIZE bytes).
void directory_of(const char *name, char *directory);

// resolve_target's results for a link it will not follow: another user's
// in a shared sticky directory, or any link where the build follows none.
constexpr int REPLACE_FOREIGN_LINK = -3;
constexpr int REPLACE_LINK_REFUSED = -4;
// resolve_target's result for a name the system takes for a device (the
// Windows build's CON, NUL, COM1 and the like, whatever suffix follows).
constexpr int REPLACE_DEVICE_NAME = -5;

// The file that a write to path should replace, into target
// (REPLACE_PATH_SIZE bytes): path itself when no link is met, or path with
// every symbolic link met on the way to its last component resolved, the
// last one's chain included (its end need not exist yet). A link in a
// sticky directory that others may write is followed only when it is the
// user's own or the directory owner's, the rule the kernel itself applies
// to such links, and wherever it stands in the path: another user's link
// there is REPLACE_FOREIGN_LINK. In the Windows build, which cannot tell
// who made a link, a name that is a link is REPLACE_LINK_REFUSED, a
// device name is REPLACE_DEVICE_NAME, the directories above it are taken as
// the system resolves them (Windows has no sticky directories), and the
// last component becomes the file's long name in the case its folder has
// it (a name typed in another case or as a short name replaces the file
// under its own name). 0, or -1 with error (REPLACE_ERROR_SIZE bytes)
// saying why.
int resolve_target(const char *path, char *target, char *error);

// Whether the file open as handle (a descriptor, or a HANDLE in the Windows
// build) is the regular file that name names by itself, and not one that a
// link at that name leads to: deleting or replacing name then touches
// nothing else. The Windows build takes any reparse point for a link, and
// compares the file's final path with its directory's and the name, as a
// link can look like a plain file there.
bool is_file_itself(intptr_t handle, const char *name);

// The longest base of the names of the files beside a file (its new files,
// its lock file): a file name of up to this many characters is its own
// base; a longer one is shortened to its first characters and a hash of the
// whole name, so that two names never share the files beside them and the
// names stay within the system's limit.
constexpr int REPLACE_BASE_MAX = 100;
// New files are named .BASE.kvnew-PID-N beside the file they replace.
constexpr char REPLACE_NEW_FILE_INFIX[] = ".kvnew-";

// DIRECTORY/.BASE followed by suffix into name (REPLACE_PATH_SIZE bytes).
// false when it does not fit.
bool name_beside(const char *target, const char *suffix, char *name);

// Whether name (without a directory part) has exactly the shape of a new
// file of target: .BASE.kvnew-PID-N, PID and N decimal digits.
bool is_new_file_of(const char *target, const char *name);
