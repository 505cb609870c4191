// Reading database files into memory, so that stored lines are parsed from
// one buffer instead of a byte at a time: the whole file, or block by block
// from its start for callers that need only its first bytes.
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

enum file_load_status : int {
  FILE_LOADED = 0,
  FILE_NOT_OPENED = -1,  // missing, no permission
  FILE_NOT_READ = -2,    // opened but not read to its end (a directory, an I/O error)
};

// Replaces bytes with the file's content, opened in binary mode. On failure
// bytes is empty.
file_load_status load_file(const char *path, std::vector<unsigned char> &bytes);

// A file opened in binary mode and read from its start, block by block.
struct file_reader {
  FILE *file;
  int open_error;  // errno of a failed open, else 0
  bool at_end;     // the end of the file has been read
};

// FILE_LOADED, or FILE_NOT_OPENED with reader->open_error telling why
// (ENOENT: there is no such file). reader->file is null unless opened.
file_load_status open_file_reader(const char *path, file_reader *reader);

// Appends at most block bytes of the file to bytes; sets reader->at_end once
// the end was met. FILE_NOT_READ on a read error or when memory runs out
// (bytes then holds what came before).
file_load_status read_file_block(file_reader *reader, std::vector<unsigned char> &bytes,
                                 size_t block);

// Closes the file, if open. Safe to call twice.
void close_file_reader(file_reader *reader);

// The size of the open file in bytes as the file system reports it, or -1
// when it cannot tell. Only a hint: the file may change while it is read.
long long file_size_hint(FILE *file);
