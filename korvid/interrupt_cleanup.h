// Files that must not outlive an interrupted run: the half-written new file
// of a save and the lock file of the output. When the process is asked to
// end (SIGINT, SIGTERM or SIGHUP; in the Windows build Ctrl-C, Ctrl-Break
// or the console closing) they are removed and the process then ends as the
// request asks, with the status of that signal. A signal the process was
// started with ignored stays ignored.
#pragma once

enum cleanup_slot : int {
  CLEANUP_NEW_FILE = 0,
  CLEANUP_LOCK_FILE = 1,
  CLEANUP_SLOTS = 2,
};

// Names the file of slot (at most REPLACE_PATH_SIZE - 1 characters; a
// longer name is not taken). The first call installs the handlers.
void remove_on_interrupt(cleanup_slot slot, const char *name);

// The file of slot is gone or is to stay: nothing to remove any more.
void keep_on_interrupt(cleanup_slot slot);
