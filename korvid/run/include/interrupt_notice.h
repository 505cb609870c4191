// What an interrupted run says it left: a line on standard error, prepared
// before the work it speaks of begins. Until the save has replaced the
// output it is "korvid: interrupted; NAME was not replaced.", said after
// the save's new file and the output's lock are removed, and the process
// ends with the status of the signal. Once the save has replaced it, the
// run is saved, whatever comes: "korvid: interrupted after NAME was
// replaced: the merge is saved.", and the process ends with status 0, as
// a saved run ends.
#pragma once

// The status a run whose save has replaced its output ends with when an
// interrupt comes: that of a saved run.
constexpr int INTERRUPTED_AFTER_SAVE_STATUS = 0;

// From now on an interrupt before the save says nothing: the run has said
// itself what became of its output. One after the save still says it.
void say_nothing_on_interrupt();

// "PROGRAM: interrupted; NAME was not replaced." until the save has
// replaced the output, then "PROGRAM: interrupted after NAME was replaced:
// SAVED is saved." (SAVED: "the merge"...).
void say_output_kept_on_interrupt(const char *program, const char *output_name, const char *saved);
