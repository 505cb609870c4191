// Hooks for the tests of the database layer and of what builds on it. The
// program never calls them.
#pragma once

// The next `count` allocations of file memory (take_file_memory, the one
// place the layer takes memory from) succeed, then every one fails as if
// the system had no room, until it is called again with a negative count
// (the default).
void db_fail_allocations_after(int count);

// Reads give the first `bytes` bytes of any file and then fail as an I/O
// error would. A negative count turns it off (the default).
void load_fail_reads_after(long long bytes);

// Counting from this call, the operation number `which` (1 for the first)
// of the steps of a file replacement fails as if the system had refused
// it: resolving the name, creating, each write, setting the mode, sync,
// close, rename. 0 turns the fault off. Removing a fresh file is never
// failed.
void file_replace_fail_operation(int which);

// Whether the armed fault has fired since file_replace_fail_operation.
bool file_replace_fault_fired();
