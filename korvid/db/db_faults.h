// Where the database layer's file operations meet the faults its tests
// inject: each a no-op the compiler removes in the programs' build, and in
// the test build (KORVID_TEST_SEAMS) a check of what db_test_seams.h armed,
// kept in db_test_seams.cpp alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "disk.h"

#ifdef KORVID_TEST_SEAMS
// Counts one step of a file replacement; true, with "STEP: injected fault"
// in error (size bytes), when it is the one armed to fail.
bool replace_step_fails(const char *step, char *error, size_t size);

// A read of *size bytes after already_read of a file: true, with errno set
// as an I/O error sets it, when it must fail; otherwise *size may be cut to
// what may still be read.
bool load_read_fails(size_t *size, size_t already_read);
#else
inline bool replace_step_fails(const char *, char *, size_t) {
  return false;
}

inline bool load_read_fails(size_t *, size_t) {
  return false;
}
#endif

// A read of the disk (disk_read) that the tests' fault may fail, or cut
// short, as an I/O error would.
inline long long read_or_fault(intptr_t handle, void *data, size_t size, size_t already_read) {
  if (load_read_fails(&size, already_read)) return -1;
  return disk_read(handle, data, size);
}
