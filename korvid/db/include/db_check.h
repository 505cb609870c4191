// The one judgement of a database file: whether its bytes are a database
// korvid can take whole as its output, merge, and write back without losing
// anything a reader of the format sees. korvid's output check and
// korvid-cat's printing, --check, --diff and --pack all ask it.
//
// A line's text is what every reader reads: its groups up to the first
// all-space group. Text stored after that group no reader sees, and a
// constants line after the first line no reader takes; a merge keeps
// neither, and the judgement counts them without calling them damage.
// Damage is what a merge would drop or change that readers do see.
#pragma once

#include <cstddef>

#include "db_reader.h"
#include "stored_line.h"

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
  size_t problems;                   // every problem, the first included
  size_t hidden_text_lines;          // lines with text after their text's end
  size_t later_constants_lines;      // constants lines after the first line
};

// Sound bytes are empty, or stored lines and nothing after the last one,
// where every line reads as an entry (key and value within the list's
// limits) or as a constants line, and the first line's constants, if it
// has them, are kept whole and written back as they read.
database_verdict judge_database(const unsigned char *bytes, size_t size);

// The judgement a line at a time, for those who show every line and every
// problem (korvid-cat): first is_database_start, then the first line's
// constants_problem, then each stored line in turn, then the tail.

// Whether bytes are empty or begin with a well-formed stored line: text and
// other files fail at their first byte, a database file only at its first
// terminator.
bool is_database_start(const unsigned char *bytes, size_t size);

// Why the constants of the first line, if it has them, would not be kept
// whole and written back as they read; null when they would (or when there
// are none). The problem is at byte 0.
const char *constants_problem(const unsigned char *bytes, size_t size);

// The judgement a stored line at a time, for a reader that reads the lines
// itself: the walk below, and a merge's entry batches, which judge a file
// as they decode it (fill_batch), so that it is decoded once.
struct database_judgement {
  database_verdict verdict;  // so far
  size_t lines;              // stored lines judged so far
};

// Judges the start of bytes and the first line's constants.
database_judgement begin_judgement(const unsigned char *bytes, size_t size);

// Judges the stored line that reader has just read with result.
void judge_stored_line(database_judgement *judgement, const db_reader &reader, entry_result result);

// Judges what follows the last stored line the reader read, at its end, and
// gives the verdict.
database_verdict end_judgement(database_judgement *judgement, const db_reader &reader);

// One stored line as the judgement sees it.
struct judged_line {
  size_t start;           // where the stored line begins in the bytes
  stored_line line;       // its groups
  bool readable;          // its groups read as text: the first text_size bytes of line
  size_t text_size;       // of line, the bytes up to the text's end
  const char *problem;    // what a merge could not keep of it; null when it keeps it
  size_t problem_offset;  // where that problem is in the bytes
};

// A walk over the stored lines of bytes that must outlive it.
struct database_walk {
  db_reader reader;
  database_judgement judgement;  // of the lines walked so far
};

database_walk start_database_walk(const unsigned char *bytes, size_t size);

// Judges the next stored line into *judged; false when none is left.
bool walk_next_line(database_walk *walk, judged_line *judged);

// After the walk: how many bytes follow the last stored line. Such a torn
// tail (a line whose writing was cut short) ends the reading, as the format
// cannot tell what its missing part held; a merge would drop it.
size_t walk_tail_size(const database_walk &walk);

// The problem a tail is, in words.
constexpr char TAIL_PROBLEM[] = "bytes after the last stored line";
