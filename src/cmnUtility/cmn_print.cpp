// Formatted printing that keeps the stream's buffer.
#include <cstdarg>
#include <cstdio>

#include "cmn_process_text.h"
#include "cmn_standard_streams.h"

namespace {

// Room for any one line the programs print: a key and a value of 255
// characters each, shown with every byte escaped, and the words around them.
constexpr size_t LINE_ROOM = 4096;

}  // namespace

int cmn_vprint(FILE *stream, const char *format, va_list arguments) {
  va_list again;
  va_copy(again, arguments);
  char line[LINE_ROOM];
  int length = std::vsnprintf(line, sizeof line, format, arguments);
  if (length >= 0 && static_cast<size_t>(length) < sizeof line) {
    if (std::fwrite(line, 1, static_cast<size_t>(length), stream) != static_cast<size_t>(length)) {
      length = -1;
    }
  } else {
    length = std::vfprintf(stream, format, again);
  }
  va_end(again);
  if (cmn_is_utf8_console(stream)) std::fflush(stream);
  return length;
}

int cmn_print(FILE *stream, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int length = cmn_vprint(stream, format, arguments);
  va_end(arguments);
  return length;
}
