// The output file of a save, taken before anything else happens, by korvid
// for its merge and by korvid-cat for what it writes: its name's links are
// resolved once, a lock beside it keeps every other run out until the save
// has replaced it, and everything that decides whether the save's rename
// can succeed is checked at once, so that no answer given and no work done
// is thrown away by a refusal that could have been seen. Every later step
// (the check before the rename, the save) works on that one file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "db_check.h"
#include "file_load.h"
#include "file_replace.h"
#include "output_status.h"

struct output_file {
  char target[REPLACE_PATH_SIZE];  // the file itself, links resolved
  file_identity identity;          // what was read; exists is false for a new file
  file_bytes bytes;                // its whole content (take_output only)
  output_lock lock;
  int error;                 // errno of a lock that could not be taken, of a file that
                             // could not be made beside it, or of the output that could
                             // not be read whole (0 when the system said nothing)
  database_verdict verdict;  // of its bytes, once judged
};

// Claims the output file named name for a save that replaces it whatever it
// holds: resolved, locked, the new files a killed run left beside it
// removed, and found replaceable. Only on OUTPUT_TAKEN is the lock held;
// release_output must follow in every case (it is safe when nothing is
// held).
output_status claim_output(const char *name, output_file *output);

// claim_output for korvid's merge, which reads the output first: it is also
// read whole, once, into bytes. Its judgement is the merge's, which judges
// the bytes as it reads their entries (verdict_on_output).
output_status take_output(const char *name, output_file *output);

// What the one judgement of the output's bytes makes of it: OUTPUT_TAKEN
// when sound, else OUTPUT_NOT_DATABASE or OUTPUT_DAMAGED.
output_status verdict_on_output(const database_verdict &verdict);

// take_output for a look only, as a plan of a merge takes the output: the
// same refusals that need no lock and write nothing (no lock is taken, no
// new file made beside it, no leftover removed), and the judgement of its
// bytes.
output_status look_at_output(const char *name, output_file *output);

// Releases the lock and removes its file.
void release_output(output_file *output);
