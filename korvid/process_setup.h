// What the korvid process sets up for itself before a run, where the
// platforms differ.
#pragma once

// Called once by main before anything is read or written.
//
// A standard output that cannot be written, such as a pipe whose reader has
// gone (`korvid ... | head`), ends no run: the merge and the save go on, only
// the texts are lost, and the exit status is what it would have been.
void prepare_process();
