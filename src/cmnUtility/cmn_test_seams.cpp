// The common module's test hooks: built into its test build only.
#include "cmn_test_seams.h"

#include "cmn_common.h"
#include "cmn_memory.h"

namespace {

long long allocations_left = -1;  // allocations before all fail; -1: no limit
long long until_one_fails = -1;   // allocations before the one that fails; -1: none
bool one_failed = false;

}  // namespace

bool cmn_may_allocate() {
  if (until_one_fails >= 0 && until_one_fails-- == 0) {
    one_failed = true;
    return false;
  }
  if (allocations_left == 0) return false;
  if (allocations_left > 0) --allocations_left;
  return true;
}

void cmn_fail_allocations_after(int count) {
  allocations_left = count < 0 ? -1 : count;
}

void cmn_fail_one_allocation(int which) {
  until_one_fails = which < 0 ? -1 : which;
  one_failed = false;
}

bool cmn_one_allocation_failed() {
  return one_failed;
}

void cmn_set_prepend_exe_name(int value) {
  prepend_exe_name = value;
}
