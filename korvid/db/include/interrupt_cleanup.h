// The half-written new file of a save must not outlive an interrupted run,
// nor the lock file of an output taken (output_file.h). When the process is
// asked to end (SIGINT, SIGTERM or SIGHUP; in the Windows build Ctrl-C,
// Ctrl-Break or the console closing) both are removed, the layer above
// does its own part (also_on_interrupt), and the process then ends as the
// request asks, with the status of that signal, or with the status the
// layer above gives (a run whose save has replaced its target ends as a
// saved run ends). A signal the process was started with ignored stays
// ignored.
#pragma once

// Installs the handlers now, so that an interrupt ends the process as told
// above even before any file is named. The calls below install them too.
void end_on_interrupt();

// Names the new file of a save (at most REPLACE_PATH_SIZE - 1 characters; a
// longer name is not taken). The first call installs the handlers.
void remove_new_file_on_interrupt(const char *name);

// The new file is gone, or (replaced) it has taken its target's place:
// nothing to remove any more.
void keep_new_file_on_interrupt(bool replaced);

// What the layer above does too when an interrupt ends the process, after
// the new file is removed: it is told whether a save had already replaced
// its target, and gives the exit status the process ends with, or
// END_AS_SIGNAL. It runs in a signal handler (POSIX) or on the console's
// control thread while the main thread stands still (Windows), and may do
// only what is safe there. Installs the handlers.
constexpr int END_AS_SIGNAL = -1;
using interrupt_step = int (*)(bool target_replaced);
void also_on_interrupt(interrupt_step step);

// Between these two an interrupt waits: it is handled at
// release_interrupts. A file is made and named for removal in between, so
// that no interrupt finds it made but not yet named. Not nested.
void hold_interrupts();
void release_interrupts();
