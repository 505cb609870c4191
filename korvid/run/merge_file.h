// Merging the entries of one database file into the merged list: each entry
// looked up by its key, appended when new, settled with the user on the
// console when it differs from the one already merged.
#pragma once

#include <cstddef>

#include "console.h"
#include "db_check.h"
#include "file_load.h"
#include "list.h"
#include "merge_rules.h"
#include "merge_tally.h"

enum merge_status : int {
  MERGE_DONE = 0,
  MERGE_UNREADABLE = -1,     // the file could not be read to its end; the list is untouched
  MERGE_OUT_OF_MEMORY = -2,  // the list could not take an entry: the merge is not whole
  MERGE_NOT_DATABASE = -3,   // the bytes hold no stored line at all: passed over, the list
                             // untouched (said on io.err)
};

// Merges every entry of the database file held in bytes[0..size) into list
// (nature 100), resolving duplicates on io. name is the file's name for
// messages: an entry whose key or value is longer than 255 characters is
// skipped with a message naming the file. What else the file held is
// passed over and counted in *passed; what became of each entry is counted
// in *tally. MERGE_DONE, or MERGE_OUT_OF_MEMORY as soon as the list cannot
// take an entry (it then holds what came before).
merge_status merge_entries_of(const console &io, const char *name, const unsigned char *bytes,
                              size_t size, list_header *list, passed_over *passed,
                              merge_tally *tally);

// The output's own entries, read and judged in one pass before anything is
// asked: the first entry of each key goes into list (nature 100), every
// later one into repeats (nature 100, in file order), to be settled by
// settle_repeats once the run may ask. *verdict is the one judgement of the
// bytes (judge_database's): the run takes the entries only from sound
// bytes. MERGE_DONE, or MERGE_OUT_OF_MEMORY as soon as a list cannot take
// an entry.
merge_status gather_entries_of(const unsigned char *bytes, size_t size, list_header *list,
                               list_header *repeats, database_verdict *verdict);

// Settles every entry of repeats, in order, with the entry list holds for
// its key, as a merge settles a duplicate: silent when identical, else by
// the duplicate dialogue on io; counted in *tally. MERGE_DONE, or
// MERGE_OUT_OF_MEMORY.
merge_status settle_repeats(const console &io, list_header *list, const list_header *repeats,
                            merge_tally *tally);

// merge_entries_of, after which one line on io.err says how much was
// passed over and why, if anything was: MERGE_NOT_DATABASE, and nothing
// merged, when the bytes hold no stored line at all.
merge_status merge_database_bytes(const console &io, const char *name, const unsigned char *bytes,
                                  size_t size, list_header *list, merge_tally *tally);

// Reads the file at path whole into buffer, which the caller owns (one
// buffer can serve every file of a run, so that its memory is touched once),
// and merges it as merge_database_bytes does.
merge_status merge_database_file(const console &io, const char *path, file_bytes &buffer,
                                 list_header *list, merge_tally *tally);
