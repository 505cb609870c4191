// The walk of a merge: inputs in reading order, then a file's entries a
// batch at a time.
#include "merge_walk.h"

#include <cerrno>
#include <cstdio>

#include "run_memory.h"

namespace {

// Bytes without a single stored line: no database file, whatever else
// they hold.
bool holds_no_stored_line(const unsigned char *bytes, size_t size) {
  size_t offset = 0;
  stored_line line;
  return size > 0 && read_stored_line(bytes, size, &offset, &line) == STORED_LINE_END;
}

input_fate read_input(input_walk *walk, merge_input *input) {
  // The whole file is read first: a file that cannot be read to its end
  // adds nothing, as one that cannot be opened.
  switch (load_file(walk->name, walk->buffer)) {
    case FILE_LOADED:
      input->bytes = walk->buffer.data();
      input->size = walk->buffer.size();
      return holds_no_stored_line(input->bytes, input->size) ? INPUT_NOT_DATABASE : INPUT_READ;
    case FILE_NO_MEMORY:
      return INPUT_NO_MEMORY;
    case FILE_NOT_OPENED:
    case FILE_NOT_READ:
    case FILE_NOT_REGULAR:
      break;
  }
  input->error = errno;  // why it could not be read
  return INPUT_UNREADABLE;
}

// A batch entry that is no entry to merge (ENTRY_TOO_LONG, ENTRY_DAMAGED,
// ENTRY_CONSTANTS): counted in *passed; an entry too long is said on *io
// at once, naming the file.
void pass_over(const console *io, const char *name, const batch_entry &entry, passed_over *passed) {
  switch (entry.result) {
    case ENTRY_TOO_LONG:
      if (io != nullptr) {
        console_print(*io,
                      "\n ERROR: an entry of %s has a key or value longer than %d characters.\n"
                      "    -> SKIPPING this entry.\n",
                      shown(name).text, TEXT_MAX);
      }
      ++passed->too_long;
      return;
    case ENTRY_CONSTANTS:
      ++passed->later_constants;
      return;
    case ENTRY_DAMAGED:
      if (passed->damaged++ == 0) {
        passed->first_damage = entry.damage;
        passed->first_damage_at = entry.offset;
      }
      return;
    case ENTRY_READ:
    case ENTRY_END:
      return;
  }
}

void next_batch(entry_walk *walk) {
  fill_batch(&walk->reader, walk->batch, walk->judgement);
  ready_batch_start(walk->list, *walk->batch);
  walk->at = 0;
  walk->started = true;
}

}  // namespace

input_walk inputs_begin(const run_request &request, const console &io) {
  return input_walk{&request, &io, first_input_after_output(request), {}, {}};
}

bool inputs_next(input_walk *walk, merge_input *input) {
  if (walk->next == nullptr) return false;
  std::snprintf(walk->name, sizeof walk->name, "%s", list_name_text(walk->next));
  walk->next = list_next(walk->next);
  *input = merge_input{walk->name, INPUT_NOT_READ, 0, nullptr, 0};
  if (look_at_input(walk->name, walk->request->output_name, *walk->io) == INPUT_TO_READ) {
    input->fate = read_input(walk, input);
  }
  return true;
}

bool entries_begin(entry_walk *walk, const unsigned char *bytes, size_t size,
                   const list_header *list, const console *io, const char *name,
                   database_judgement *judgement) {
  walk->reader = make_reader(bytes, size);
  // A batch is 100 KiB and more: from the run's memory, not the stack.
  walk->batch = new_run_record<entry_batch>().release();
  walk->judgement = judgement;
  walk->list = list;
  walk->io = io;
  walk->name = name;
  walk->at = 0;
  walk->started = false;
  walk->passed = passed_over{};
  // Every stored line is a batch entry but a constants line that begins
  // the bytes: the lines are counted from it.
  db_reader first = make_reader(bytes, size);
  entry_text text;
  walk->line = read_stored_entry(&first, &text) == ENTRY_CONSTANTS ? 1 : 0;
  return walk->batch != nullptr;
}

const batch_entry *entries_next(entry_walk *walk) {
  entry_batch &batch = *walk->batch;
  for (;;) {
    if (!walk->started || (walk->at == batch.count && !batch.last)) next_batch(walk);
    if (walk->at == batch.count) return nullptr;
    const int i = walk->at++;
    ready_batch_ahead(walk->list, batch, i);
    ++walk->line;
    const batch_entry &entry = batch.entries[i];
    if (entry.result == ENTRY_READ) return &entry;
    pass_over(walk->io, walk->name, entry, &walk->passed);
  }
}

void entries_end(entry_walk *walk) {
  const db_reader &reader = walk->reader;
  walk->passed.tail_bytes = reader.size - reader.offset;
  walk->passed.no_stored_line = reader.size > 0 && reader.offset == 0;
  if (walk->judgement != nullptr) end_judgement(walk->judgement, reader);
  run_give_back_memory(walk->batch);
  walk->batch = nullptr;
}
