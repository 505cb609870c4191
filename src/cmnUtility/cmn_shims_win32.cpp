// Operating-system shims of the Windows build.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "cmnUtility.h"

// Both ends in text mode, so the runtime translates line ends as for a
// console; the handles are inheritable, as _pipe makes them by default.
int cmnPipe(int descriptors[2], unsigned size) {
  return _pipe(descriptors, size, _O_TEXT);
}

// The directory entry itself matches, so a directory name gives 1.
int cmnFindFirst(const char *pattern) {
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  FindClose(search);
  return 1;
}
