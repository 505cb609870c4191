// The console of one run: prompts and reports go out, answers come in one
// line at a time, and notes that are not part of the dialogue (what was
// passed over, and why) go to err. Tests give their own streams.
#pragma once

#include <cstddef>
#include <cstdio>

#include "cmnUtility.h"

constexpr int ANSWER_SIZE = 256;  // an answer holds at most 255 characters

struct console {
  FILE *in;
  FILE *out;
  FILE *err;
  bool flush_lines;  // out is flushed after every print (a console without line buffering)
  const char *program = "korvid";  // names the program in what the console says on err
};

// stdin, stdout and stderr, out left to its buffering.
console standard_console();

// Prints to io.out, as fprintf does; flushed at once when io.flush_lines.
void console_print(const console &io, const char *format, ...) CMN_PRINTF_LIKE(2, 3);

// Prints a note to io.err, after what io.out holds so far has gone out, so
// that on one terminal the note stands where it happened.
void console_note(const console &io, const char *format, ...) CMN_PRINTF_LIKE(2, 3);

// Answers in a row that settle no question before a dialogue stops asking,
// as at the end of input. Someone at the console settles a question within
// a few answers; a stream that never does (`yes`, /dev/zero, a file of
// wrong answers) would otherwise bring the question back for as long as it
// flows.
constexpr int UNSETTLED_ANSWERS_MAX = 100;

// The longest answer line read. A line that runs on past it (a stream
// without line feeds) is no answer anyone typed: input counts as ended.
constexpr size_t ANSWER_LINE_MAX = size_t{64} * 1024;

// Flushes out so that the prompt shows in full, then reads one line of input
// as one answer: its first ANSWER_SIZE - 1 characters go into answer
// (cleared first, terminated, without the line end), the rest of the line
// is read and dropped. A line ends at a line feed, at a NUL byte or at the
// end of input. false when input has ended before any character, or once a
// line has run past ANSWER_LINE_MAX characters: from then on every read of
// the run is false.
//
// Input may come from a file a Windows editor or shell wrote: a UTF-8 byte
// order mark at its start is no part of the first answer, and input that
// begins with a UTF-16 one is no answers at all (every other byte of such
// text is a NUL): it counts as ended at once, and err says why.
bool console_read_line(const console &io, char *answer);

// A stream of text read a byte at a time, its first bytes looked at for a
// byte order mark, as Windows' editors and shells write one: UTF-8's is no
// part of the text, and UTF-16's tells that the stream is UTF-16 text.
enum stream_text : int {
  STREAM_PLAIN = 0,  // no mark, or UTF-8's, dropped
  STREAM_UTF16_LE = 1,
  STREAM_UTF16_BE = 2,
};

struct text_stream {
  FILE *in;
  int held[3];  // bytes read to look for a mark that are text after all
  size_t held_count;
  size_t held_next;
};

// Reads the first bytes of in, as far as a mark needs, into stream, and
// tells what they mark. A UTF-16 stream is left with its mark read.
stream_text begin_text_stream(FILE *in, text_stream *stream);

// The next byte of the text, as getc gives it (EOF at the end).
int next_stream_byte(text_stream *stream);

// What the byte order mark at the start of bytes (size of them) says, as
// begin_text_stream tells it of a stream; *mark_size is how many bytes it
// takes (0 for none).
stream_text text_mark_of(const char *bytes, size_t size, size_t *mark_size);

// The name of what a stream's mark says it is: "UTF-16 little-endian"...
const char *stream_text_name(stream_text text);

// The most characters of one text that the console shows; a longer text
// (a list-file line that is no name at all) is shown cut, with "...".
constexpr size_t SHOWN_TEXT_MAX = 4096;

struct shown_text {
  char text[4 * SHOWN_TEXT_MAX + 4];  // a byte shows as at most four characters
};

// text as the console shows it, never raw, so that no file name, file
// content or attribute name can steer the terminal: each C0 control
// character (below a space) and DEL as a caret and a letter (^[ for escape,
// ^? for DEL), and each C1 control (U+0080 to U+009F), a byte 0x80 to 0x9F
// alone or encoded in UTF-8 as C2 80 to C2 9F, as M- and the caret form of
// the C0 character 0x80 below it (M-^[ for the 8-bit escape), as cat -v
// shows it. Other bytes, UTF-8 characters among them, pass unchanged. Names
// and entries themselves are never changed.
shown_text shown(const char *text);

// The length bytes of a text from inside a file (a column's or a member's
// name), as shown shows a text, NUL bytes among them (^@), and with no byte
// raw: one that is no part of a UTF-8 character shows as cat -v shows it
// (M-^? for 0xFF, M-~ for 0xFE).
shown_text shown_inside(const char *text, size_t length);
