// The size hint of load_file in the Windows build (64-bit sizes).
#include <sys/stat.h>

#include <cstdio>

#include "file_load.h"

long long file_size_hint(FILE *file) {
  struct _stat64 status;
  if (_fstat64(_fileno(file), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return -1;
  return static_cast<long long>(status.st_size);
}
