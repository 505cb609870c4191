// Hooks for the tests of the run. They exist only in the run's test build
// (compiled with KORVID_TEST_SEAMS); the programs have none of them: one
// process is one run. The run's memory runs out under the common module's
// hook (cmn_fail_allocations_after).
#pragma once

// A fresh run's state: dup_set 0, answers not ended, the console's input
// not ended.
void dup_dialogue_restart();

// A fresh run's console: input not ended.
void console_restart();

// Whether standard input ended during the dialogue of this run.
bool dup_answers_ended();
