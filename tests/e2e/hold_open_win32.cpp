// Holds a file open for reading as other Windows programs do, until
// standard input ends: the other program a save must not be beaten by.
// The sharing it allows is its second argument, the system's share bits
// (1 reading, 2 writing, 4 deletion; 1 when not given). Says "held" once the
// file is open.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: hold_open FILE [SHARE_BITS]\n");
    return 2;
  }
  const DWORD sharing = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : FILE_SHARE_READ;
  const HANDLE file = CreateFileA(argv[1], GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_open: %s: error %lu\n", argv[1], GetLastError());
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  CloseHandle(file);
  return 0;
}
