// korvid-cat: shows, makes, checks and compares database files with korvid's
// own codec and reader.
#pragma once

#include <cstdio>
#include <vector>

#include "console.h"
#include "db_writer.h"
#include "file_load.h"
#include "file_replace.h"
#include "list.h"
#include "output_file.h"

// Exit statuses.
constexpr int CAT_DONE = 0;
constexpr int CAT_FILE_FAILED = 1;
constexpr int CAT_BAD_USAGE = 2;
constexpr int CAT_OUTPUT_FAILED = 2;  // standard output could not be written, as cat and diff say

// Exit statuses of --merge3, as git's merge drivers give them.
constexpr int MERGE3_CLEAN = 0;
constexpr int MERGE3_CONFLICTS = 1;  // the result is written, OURS' versions kept
constexpr int MERGE3_TROUBLE = 2;    // nothing is written; also bad usage

// How --merge3 settles a key both sides changed differently.
enum merge_preference : int {
  PREFER_NONE,      // OURS' version, and the conflict is left: listed, status 1
  PREFER_LATEST,    // the entry with the latest date, as korvid's standing choice 1
  PREFER_EARLIEST,  // the entry with the earliest date, as korvid's standing choice 2
  PREFER_OURS,
  PREFER_THEIRS,
};

// Exit statuses of --diff, as diff and cmp give them.
constexpr int DIFF_SAME = 0;
constexpr int DIFF_DIFFERENT = 1;
constexpr int DIFF_TROUBLE = 2;  // also bad usage

// The name that stands for standard input (and, after -o, for standard
// output) wherever a file is named.
constexpr char STANDARD_STREAM[] = "-";

// How messages name path, as the console shows a name (control characters
// visible): "standard input" for "-".
shown_text cat_name(const char *path);

// Reads the file at path, or standard input for "-", whole into bytes.
// false, with the reason on err naming the file (unless err is null), when
// it cannot be read; errno then says why.
bool cat_load(const char *path, file_bytes &bytes, FILE *err);

// What korvid-cat writes goes to a file replaced as korvid replaces its
// output, through the same path: claimed before any work (resolved, locked
// against korvid and other korvid-cats, the same refusals, the same probe
// that the rename can succeed), written to a new file beside it, synced and
// renamed over it, its permissions and attributes kept. Or it goes to
// standard output ("-"). 256 KiB and more: keep it off the stack.
struct cat_output {
  const char *path;
  bool standard;
  output_file file;  // the claimed output
  file_replacement replacement;
  cmn_bytes bytes;  // what goes to standard output
  database_writer writer;
};

// Claims the output at path (or standard output for "-"). false, said on
// err, when it is refused; nothing is held then. Otherwise
// cat_release_output must follow.
bool cat_claim_output(cat_output *out, const char *path, FILE *err);
void cat_release_output(cat_output *out);

// Writes content whole to the claimed output. CAT_DONE, CAT_FILE_FAILED
// (said on err naming the file; it is as it was), or CAT_OUTPUT_FAILED when
// standard output could not take it.
int cat_save(cat_output *out, const cmn_bytes &content, FILE *err);

// A database file written a line at a time, as korvid's writer encodes it,
// into the claimed output: begun with its constants line (none when empty),
// then its entries in order, then finished. A false or a status other than
// CAT_DONE is said on err naming the file, which is then as it was.
bool cat_begin_database(cat_output *out, const char *const_line, FILE *err);
bool cat_write_entry(cat_output *out, const char *key, const char *value, FILE *err);
int cat_finish_database(cat_output *out, FILE *err);

// How messages name an output: "standard output" for "-".
shown_text cat_name_out(const char *path);

struct record_writer;
enum record_format : int;

// Problems of one file, said one line each ("PREFIX NAME: byte N: REASON"),
// the first PROBLEMS_LISTED of them; end_problem_list then says how many
// more there were. With records, each problem is a check record instead,
// every one of them, naming the file as record_path.
constexpr size_t PROBLEMS_LISTED = 20;
struct problem_list {
  FILE *to;
  const char *prefix;
  const char *name;
  size_t count;  // problems met so far, listed or not
  record_writer *records = nullptr;
  const char *record_path = nullptr;
};
void list_problem(problem_list *list, size_t offset, const char *reason);
void end_problem_list(const problem_list &list);

// How show_database shows a database file: the text of each stored line
// that reads as text to text (not shown when null), with markers a line
// "{korvid-cat: byte N: ...}" in place of what does not read as text, and
// every problem of the one judgement on problems (not listed when null).
// With records, each stored line that reads as text is a print record of
// the file record_path too (record_stored_line). unpadded: each text
// without the spaces that end it, so that no line shown ends in white
// space. They tell nothing: a decoded text fills its last group and holds
// no group of four spaces, so two texts never differ by such spaces alone.
struct database_show {
  FILE *text;
  bool markers;
  problem_list *problems;
  record_writer *records = nullptr;
  const char *record_path = nullptr;
  bool unpadded = false;
};
struct shown_database {
  size_t problems;
  size_t lines;  // stored lines
};
// Shows the bytes of a database file (is_database_start) in file order.
shown_database show_database(const unsigned char *bytes, size_t size, const database_show &show);

// The print record of stored line number (1-based) of the file at path,
// whose text decoded is the length characters at text. sound: it reads as
// an entry or a constants line, and nothing of it is lost (the judgement
// finds no problem in it). filled: its stored text fills its last group,
// as korvid writes a line it has read (an all-space group follows the text).
// An entry whose value is three fields gives them as location, date and
// time; any other line its text, and its key where it has one. Texts come
// without the spaces that decoding appends (korvid's --pack --from puts
// them back as korvid writes an entry), but for a constants line, which
// korvid writes either way: it comes as it is stored.
void record_stored_line(record_writer *records, const char *path, size_t number, const char *text,
                        size_t length, bool sound, bool filled);

// The print records of the file at path, and its problems on err as
// cat_print_file says them, with its status.
int cat_export_file(const char *path, record_writer *records, FILE *err);

// The check records of the file at path, one a problem (none for a sound
// file), with cat_check_file's status; a file that cannot be read is said
// on err.
int cat_export_check(const char *path, record_writer *records, FILE *err);

enum record_kind : int;

// Printing (PRINT_RECORDS), --check (CHECK_RECORDS) or --diff of the first
// two files (DIFF_RECORDS, identical keys too with all) as records of
// format on standard output, with the statuses of the text forms.
int cat_records(record_kind kind, record_format format, const std::vector<const char *> &files,
                bool all);

// --plan of korvid's command line as records of format on standard output.
int cat_plan_records(int argc, char **argv, record_format format);

// Writes every stored line of the file at path that reads as text, decoded
// as korvid's reader sees it, one per line, to out, and says on err where
// each problem is: CAT_FILE_FAILED when there is one, or when the file is
// no database file.
int cat_print_file(const char *path, FILE *out, FILE *err);

// git's textconv: cat_print_file's lines without the spaces that end
// them, with a marker line in place of each stored line that does not read
// as text and of bytes after the last one; for a file that is no database,
// one line with its size and SHA-256. Always CAT_DONE, so that git can show
// every version of any .bin file.
int cat_textconv_file(const char *path, FILE *out);

// Packs the text lines read from in (named source in messages, as shown)
// into the claimed output. Unless lossy, a line that would not come back as
// written is refused with its line number and reason on err, and nothing
// is written; a line longer than any it reads is refused at once.
int cat_pack(FILE *in, const char *source, cat_output *out, bool lossy, FILE *err);

// Packs the records (CSV or JSON Lines, as --format writes them of a
// printed file, or a spreadsheet's CSV with the columns key, location,
// date and time) of the file at path, or standard input for "-", into the
// claimed output: each record a line, an entry's with the spaces korvid
// writes after it. A record whose line would not read back as the same
// entry or constants line is refused with the line and column of the input
// where the fault stands and why, on err, and nothing is written.
int cat_import(const char *path, record_format format, cat_output *out, FILE *err);

// Says on out whether the file at path is a sound database file, and if not
// where and what is wrong.
int cat_check_file(const char *path, FILE *out, FILE *err);

// What --diff prints.
enum diff_form : int {
  DIFF_LINES,        // a line per key that differs
  DIFF_SUMMARY,      // one line of counts
  DIFF_SAY_WHETHER,  // "Files OLD and NEW differ" when they do, else nothing
  DIFF_AS_RECORDS,   // a diff record per key that differs (with all, per key)
};

// Compares the database files at old_path and new_path by key, as a merge of
// the second into the first meets them, and writes to out "- key,value" for
// a key only in the old file, "+ key,value" for one only in the new, both for
// a value that differs (old first), and nothing for an identical entry: the
// constants lines first, then the old file's keys in its order, then the new
// file's other keys in theirs. As DIFF_SUMMARY, only the line "R only in
// OLD, A only in NEW, C changed, I identical". A key repeated within a file is compared
// by its first entry, and noted once on err. DIFF_SAME, DIFF_DIFFERENT, or
// DIFF_TROUBLE (nothing on out) when a file cannot be read or is not a
// database file the merge would take whole, named on err. As DIFF_AS_RECORDS,
// the same keys in the same order go to records instead, with the change
// (only_in_old, only_in_new, changed; identical too with all) and the old
// and new values without their padding.
int cat_diff_files(const char *old_path, const char *new_path, diff_form form, FILE *out, FILE *err,
                   record_writer *records = nullptr, bool all = false);

// How --merge3 goes about it.
struct merge3_options {
  merge_preference preference;
  bool ask;          // each conflict asked about on the console
  bool verbose;      // what preference settled listed on err
  const char *name;  // the file's name in messages (git's %P); the output's when null
};

// Merges the database files OURS and THEIRS by key, knowing BASE, their
// common ancestor, and replaces output (OURS when null) with the result
// safely: OURS' entries in OURS' order, then those THEIRS added in its
// order. A key and the constants line alike: equal on both sides, that; as
// BASE on one side, the other side's version, a deletion included; added on
// one side only, added; otherwise a conflict, asked about on the console
// (options.ask), settled by the preference (counted on err, and listed with
// options.verbose), or left: OURS' version kept, each listed on err and
// counted in a last line. MERGE3_CLEAN, MERGE3_CONFLICTS, or MERGE3_TROUBLE
// (a file missing, unreadable, not sound, or repeating a key within
// itself; an output refused; with ask, no answer; named on err, nothing
// written).
int cat_merge3(const char *base_path, const char *ours_path, const char *theirs_path,
               const char *output, const merge3_options &options, FILE *err);

// What --plan prints.
enum plan_form : int {
  PLAN_LINES,       // each file's entries as the run meets them, its counts, the totals
  PLAN_SUMMARY,     // each file's counts and the totals
  PLAN_QUIET,       // nothing: the status says whether the run would ask
  PLAN_AS_RECORDS,  // a plan record per entry of each file, nothing else
};
constexpr int PLAN_WOULD_ASK = 1;  // with PLAN_QUIET: korvid would ask a question

// What a korvid run would do: argc and argv are its command line, argv[0]
// standing for the program. The files are read as the run reads them, the
// output looked at as the run takes it (no lock, nothing written), and the
// run's own messages, its refusals among them, go to standard error with
// its exit statuses. Each file's entries are printed to out in reading
// order: "+ key,value" for a key it adds, "= key,value" for an identical
// duplicate, "? key: held VALUE; new VALUE; latest keeps VALUE; earliest
// keeps VALUE" for a duplicate korvid asks about (what standing choice 1
// and 2 keep, by the merge's date rule), then the file's counts; last the
// totals. The questions counted are those of standing choice 3 when every
// answer keeps the entry already held. As PLAN_AS_RECORDS, each entry is a
// plan record instead: the file's side (output or input), name and stored
// line, the key, the action (added, identical, asked), the value, the value
// held before it, and what standing choice 1 and 2 hold after it.
int cat_plan(int argc, char **argv, plan_form form, FILE *out, record_writer *records = nullptr);
