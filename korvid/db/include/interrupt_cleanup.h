// Files that must not outlive an interrupted run: the half-written new file
// of a save and the lock file of the output. When the process is asked to
// end (SIGINT, SIGTERM or SIGHUP; in the Windows build Ctrl-C, Ctrl-Break
// or the console closing) they are removed, a text prepared before says
// what was left, and the process then ends as the request asks, with the
// status of that signal. A signal the process was started with ignored
// stays ignored.
#pragma once

#include <cstdint>

// Installs the handlers now, so that an interrupt ends the process as told
// above (and says what was left, once say_on_interrupt has a text) even
// before any file is named. The calls below install them too.
void end_on_interrupt();

// Names the new file of a save (at most REPLACE_PATH_SIZE - 1 characters; a
// longer name is not taken). The first call of either remove_ installs the
// handlers.
void remove_new_file_on_interrupt(const char *name);

// The new file is gone or is to stay: nothing to remove any more.
void keep_new_file_on_interrupt();

// The lock file of the output: the file base in the open directory, locked
// through the open lock. An interrupt removes it only while that name still
// leads to the locked file, found through the directory opened at the
// start and never by its path again. (In the Windows build the system
// deletes the lock file as the process ends.)
void remove_lock_on_interrupt(intptr_t directory, const char *base, intptr_t lock);
void keep_lock_on_interrupt();

// The text written to standard error when an interrupt ends the process
// before the replacement that a save announces is done (at most
// REPLACE_PATH_SIZE - 1 characters; a longer text is not taken).
// file_replace_commit stops it once the new file has its place.
void say_on_interrupt(const char *text);
void say_nothing_on_interrupt();

// Between these two an interrupt waits: it is handled at
// release_interrupts. A file is made and named for removal in between, so
// that no interrupt finds it made but not yet named. Not nested.
void hold_interrupts();
void release_interrupts();
