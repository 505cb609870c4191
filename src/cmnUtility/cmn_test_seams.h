// Hooks for the tests of the common module and of the libraries that build
// on it. They exist only in the test builds of the libraries (compiled with
// KORVID_TEST_SEAMS); the programs have none of them.
#pragma once

// Sets the module's private switch that makes debugprint put "[nickname]"
// in front of every message (0 at program start).
void cmn_set_prepend_exe_name(int value);

// The next `count` allocations (every block of cmn_memory.h, and every room
// carved that cmn_may_allocate counts) succeed, then every one fails as if
// the system had no room, until it is called again with a negative count
// (the default).
void cmn_fail_allocations_after(int count);

// Only the allocation number `which` from now on (0 for the next) fails,
// as if the system had no room for that one block; those before and after
// succeed. A negative number turns it off (the default).
void cmn_fail_one_allocation(int which);

// Whether the allocation cmn_fail_one_allocation armed has failed since.
bool cmn_one_allocation_failed();
