// The size hint of load_file on POSIX systems.
#include <sys/stat.h>

#include <cstdio>

#include "file_load.h"

long long file_size_hint(FILE *file) {
  struct stat status;
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  return static_cast<long long>(status.st_size);
}
