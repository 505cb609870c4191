// What the korvid process sets up for itself before a run.
#pragma once

#include "console.h"

// Called once by main before anything is read or written; gives the
// console of the run.
//
// Standard input, output and error that the process was started with
// closed are opened on the null device, so that no file the run opens can
// take their place.
//
// A console of the Windows build shows the run's texts, names among them,
// as the UTF-8 they are (cmn_console_shows_utf8).
//
// Standard output to a terminal shows every line when it is printed, so a
// long merge shows its progress as it goes and an interrupt loses nothing
// printed. To a file or a pipe it is fully buffered; it is flushed before
// each answer is read and at exit.
//
// A standard output that cannot be written, such as a pipe whose reader has
// gone (`korvid ... | head`), ends no run: the merge and the save go on, only
// the texts are lost, and the exit status is what it would have been.
console prepare_process();

// The program's arguments as UTF-8 text, as every name inside the programs
// is (cmn_utf8_arguments). false when one cannot be, said on standard
// error after program's name: the run ends as for bad usage.
bool take_utf8_arguments(const char *program, int *argc, char ***argv);
