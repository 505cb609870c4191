// The console of one run: prints, answer lines, and texts made safe to show.
#include "console.h"

#include <cstdarg>
#include <cstring>

#include "run_test_seams.h"

console standard_console() {
  return console{stdin, stdout, stderr, false};
}

void console_print(const console &io, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(io.out, format, arguments);
  va_end(arguments);
  if (io.flush_lines) std::fflush(io.out);
}

namespace {

// Set once an answer line has run past ANSWER_LINE_MAX: what follows is
// more of the same stream, not answers.
bool input_overran = false;

}  // namespace

// Reading stops at the line end only, never at the buffer's end: what did
// not fit would otherwise come back as the answer to the next question.
// A NUL byte ends a line too. No typed line holds one, and a stream of them
// (/dev/zero) would otherwise be a single line that never ends, read for ever.
bool console_read_line(const console &io, char *answer) {
  std::memset(answer, 0, ANSWER_SIZE);
  std::fflush(io.out);
  if (input_overran) return false;
  int c = std::getc(io.in);
  if (c == EOF) return false;
  size_t length = 0;
  for (size_t read = 0; c != EOF && c != '\n' && c != '\0'; c = std::getc(io.in)) {
    if (++read > ANSWER_LINE_MAX) {
      input_overran = true;
      return false;
    }
    if (length < ANSWER_SIZE - 1) answer[length++] = static_cast<char>(c);
  }
  return true;
}

void console_restart() {
  input_overran = false;
}

shown_text shown(const char *text) {
  constexpr unsigned char DEL = 0x7F;
  constexpr char CUT[] = "...";
  shown_text result;
  size_t used = 0;
  size_t taken = 0;
  for (; text[taken] != '\0' && taken < SHOWN_TEXT_MAX; ++taken) {
    const auto c = static_cast<unsigned char>(text[taken]);
    if (c < ' ' || c == DEL) {
      result.text[used++] = '^';
      result.text[used++] = static_cast<char>(c == DEL ? '?' : c + '@');
    } else {
      result.text[used++] = static_cast<char>(c);
    }
  }
  if (text[taken] != '\0') {
    std::memcpy(result.text + used, CUT, sizeof CUT - 1);
    used += sizeof CUT - 1;
  }
  result.text[used] = '\0';
  return result;
}
