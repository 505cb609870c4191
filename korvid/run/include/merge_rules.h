// How a run takes each name of its input list and what it passes over in a
// file: the merge pass follows these rules, and korvid-cat's plan of a merge
// follows the same ones, so that the plan reads what the merge would read.
#pragma once

#include <cstddef>

#include "console.h"
#include "db_reader.h"

// What becomes of an input name before its file is read.
enum input_step : int {
  INPUT_PASSED_OVER = 0,  // it names nothing (said on io.err, but for an empty name or the
                          // output's own): passed over
  INPUT_SKIPPED = 1,      // its name holds no ".bin": skipped, said on io.out
  INPUT_TO_READ = 2,      // to be read
};
input_step look_at_input(const char *name, const char *output_name, const console &io);

// Said on io.out when an input to be read could not be read: skipped. Why
// (error, the errno its reading left) is said on io.err.
void report_unreadable(const char *name, int error, const console &io);

// What korvid and korvid-cat say of a file that holds no stored line at
// all, after its name: one set of words for both.
constexpr char NOT_DATABASE_PASSED_OVER[] = "is not a database file; passed over";

// What a file held besides its entries and its first line's constants,
// which the merge passes over.
struct passed_over {
  long damaged;  // stored lines that read as no entry
  line_damage first_damage;
  size_t first_damage_at;
  long too_long;         // entries with a key or value longer than TEXT_MAX
  long later_constants;  // constants lines after the first line
  size_t tail_bytes;     // bytes after the last stored line
  bool no_stored_line;   // bytes and not one stored line in them: no database file
};

// "korvid: NAME is not a database file; passed over", a note on io.err.
void report_not_database(const console &io, const char *name);

// One line on io.err, when anything was passed over: "korvid: NAME: passed
// over 2 damaged stored lines (the first at byte 67: ...), 1 entry too long
// to keep, 1 constants line after the first line and 5 bytes after the last
// stored line"; for bytes without one stored line, "korvid: NAME is not a
// database file; passed over".
void report_passed_over(const console &io, const char *name, const passed_over &passed);
