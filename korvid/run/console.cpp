// The console of one run: prints, answer lines (and the byte order mark
// text streams may begin with), and texts made safe to show.
#include "console.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <initializer_list>

#include "cmn_standard_streams.h"
#include "console_answers.h"

namespace {

constexpr int UTF8_MARK[] = {0xEF, 0xBB, 0xBF};

// Reads the next byte into the held ones, and tells whether it is expected.
bool next_is(text_stream *stream, int expected) {
  const int c = std::getc(stream->in);
  if (c == EOF) return false;
  stream->held[stream->held_count++] = c;
  return c == expected;
}

}  // namespace

stream_text begin_text_stream(FILE *in, text_stream *stream) {
  *stream = text_stream{in, {}, 0, 0};
  if (next_is(stream, UTF8_MARK[0])) {
    if (next_is(stream, UTF8_MARK[1]) && next_is(stream, UTF8_MARK[2])) stream->held_count = 0;
    return STREAM_PLAIN;
  }
  const int first = stream->held_count == 1 ? stream->held[0] : EOF;
  if (first == 0xFF && next_is(stream, 0xFE)) return STREAM_UTF16_LE;
  if (first == 0xFE && next_is(stream, 0xFF)) return STREAM_UTF16_BE;
  return STREAM_PLAIN;
}

stream_text text_mark_of(const char *bytes, size_t size, size_t *mark_size) {
  const auto *start = reinterpret_cast<const unsigned char *>(bytes);
  const auto begins = [&](std::initializer_list<int> mark) {
    *mark_size = mark.size();
    return size >= mark.size() && std::equal(mark.begin(), mark.end(), start);
  };
  if (begins({UTF8_MARK[0], UTF8_MARK[1], UTF8_MARK[2]})) return STREAM_PLAIN;
  if (begins({0xFF, 0xFE})) return STREAM_UTF16_LE;
  if (begins({0xFE, 0xFF})) return STREAM_UTF16_BE;
  *mark_size = 0;
  return STREAM_PLAIN;
}

int next_stream_byte(text_stream *stream) {
  if (stream->held_next < stream->held_count) return stream->held[stream->held_next++];
  return std::getc(stream->in);
}

const char *stream_text_name(stream_text text) {
  switch (text) {
    case STREAM_UTF16_LE:
      return "UTF-16 little-endian";
    case STREAM_UTF16_BE:
      return "UTF-16 big-endian";
    case STREAM_PLAIN:
      break;
  }
  return "plain";
}

console standard_console() {
  return console{stdin, stdout, stderr, false};
}

void console_print(const console &io, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  cmn_vprint(io.out, format, arguments);
  va_end(arguments);
  if (io.flush_lines) std::fflush(io.out);
}

void console_note(const console &io, const char *format, ...) {
  std::fflush(io.out);
  va_list arguments;
  va_start(arguments, format);
  cmn_vprint(io.err, format, arguments);
  va_end(arguments);
}

answer_input console_answers{};

namespace {

// The first bytes of input, looked at once: false when they mark it as
// UTF-16 text (said on err).
bool take_input_start(const console &io) {
  console_answers.begun = true;
  const stream_text text = begin_text_stream(io.in, &console_answers.stream);
  if (text == STREAM_PLAIN) return true;
  cmn_print(io.err,
            "%s: standard input is UTF-16 text (it begins with a %s byte order mark); "
            "answers are read as UTF-8 or ASCII text, so none was taken\n",
            io.program, stream_text_name(text));
  return false;
}

}  // namespace

// Reading stops at the line end only, never at the buffer's end: what did
// not fit would otherwise come back as the answer to the next question.
// A NUL byte ends a line too. No typed line holds one, and a stream of them
// (/dev/zero) would otherwise be a single line that never ends, read for ever.
bool console_read_line(const console &io, char *answer) {
  std::memset(answer, 0, ANSWER_SIZE);
  std::fflush(io.out);
  answer_input &input = console_answers;
  if (input.overran) return false;
  if (!input.begun && !take_input_start(io)) {
    input.overran = true;
    return false;
  }
  int c = next_stream_byte(&input.stream);
  if (c == EOF) return false;
  size_t length = 0;
  for (size_t read = 0; c != EOF && c != '\n' && c != '\0'; c = next_stream_byte(&input.stream)) {
    if (++read > ANSWER_LINE_MAX) {
      input.overran = true;
      return false;
    }
    if (length < ANSWER_SIZE - 1) answer[length++] = static_cast<char>(c);
  }
  return true;
}

namespace {

constexpr unsigned char DEL = 0x7F;
constexpr unsigned char C1_FIRST = 0x80;
constexpr unsigned char C1_LAST = 0x9F;
constexpr unsigned char UTF8_C1_LEAD = 0xC2;

bool is_c1(unsigned char c) {
  return c >= C1_FIRST && c <= C1_LAST;
}

// The bytes of the UTF-8 character that begins with lead, or 0 when lead
// begins none (a continuation byte, or a byte UTF-8 never uses).
size_t utf8_length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether text begins with a whole UTF-8 character of length bytes.
bool continues(const unsigned char *text, size_t length) {
  for (size_t k = 1; k < length; ++k) {
    if ((text[k] & 0xC0) != 0x80) return false;
  }
  return true;
}

// Shows length bytes of text (or up to its NUL when measured is false);
// a byte that begins no UTF-8 character passes raw unless escaped.
shown_text shown_bytes(const char *text, size_t length, bool measured, bool escape_non_utf8) {
  constexpr char CUT[] = "...";
  const auto *bytes = reinterpret_cast<const unsigned char *>(text);
  const auto ends = [&](size_t at) { return measured ? at == length : bytes[at] == '\0'; };
  shown_text result;
  size_t used = 0;
  size_t taken = 0;
  const auto caret = [&](unsigned char c) {
    result.text[used++] = '^';
    result.text[used++] = static_cast<char>(c == DEL ? '?' : c + '@');
  };
  // As cat -v shows a byte of 0x80 and more: M- and the byte below it.
  const auto meta = [&](unsigned char c) {
    result.text[used++] = 'M';
    result.text[used++] = '-';
    const auto below = static_cast<unsigned char>(c - C1_FIRST);
    if (below < ' ' || below == DEL) {
      caret(below);
    } else {
      result.text[used++] = static_cast<char>(below);
    }
  };
  while (!ends(taken) && taken < SHOWN_TEXT_MAX) {
    const unsigned char c = bytes[taken];
    const size_t whole = measured ? length - taken : SHOWN_TEXT_MAX;
    const size_t character = utf8_length(c);
    if (c < ' ' || c == DEL) {
      caret(c);
      ++taken;
    } else if (is_c1(c) || (c == UTF8_C1_LEAD && whole > 1 && is_c1(bytes[taken + 1]))) {
      // The control character itself, however it is encoded.
      const unsigned char control = c == UTF8_C1_LEAD ? bytes[taken + 1] : c;
      meta(control);
      taken += c == UTF8_C1_LEAD ? 2 : 1;
    } else if (character > 1 && character <= whole && continues(bytes + taken, character)) {
      // A UTF-8 character passes whole: its continuation bytes, which may
      // lie in 0x80 to 0x9F, are no C1 controls.
      for (size_t k = 0; k < character; ++k) {
        result.text[used++] = static_cast<char>(bytes[taken++]);
      }
    } else if (c >= C1_FIRST && escape_non_utf8) {
      meta(c);
      ++taken;
    } else {
      result.text[used++] = static_cast<char>(c);
      ++taken;
    }
  }
  if (!ends(taken)) {
    std::memcpy(result.text + used, CUT, sizeof CUT - 1);
    used += sizeof CUT - 1;
  }
  result.text[used] = '\0';
  return result;
}

}  // namespace

shown_text shown(const char *text) {
  return shown_bytes(text, 0, false, false);
}

shown_text shown_inside(const char *text, size_t length) {
  return shown_bytes(text, length, true, true);
}
