// The one judgement of a database file.
#include "db_check.h"

#include <cstdio>
#include <cstring>

#include "const_reader.h"
#include "db_format.h"

namespace {

constexpr char TOO_LONG_PROBLEM[] = "an entry with a key or value longer than 255 characters";

void note_problem(database_verdict *verdict, database_check status, size_t offset, size_t lines,
                  const char *reason) {
  if (verdict->problems++ > 0) return;
  verdict->status = status;
  verdict->offset = offset;
  verdict->lines = lines;
  std::snprintf(verdict->reason, sizeof verdict->reason, "%s", reason);
}

}  // namespace

bool is_database_start(const unsigned char *bytes, size_t size) {
  return size == 0 || check_stored_line_start(bytes, size) == LINE_WELL_FORMED;
}

// The first line's constants, as the constants step takes them: the
// merged file begins with the keyword, a comma and this text, so that line
// must read back with the same text, but for the spaces that decoding pads
// it with. (The key of the first line may go on after the keyword; the
// text after its comma then stands at other group boundaries, and may end
// at another length, in the merged file.)
const char *constants_problem(const unsigned char *bytes, size_t size) {
  char constants[CONST_LINE_SIZE];
  switch (read_constants_bytes(bytes, size, constants)) {
    case CONSTANTS_NONE:
      return nullptr;
    case CONSTANTS_TOO_LONG:
      return "a constants line too long to keep whole";
    case CONSTANTS_FOUND:
      break;
  }
  char plain[CONST_PREFIX_LENGTH + CONST_LINE_SIZE + 1];
  std::snprintf(plain, sizeof plain, "%s%.*s\n", CONST_PREFIX, static_cast<int>(CONST_TEXT_ROOM),
                constants);
  unsigned char written[STORED_LINE_MAX];
  size_t written_size = 0;
  char read_back[CONST_LINE_SIZE];
  if (store_line_into(plain, written, sizeof written, &written_size) &&
      read_constants_bytes(written, written_size, read_back) == CONSTANTS_FOUND &&
      same_constants(read_back, constants)) {
    return nullptr;
  }
  return "a constants line that would not be written back as it reads";
}

namespace {

// What a merge could not keep of the line reader has just read with
// result, and where that problem is; null when it keeps the line.
const char *line_problem(const db_reader &reader, entry_result result, size_t *offset) {
  *offset = reader.line_start;
  switch (result) {
    case ENTRY_TOO_LONG:
      return TOO_LONG_PROBLEM;
    case ENTRY_DAMAGED:
      *offset = reader.damage_offset;
      return line_damage_text(reader.damage);
    case ENTRY_READ:
    case ENTRY_CONSTANTS:
    case ENTRY_END:
      break;
  }
  return nullptr;
}

}  // namespace

database_judgement begin_judgement(const unsigned char *bytes, size_t size) {
  database_judgement judgement{database_verdict{DATABASE_SOUND, 0, 0, "", 0, 0, 0}, 0};
  database_verdict &verdict = judgement.verdict;
  if (!is_database_start(bytes, size)) {
    note_problem(&verdict, DATABASE_MALFORMED, 0, 0, "not a database file");
  } else if (const char *problem = constants_problem(bytes, size)) {
    note_problem(&verdict, DATABASE_DAMAGED, 0, 0, problem);
  }
  return judgement;
}

void judge_stored_line(database_judgement *judgement, const db_reader &reader,
                       entry_result result) {
  database_verdict &verdict = judgement->verdict;
  if (result == ENTRY_END) return;
  const bool first = judgement->lines++ == 0;
  // Bytes that begin with no stored line are no database: what a reader
  // makes of them after that says nothing more.
  if (verdict.status == DATABASE_MALFORMED) return;
  // Only the first line gives the constants; readers pass over the others.
  if (result == ENTRY_CONSTANTS && !first) {
    ++verdict.later_constants_lines;
  } else if ((result == ENTRY_READ || result == ENTRY_CONSTANTS) && reader.hidden_text) {
    ++verdict.hidden_text_lines;
  }
  size_t offset = 0;
  if (const char *problem = line_problem(reader, result, &offset)) {
    note_problem(&verdict, DATABASE_DAMAGED, offset, judgement->lines - 1, problem);
  }
}

database_verdict end_judgement(database_judgement *judgement, const db_reader &reader) {
  database_verdict &verdict = judgement->verdict;
  if (verdict.status == DATABASE_MALFORMED) return verdict;
  if (reader.offset < reader.size) {
    note_problem(&verdict, DATABASE_DAMAGED, reader.offset, judgement->lines, TAIL_PROBLEM);
  }
  if (verdict.problems == 0) verdict.lines = judgement->lines;
  return verdict;
}

database_walk start_database_walk(const unsigned char *bytes, size_t size) {
  return database_walk{make_reader(bytes, size), begin_judgement(bytes, size)};
}

bool walk_next_line(database_walk *walk, judged_line *judged) {
  db_reader &reader = walk->reader;
  entry_text entry;
  const entry_result result = read_stored_entry(&reader, &entry);
  if (result == ENTRY_END) return false;
  judge_stored_line(&walk->judgement, reader, result);
  *judged = judged_line{reader.line_start, reader.line, true,
                        reader.text_size,  nullptr,     reader.line_start};
  judged->readable = !(result == ENTRY_DAMAGED && reader.damage == DAMAGE_GROUP_LEAD);
  judged->problem = line_problem(reader, result, &judged->problem_offset);
  return true;
}

size_t walk_tail_size(const database_walk &walk) {
  return walk.reader.size - walk.reader.offset;
}

database_verdict judge_database(const unsigned char *bytes, size_t size) {
  database_walk walk = start_database_walk(bytes, size);
  if (walk.judgement.verdict.status == DATABASE_MALFORMED) return walk.judgement.verdict;
  judged_line line;
  while (walk_next_line(&walk, &line)) {
  }
  return end_judgement(&walk.judgement, walk.reader);
}
