// The run's own memory, counted for the tests.
#include "run_memory.h"

#include <cstdlib>

#include "run_test_seams.h"

namespace {

long long allocations_left = -1;  // allocations before all fail; -1: no limit

}  // namespace

void *run_take_memory(size_t size) {
  if (allocations_left == 0) return nullptr;
  if (allocations_left > 0) --allocations_left;
  return std::malloc(size == 0 ? 1 : size);
}

void run_give_back_memory(void *block) {
  std::free(block);
}

void run_fail_allocations_after(int count) {
  allocations_left = count < 0 ? -1 : count;
}
