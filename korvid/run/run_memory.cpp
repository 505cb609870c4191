// The run's own memory, counted by the common module.
#include "run_memory.h"

#include "cmn_memory.h"

void *run_take_memory(size_t size) {
  return cmn_take_memory(size);
}

void run_give_back_memory(void *block) {
  cmn_give_back_memory(block);
}
