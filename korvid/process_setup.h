// What the korvid process sets up for itself before a run.
#pragma once

// Called once by main before anything is read or written.
//
// Standard input, output and error that the process was started with
// closed are opened on the null device, so that no file the run opens can
// take their place.
//
// Standard output is fully buffered in every build, whatever it goes to;
// it is flushed before each answer is read and at exit.
//
// A standard output that cannot be written, such as a pipe whose reader has
// gone (`korvid ... | head`), ends no run: the merge and the save go on, only
// the texts are lost, and the exit status is what it would have been.
void prepare_process();
