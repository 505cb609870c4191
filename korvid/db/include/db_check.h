// The one judgement of a database file: whether its bytes are a database
// korvid can take whole as its output, merge, and write back without losing
// or changing anything they hold. korvid's output check and korvid-cat's
// --check, --diff and --pack all ask it.
#pragma once

#include <cstddef>

enum database_check : int {
  DATABASE_SOUND = 0,       // empty, or stored lines that all read back as they are
  DATABASE_MALFORMED = -1,  // the bytes do not begin with a well-formed stored line
  DATABASE_DAMAGED = -2,    // a stored line or bytes that a merge would drop or change
};

constexpr size_t VERDICT_REASON_SIZE = 96;

struct database_verdict {
  database_check status;
  size_t offset;                     // where the first problem begins; 0 when sound
  size_t lines;                      // stored lines read before the first problem
  char reason[VERDICT_REASON_SIZE];  // what the first problem is; empty when sound
};

// Sound bytes are empty, or stored lines and nothing after the last one,
// where every line reads as an entry (key and value within the list's
// limits, text that the writer gives back unchanged) except the first,
// which may be the constants line instead: kept whole, and written back
// as it reads.
database_verdict judge_database(const unsigned char *bytes, size_t size);
