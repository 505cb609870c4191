// What the korvid process sets up for itself before a run.
#pragma once

// Called once by main before anything is read or written.
//
// Standard output is fully buffered in every build, whatever it goes to;
// it is flushed before each answer is read and at exit.
//
// A standard output that cannot be written, such as a pipe whose reader has
// gone (`korvid ... | head`), ends no run: the merge and the save go on, only
// the texts are lost, and the exit status is what it would have been.
void prepare_process();
