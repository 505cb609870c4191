// The merge as a walk: the inputs of a run in reading order, each with what
// becomes of it, and then the entries of a file's bytes one at a time, each
// with its judgement and what was passed over on the way. korvid's merge
// and korvid-cat's plan of it (and its readings by key) walk the same way
// and differ only in what they do with each input and entry:
//
//   input_walk inputs = inputs_begin(request, io);
//   merge_input input;
//   while (inputs_next(&inputs, &input)) {
//     if (input.fate != INPUT_READ) continue;
//     entry_walk entries;
//     if (!entries_begin(&entries, input.bytes, input.size, list, &io, input.name, nullptr))
//       ...out of memory...
//     while (const batch_entry *entry = entries_next(&entries)) { ... }
//     entries_end(&entries);  // entries.passed says what was passed over
//   }
#pragma once

#include <cstddef>

#include "command_line.h"
#include "console.h"
#include "db_check.h"
#include "entry_batch.h"
#include "file_load.h"
#include "list.h"
#include "merge_rules.h"

// What becomes of an input, in the order a run meets its inputs.
enum input_fate : int {
  INPUT_NOT_READ = 0,      // passed over or skipped, as look_at_input said on io
  INPUT_READ = 1,          // read whole: bytes and size hold it
  INPUT_UNREADABLE = 2,    // could not be read whole; error is the errno its reading left
  INPUT_NOT_DATABASE = 3,  // read, and not one stored line in it: passed over
  INPUT_NO_MEMORY = 4,     // memory ran out reading it: the walk ends here
};

struct merge_input {
  const char *name;  // valid until the next step of the walk
  input_fate fate;
  int error;                   // INPUT_UNREADABLE
  const unsigned char *bytes;  // INPUT_READ: the file's bytes, valid until the next step
  size_t size;
};

// The inputs of a run after the output's own name (whose entries the run
// takes with the output), read one at a time into one buffer: its memory
// is touched once for every file.
struct input_walk {
  const run_request *request;
  const console *io;
  const list_node *next;
  char name[NAME_SIZE];
  file_bytes buffer;
};

input_walk inputs_begin(const run_request &request, const console &io);

// The next input and its fate in *input; false after the last one. A name
// that is not read is said on io as it is met (look_at_input); nothing
// else is said: what to say of an input read, or unreadable, is the
// caller's.
bool inputs_next(input_walk *walk, merge_input *input);

// The entries of a database file held in memory, a batch at a time, each
// key's lookup in list made ready ahead (entry_batch.h). What is no entry
// to merge is passed over into passed; an entry too long is said at once on
// *io (unless io is null). Every stored line read is judged into
// *judgement too, unless it is null (ended by entries_end).
struct entry_walk {
  db_reader reader;
  entry_batch *batch;  // the run's memory, given back by entries_end
  database_judgement *judgement;
  const list_header *list;
  const console *io;
  const char *name;
  int at;        // the batch entry entries_next takes next
  size_t line;   // the stored line of the entry entries_next gave last
  bool started;  // the first batch is read
  passed_over passed;
};

// false when memory ran out for the walk's batch; otherwise entries_end
// must follow. bytes, list, io and name must outlive the walk.
bool entries_begin(entry_walk *walk, const unsigned char *bytes, size_t size,
                   const list_header *list, const console *io, const char *name,
                   database_judgement *judgement);

// The next entry to merge (ENTRY_READ), its key and value inside the walk's
// batch until the next call; null at the end of the bytes. An entry's key
// is looked up in list after every change made to list before it.
const batch_entry *entries_next(entry_walk *walk);

// Ends the walk, wherever it stands, and gives its batch back. Once
// entries_next gave null, passed holds the bytes after the last stored line
// and whether there was none at all, and the judgement, if any, is ended.
void entries_end(entry_walk *walk);
