// The run's own memory: the blocks the run takes besides the list's nodes
// and the files' bytes (a file's entries a batch at a time). Every one comes
// through here and counts as one allocation of the common module's
// (cmn_memory.h), so that a test can make memory run out at each in turn.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

// A block of size bytes, or null when memory is exhausted. It goes back
// with run_give_back_memory.
void *run_take_memory(size_t size);
void run_give_back_memory(void *block);

// A record of the run's own, too large for the stack (an entry batch, the
// list file's reader), given back when its owner goes. Null when memory is
// exhausted. Its members are left as a default-initialised T leaves them.
template <typename T>
struct run_release {
  void operator()(T *record) const { run_give_back_memory(record); }
};

template <typename T>
using run_record = std::unique_ptr<T, run_release<T>>;

template <typename T>
run_record<T> new_run_record() {
  static_assert(std::is_trivially_destructible_v<T>, "a record is given back as bytes");
  void *memory = run_take_memory(sizeof(T));
  return run_record<T>(memory == nullptr ? nullptr : new (memory) T);
}
