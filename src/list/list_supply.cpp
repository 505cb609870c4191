// The helper that makes a list's memory ready ahead (list_supply.h).
#include "list_supply.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "cmn_memory.h"
#include "list_thread.h"

namespace {

// Chunks kept ready. The list's thread fills a chunk in some milliseconds,
// the helper clears one in a fraction of that: one is enough, and each is
// resident memory that the list may never fill (2 MiB at the end of a
// run, two of them measured no faster).
constexpr int READY_MAX = 1;

}  // namespace

struct list_supply {
  size_t chunk_size = 0;
  std::thread helper;
  std::mutex mutex;
  std::condition_variable wake;  // the helper waits on it for work
  std::condition_variable done;  // the list's thread waits on it for a half made resident
  bool stopping = false;
  void *ready[READY_MAX] = {};
  int ready_count = 0;
  bool chunks_wanted = false;  // set by the first take; cleared when the system has no room
  void *half = nullptr;        // a block's upper half to make resident, until done
  size_t half_size = 0;
};

namespace {

bool has_work(const list_supply &supply) {
  return supply.stopping || supply.half != nullptr ||
         (supply.chunks_wanted && supply.ready_count < READY_MAX);
}

// The helper's loop. It holds the lock only to pick its work and to hand
// the result over: the clearing itself runs unlocked.
void supply_memory(void *argument) {
  auto *supply = static_cast<list_supply *>(argument);
  std::unique_lock<std::mutex> lock(supply->mutex);
  for (;;) {
    supply->wake.wait(lock, [supply] { return has_work(*supply); });
    if (supply->stopping) return;
    if (supply->half != nullptr) {
      void *half = supply->half;
      const size_t size = supply->half_size;
      lock.unlock();
      cmn_make_system_memory_resident(half, size);
      lock.lock();
      supply->half = nullptr;
      supply->done.notify_all();
      continue;
    }
    lock.unlock();
    void *chunk = cmn_take_system_memory_ahead(supply->chunk_size);
    if (chunk != nullptr) cmn_make_system_memory_resident(chunk, supply->chunk_size);
    lock.lock();
    if (chunk == nullptr) {
      // No room: the list's thread takes its chunks itself, and meets the
      // shortage there, where it is reported.
      supply->chunks_wanted = false;
    } else if (supply->stopping) {
      cmn_give_back_system_memory(chunk, supply->chunk_size);
    } else {
      supply->ready[supply->ready_count++] = chunk;
    }
  }
}

}  // namespace

list_supply *start_supply(size_t chunk_size) {
  auto *supply = new (std::nothrow) list_supply;
  if (supply == nullptr) return nullptr;
  supply->chunk_size = chunk_size;
  if (!start_helper_thread(&supply->helper, supply_memory, supply)) {
    delete supply;
    return nullptr;
  }
  return supply;
}

void stop_supply(list_supply *supply) {
  if (supply == nullptr) return;
  {
    const std::lock_guard<std::mutex> lock(supply->mutex);
    supply->stopping = true;
  }
  supply->wake.notify_one();
  supply->helper.join();
  for (int i = 0; i < supply->ready_count; ++i) {
    cmn_give_back_system_memory(supply->ready[i], supply->chunk_size);
  }
  delete supply;
}

void *take_ready_chunk(list_supply *supply) {
  void *chunk = nullptr;
  {
    const std::lock_guard<std::mutex> lock(supply->mutex);
    if (supply->ready_count > 0) chunk = supply->ready[--supply->ready_count];
    supply->chunks_wanted = true;
  }
  supply->wake.notify_one();
  return chunk;
}

void make_block_resident(list_supply *supply, void *block, size_t size) {
  // Halves on page boundaries: a huge page cleared by two threads at once
  // is cleared twice.
  constexpr size_t HALF_UNIT = size_t{2} << 20;
  const size_t lower = size / 2 / HALF_UNIT * HALF_UNIT;
  if (supply == nullptr || lower == 0) {
    cmn_make_system_memory_resident(block, size);
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(supply->mutex);
    supply->half = static_cast<char *>(block) + lower;
    supply->half_size = size - lower;
  }
  supply->wake.notify_one();
  cmn_make_system_memory_resident(block, lower);
  std::unique_lock<std::mutex> lock(supply->mutex);
  supply->done.wait(lock, [supply] { return supply->half == nullptr; });
}
