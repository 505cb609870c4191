// Whole-file reading of database files.
#include "file_load.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "db_faults.h"
#include "disk.h"
#include "file_names.h"

namespace {

constexpr size_t LOAD_BLOCK_MIN = size_t{64} * 1024;
constexpr size_t LOAD_BLOCK_MAX = size_t{16} * 1024 * 1024;

bool grow(file_bytes &bytes, size_t size) {
  try {
    bytes.resize(size);
  } catch (const std::bad_alloc &) {
    return false;
  } catch (const std::length_error &) {
    return false;
  }
  return true;
}

file_load_status read_all(intptr_t handle, long long size_hint, file_bytes &bytes) {
  // One byte more than the file system reports, so that a file that keeps
  // its size is read, end included, into one allocation.
  size_t block = LOAD_BLOCK_MIN;
  if (size_hint >= 0 && static_cast<unsigned long long>(size_hint) < SIZE_MAX / 2) {
    block = static_cast<size_t>(size_hint) + 1;
  }
  size_t have = 0;
  for (;;) {
    if (!grow(bytes, have + block)) {
      errno = ENOMEM;
      return FILE_NO_MEMORY;
    }
    // A read may return less than asked for before the end: fill the block.
    size_t filled = 0;
    while (filled < block) {
      const long long got =
          read_or_fault(handle, bytes.data() + have + filled, block - filled, have + filled);
      if (got < 0) return FILE_NOT_READ;
      if (got == 0) {
        bytes.resize(have + filled);
        return FILE_LOADED;
      }
      filled += static_cast<size_t>(got);
    }
    have += filled;
    // The file outgrew its hint: blocks grow with what came, up to
    // LOAD_BLOCK_MAX, so that a large file takes few reads.
    block = std::clamp(have, LOAD_BLOCK_MIN, LOAD_BLOCK_MAX);
  }
}

// read_all, then the handle closed. On failure bytes is empty, and errno
// says why the read failed, not what closing did.
file_load_status read_all_and_close(intptr_t handle, long long size_hint, file_bytes &bytes) {
  const file_load_status status = read_all(handle, size_hint, bytes);
  const int read_error = errno;
  disk_close_read(handle);
  if (status != FILE_LOADED) {
    bytes.clear();
    errno = read_error;
  }
  return status;
}

}  // namespace

file_load_status load_file_identified(const char *path, file_bytes &bytes,
                                      file_identity *identity) {
  // Emptied with its memory kept: a file that fits is read straight into the
  // memory a former file left, untouched before the read, and a buffer that
  // must grow copies none of the former file's bytes.
  bytes.clear();
  intptr_t handle = 0;
  const file_load_status status = disk_open_to_read(path, &handle, identity);
  if (status != FILE_LOADED) return status;
  return read_all_and_close(handle, identity->size, bytes);
}

file_load_status load_standard_input(file_bytes &bytes) {
  bytes.clear();
  const file_load_status status = read_all(disk_standard_input(), -1, bytes);
  if (status != FILE_LOADED) bytes.clear();
  return status;
}

// A pipe is opened as a pipe from the first: opened without waiting and
// closed again, as load_file looks at what it opens, it would let its
// writer go on into a pipe that no one reads.
file_load_status load_file_or_pipe(const char *path, file_bytes &bytes) {
  bytes.clear();
  intptr_t handle = 0;
  if (disk_open_pipe(path, &handle) != FILE_LOADED) return load_file(path, bytes);
  return read_all_and_close(handle, -1, bytes);
}

file_load_status load_file(const char *path, file_bytes &bytes) {
  file_identity ignored;
  return load_file_identified(path, bytes, &ignored);
}

const char *why_not_read(const char *path, int error) {
  if (is_device_name(path)) return "is a Windows device name, not a file";
  switch (error) {
    case EISDIR:
      return "is a directory";
    case ENODEV:
      return "is not a regular file (a FIFO, a device or a socket)";
    case ENOENT:
    case ENOTDIR:
      return "no such file";
    case ENOMEM:
      return "out of memory while reading it";
    case EBUSY:
      return "is held open by another program";
    default:
      return std::strerror(error);
  }
}
