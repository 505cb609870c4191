// Hooks for the tests of the database layer and of what builds on it. They
// exist only in the layer's test build (compiled with KORVID_TEST_SEAMS);
// the programs have none of them. The layer's memory runs out under the
// common module's hook (cmn_fail_allocations_after).
#pragma once

// Reads give the first `bytes` bytes of any file and then fail as an I/O
// error would. A negative count turns it off (the default).
void load_fail_reads_after(long long bytes);

// Counting from this call, the operation number `which` (1 for the first)
// of the steps of a file replacement fails as if the system had refused
// it: creating, each write, setting the mode, sync,
// close, rename. 0 turns the fault off. Removing a fresh file is never
// failed.
void file_replace_fail_operation(int which);

// As file_replace_fail_operation, but the operation `which` raises the
// signal signal_number just before it is done, as an interrupt that comes
// at that step, and is then done when the process lives on.
void file_replace_interrupt_at_operation(int which, int signal_number);

// Whether the armed fault has fired since file_replace_fail_operation.
bool file_replace_fault_fired();
