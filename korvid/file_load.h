// Reading a whole database file into memory, so that stored lines are parsed
// from one buffer instead of a byte at a time.
#pragma once

#include <vector>

enum file_load_status : int {
  FILE_LOADED = 0,
  FILE_NOT_OPENED = -1,  // missing, no permission
  FILE_NOT_READ = -2,    // opened but not read to its end (a directory, an I/O error)
};

// Replaces bytes with the file's content, opened in binary mode.
file_load_status load_file(const char *path, std::vector<unsigned char> &bytes);
