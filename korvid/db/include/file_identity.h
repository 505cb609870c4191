// What a name stands for on the disk: whether it names anything, and which
// file, so that a file looked at twice can be told unchanged.
#pragma once

// What a name stood for when it was looked at: the same file, unchanged,
// gives the same identity; a replaced, rewritten or touched one does not.
struct file_identity {
  bool exists;
  unsigned long long device;  // the file system (the volume in the Windows build)
  unsigned long long object;  // the file in it (inode, or file index)
  long long size;
  long long modified;  // last modification, in the system's finest unit
  // Last change of content or status (ctime), which no ordinary program can
  // set back: an edit in place whose modification time was restored still
  // shows here.
  long long changed;
  // The names the file has (hard links), itself among them. Not compared:
  // a name added or removed changes the file's change time.
  unsigned long long links;
};

inline bool same_identity(const file_identity &a, const file_identity &b) {
  if (a.exists != b.exists) return false;
  return !a.exists || (a.device == b.device && a.object == b.object && a.size == b.size &&
                       a.modified == b.modified && a.changed == b.changed);
}

// The identity of what path names now, a symbolic link itself rather than
// what it points at. 0 when known (exists false when nothing is there), -1
// when the system cannot tell.
int identity_of_name(const char *path, file_identity *identity);

// Whether path names an existing file-system object (the existence test of
// an input), links followed, as the system's file-status query tells;
// errno says why not.
bool names_existing_object(const char *path);
