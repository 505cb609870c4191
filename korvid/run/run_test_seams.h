// Hooks for the tests of the run. The program never calls them: one process
// is one run.
#pragma once

// A fresh run's state: dup_set 0, answers not ended, the console's input
// not ended.
void dup_dialogue_restart();

// A fresh run's console: input not ended.
void console_restart();

// The next `count` allocations of the run's own memory (run_take_memory,
// the one place the run takes memory from) succeed, then every one fails
// until it is called again with a negative count (the default).
void run_fail_allocations_after(int count);
