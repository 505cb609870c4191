// Memory for korvid's libraries. Every allocation on a run's path comes
// through here and counts as one allocation, so that a test build can make
// memory run out at each in turn (cmn_fail_allocations_after, in the test
// builds only: the programs carry no such hook).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// A block of size bytes, or null when memory is exhausted. It goes back
// with cmn_give_back_memory.
void *cmn_take_memory(size_t size);
// The same, zeroed.
void *cmn_take_cleared_memory(size_t size);
void cmn_give_back_memory(void *block);

// A large block taken from the operating system directly, for the tables
// and buffers of megabytes that a merge fills: in huge pages where the
// system has them, one page fault per 2 MiB instead of one per 4 KiB. It is
// zeroed, or null when the system has no room. Fresh pages are always
// zeroed, also where blocks given back before were written: callers may
// rely on it. It goes back with the same size.
void *cmn_take_system_memory(size_t size);
void cmn_give_back_system_memory(void *block, size_t size);

// cmn_take_system_memory for a helper thread that makes memory ready before
// the run needs it: no allocation is counted here, since the count belongs
// to the thread that takes the block over in the end (cmn_may_allocate
// there), in the order the run takes its memory.
void *cmn_take_system_memory_ahead(size_t size);

// Makes the pages of a block of system memory that nothing has written yet
// resident and writable, still zeroed, as the first write to each would,
// so that the thread that writes them later takes no page fault. Clearing
// fresh pages is most of what taking memory costs, and here it can be done
// on another thread: the caller's thread owns the block, and no other
// thread touches those pages meanwhile.
void cmn_make_system_memory_resident(void *block, size_t size);

// Whether room may be carved from memory already taken (a list's nodes from
// its chunks): one allocation counted, so that it can fail like any other.
#ifdef KORVID_TEST_SEAMS
bool cmn_may_allocate();
#else
inline bool cmn_may_allocate() {
  return true;
}
#endif

// From this size on a container's memory comes from the system, so that
// buffers of megabytes are faulted in huge pages; below it malloc is
// cheaper than a system call.
constexpr size_t CMN_SYSTEM_MEMORY_MIN = size_t{1} << 20;

// An allocator for the standard containers over the memory above. It
// throws std::bad_alloc when memory is exhausted.
template <typename T>
struct cmn_allocator {
  static_assert(alignof(T) <= alignof(std::max_align_t), "blocks are aligned as malloc's");
  using value_type = T;

  cmn_allocator() = default;
  template <typename U>
  cmn_allocator(const cmn_allocator<U> &) noexcept {}

  T *allocate(size_t count) {
    if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    const size_t size = count * sizeof(T);
    void *block =
        size >= CMN_SYSTEM_MEMORY_MIN ? cmn_take_system_memory(size) : cmn_take_memory(size);
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T *>(block);
  }
  void deallocate(T *block, size_t count) noexcept {
    const size_t size = count * sizeof(T);
    if (size >= CMN_SYSTEM_MEMORY_MIN) {
      cmn_give_back_system_memory(block, size);
    } else {
      cmn_give_back_memory(block);
    }
  }
  // Elements made without a value are left uninitialised: a buffer about to
  // be filled (a file read into it) is not cleared first.
  template <typename U>
  void construct(U *at) {
    ::new (static_cast<void *>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U *at, Args &&...args) {
    ::new (static_cast<void *>(at)) U(std::forward<Args>(args)...);
  }
  // Stateless: memory taken by one is given back by any other.
  template <typename U>
  bool operator==(const cmn_allocator<U> &) const noexcept {
    return true;
  }
};

// Bytes in counted memory: file contents, encoded lines, whole databases.
using cmn_bytes = std::vector<unsigned char, cmn_allocator<unsigned char>>;

// One object in counted memory, destroyed and given back when its owner
// goes: for records too large for the stack.
template <typename T>
struct cmn_delete {
  void operator()(T *object) const {
    object->~T();
    cmn_give_back_memory(object);
  }
};

template <typename T>
using cmn_unique = std::unique_ptr<T, cmn_delete<T>>;

// A T value-initialised (its plain members zero); null when memory is
// exhausted.
template <typename T>
cmn_unique<T> cmn_make_unique() {
  static_assert(std::is_nothrow_default_constructible_v<T>, "a record is made without fail");
  static_assert(alignof(T) <= alignof(std::max_align_t), "blocks are aligned as malloc's");
  void *memory = cmn_take_memory(sizeof(T));
  return cmn_unique<T>(memory == nullptr ? nullptr : ::new (memory) T());
}
