// Whole-file and block-by-block reading of database files.
#include "file_load.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace {

constexpr size_t LOAD_BLOCK_MIN = size_t{64} * 1024;
constexpr size_t LOAD_BLOCK_MAX = size_t{16} * 1024 * 1024;

}  // namespace

file_load_status open_file_reader(const char *path, file_reader *reader) {
  errno = 0;
  reader->file = std::fopen(path, "rb");
  reader->open_error = reader->file == nullptr ? errno : 0;
  reader->at_end = false;
  return reader->file == nullptr ? FILE_NOT_OPENED : FILE_LOADED;
}

file_load_status read_file_block(file_reader *reader, std::vector<unsigned char> &bytes,
                                 size_t block) {
  if (reader->at_end || block == 0) return FILE_LOADED;
  const size_t have = bytes.size();
  try {
    bytes.resize(have + block);
  } catch (const std::bad_alloc &) {
    return FILE_NOT_READ;
  } catch (const std::length_error &) {
    return FILE_NOT_READ;
  }
  const size_t got = std::fread(bytes.data() + have, 1, block, reader->file);
  bytes.resize(have + got);
  if (got < block) {
    // A short read is the end or an error; only ferror tells which (a
    // directory opened as a file fails here, not at the open).
    if (std::ferror(reader->file)) return FILE_NOT_READ;
    reader->at_end = true;
  }
  return FILE_LOADED;
}

void close_file_reader(file_reader *reader) {
  if (reader->file != nullptr) std::fclose(reader->file);
  reader->file = nullptr;
}

file_load_status load_file(const char *path, std::vector<unsigned char> &bytes) {
  bytes.clear();
  file_reader reader;
  if (open_file_reader(path, &reader) != FILE_LOADED) return FILE_NOT_OPENED;
  // One byte more than the file system reports, so that a file that keeps
  // its size is read, end included, by one fread into one allocation.
  const long long hint = file_size_hint(reader.file);
  size_t block = LOAD_BLOCK_MIN;
  if (hint >= 0 && static_cast<unsigned long long>(hint) < SIZE_MAX / 2) {
    block = static_cast<size_t>(hint) + 1;
  }
  file_load_status status = FILE_LOADED;
  while (status == FILE_LOADED && !reader.at_end) {
    status = read_file_block(&reader, bytes, block);
    // The file outgrew its hint (or had none): blocks grow with what came,
    // up to LOAD_BLOCK_MAX, so that a large file takes few reads.
    block = std::clamp(bytes.size(), LOAD_BLOCK_MIN, LOAD_BLOCK_MAX);
  }
  close_file_reader(&reader);
  if (status != FILE_LOADED) bytes.clear();
  return status;
}
