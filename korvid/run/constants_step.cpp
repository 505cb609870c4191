// The constants step: keep, default or zoom the five default constants that
// head the merged file.
#include "constants_step.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "const_reader.h"
#include "db_format.h"
#include "korvid.h"

namespace {

constexpr double DEFAULT_CONSTANT = 0.01;
constexpr double CONSTANT_CAP = 0.1;
constexpr double ZOOM_FALLBACK = 1.0;
constexpr int VALUES_WITH_TRAILING_COMMA = 4;
// The whole constants line must stay short enough for any reader of the
// format: at most CONST_LINE_MAX characters before its line feed.
constexpr size_t CONST_TEXT_MAX = CONST_LINE_MAX - CONST_PREFIX_LENGTH;
constexpr int FORMATTED_VALUE_SIZE = ANSWER_SIZE;
constexpr char FIELD_SEPARATORS[] = ",\n";

// constants holds at most CONST_TEXT_ROOM characters (the constants reader
// never gives a longer text, and this step never makes one), so the line
// keeps it whole.
void set_const_line(const char *constants) {
  std::memset(haystack_const_line, 0, sizeof haystack_const_line);
  std::copy_n(CONST_PREFIX, CONST_PREFIX_LENGTH, haystack_const_line);
  std::copy_n(constants, std::min(std::strlen(constants), CONST_TEXT_ROOM),
              haystack_const_line + CONST_PREFIX_LENGTH);
}

bool only_blanks(const char *text) {
  return text[std::strspn(text, " \t\r")] == '\0';
}

// Why an answer that does not read as a number greater than 0 leaves the
// zoom at 1.0, on io.err: the answer is otherwise dropped without a word.
void note_zoom_fallback(const console &io, bool answered, const char *answer, const char *end) {
  if (!answered) {
    console_note(io, "korvid: no zoom value on standard input; zoom 1.0 used\n");
  } else if (only_blanks(answer)) {
    console_note(io, "korvid: the zoom answer is empty; zoom 1.0 used\n");
  } else {
    console_note(io, "korvid: zoom answer \"%s\" is %s; zoom 1.0 used\n", shown(answer).text,
                 end == answer ? "not a number" : "not a number greater than 0");
  }
}

// An answer read only in part ("2,5" reads as 2): the number taken, and
// what was left of the answer, on io.err.
void note_zoom_cut(const console &io, const char *answer, const char *end) {
  const char *number = answer + std::strspn(answer, " \t");
  const std::string taken(number, end);
  const shown_text shown_answer = shown(answer);
  const shown_text rest = shown(end);
  // A decimal comma, as many locales write one: say how to write it here.
  std::string hint;
  if (end[0] == ',' && std::isdigit(static_cast<unsigned char>(end[1])) != 0) {
    hint = std::string(" (decimals take a point: ") + shown(taken.c_str()).text + "." +
           shown(end + 1).text + ")";
  }
  console_note(io,
               "korvid: zoom answer \"%s\" is read as %s: \"%s\" is no part of a number; "
               "zoom %s used%s\n",
               shown_answer.text, shown(taken.c_str()).text, rest.text, shown(taken.c_str()).text,
               hint.c_str());
}

// Reads the zoom answer. An answer that is not a number greater than 0 falls
// back to 1.0, and one read only in part is taken as far as it reads, as
// the constants step has always done; either is said on io.err. An
// infinite one is returned for the caller to refuse.
double read_zoom(const console &io) {
  console_print(io, "\n  Enter zoom value: ");
  char answer[ANSWER_SIZE];
  const bool answered = console_read_line(io, answer);
  char *end = nullptr;
  const double zoom = std::strtod(answer, &end);
  if (!(zoom > 0)) {
    note_zoom_fallback(io, answered, answer, end);
    return ZOOM_FALLBACK;
  }
  if (std::isfinite(zoom) && !only_blanks(end)) note_zoom_cut(io, answer, end);
  return zoom;
}

void report_invalid_zoom(const console &io) {
  console_print(io, "\n    Zoom value out of range; zoom 1.0 used.");
}

// Formats value with "%lf" into text (CONST_LINE_SIZE bytes) after what it
// holds, with the separator its position asks for. false when it does not fit.
bool append_value(char *text, int value_count, double value) {
  char formatted[FORMATTED_VALUE_SIZE];
  const char *format = value_count <= VALUES_WITH_TRAILING_COMMA       ? "%lf,"
                       : value_count == VALUES_WITH_TRAILING_COMMA + 1 ? "%lf"
                                                                       : ",%lf";
  const int written = std::snprintf(formatted, sizeof formatted, format, value);
  if (written < 0 || written >= FORMATTED_VALUE_SIZE) return false;
  if (std::strlen(text) + static_cast<size_t>(written) > CONST_TEXT_MAX) return false;
  std::strcat(text, formatted);
  return true;
}

// The constants a zoom took past the cap: their numbers (1 for the first)
// and what the zoom made of them.
struct capped_values {
  std::vector<int> numbers;
  std::vector<double> products;
};

// Multiplies every field of constants by zoom into zoomed (cleared first),
// capping products above 0.1, each counted in *capped. false when a value
// or the line would not fit.
bool zoom_constants(const char *constants, double zoom, char *zoomed, capped_values *capped) {
  std::memset(zoomed, 0, CONST_LINE_SIZE);
  *capped = capped_values{};
  int value_count = 0;
  // Fields are the runs between commas and line feeds; empty ones do not count.
  for (const char *field = constants; *field != '\0';) {
    const size_t length = std::strcspn(field, FIELD_SEPARATORS);
    if (length == 0) {
      ++field;
      continue;
    }
    char text[CONST_LINE_SIZE] = {};
    std::memcpy(text, field, length < sizeof text ? length : sizeof text - 1);
    field += length;
    double value = std::strtod(text, nullptr) * zoom;
    if (value > CONSTANT_CAP) {
      capped->numbers.push_back(value_count + 1);
      capped->products.push_back(value);
      value = CONSTANT_CAP;
    }
    if (!std::isfinite(value) || !append_value(zoomed, ++value_count, value)) return false;
  }
  return true;
}

// "4 and 5", "3, 4 and 5": the items of a list in words.
template <typename item, typename words_of>
std::string listed(const std::vector<item> &items, const words_of &words) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + words(items[i]);
  }
  return text;
}

// The stdout text says only that values were adjusted; which ones, and
// what the zoom made of them, goes to io.err.
void note_capped(const console &io, const capped_values &capped) {
  const bool one = capped.numbers.size() == 1;
  const std::string numbers = listed(capped.numbers, [](int n) { return std::to_string(n); });
  const std::string products = listed(capped.products, [](double product) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", product);
    return std::string(text);
  });
  console_note(io, "korvid: the zoom takes constant%s %s past 0.1 (to %s); %s capped at 0.1\n",
               one ? "" : "s", numbers.c_str(), products.c_str(), one ? "it is" : "they are");
}

void zoom_found_constants(const char *constants, const console &io) {
  console_print(io, "\n\nCURRENT DEFAULT CONSTANTS: %s", shown(constants).text);
  double zoom = read_zoom(io);
  char zoomed[CONST_LINE_SIZE];
  capped_values capped;
  if (!std::isfinite(zoom) || !zoom_constants(constants, zoom, zoomed, &capped)) {
    report_invalid_zoom(io);
    zoom = ZOOM_FALLBACK;
    if (!zoom_constants(constants, zoom, zoomed, &capped)) {
      // Values too large to write with six decimals: keep them as they stand.
      console_print(io, "\n    Constants too large to rewrite; kept unchanged.");
      std::snprintf(zoomed, sizeof zoomed, "%s", constants);
      capped = capped_values{};
    }
  }
  if (!capped.numbers.empty()) {
    console_print(io, "\n    Values are not to exceed 10%%. Values adjusted.");
    note_capped(io, capped);
  }
  console_print(io, "\n\nNEW DEFAULT CONSTANTS: %s", shown(zoomed).text);
  console_print(io, "\n\n");
  set_const_line(zoomed);
}

bool format_defaults(double value, char *constants) {
  std::memset(constants, 0, CONST_LINE_SIZE);
  const int written = std::snprintf(constants, CONST_LINE_SIZE, "%lf,%lf,%lf,%lf,%lf", value, value,
                                    value, value, value);
  return std::isfinite(value) && written >= 0 && static_cast<size_t>(written) <= CONST_TEXT_MAX;
}

void use_default_constants(int zoom_flag, const console &io) {
  console_print(io, "\n\nNo constant values found in output file.");
  console_print(io, "\n - CURRENT DEFAULT CONSTANTS: 0.01,0.01,0.01,0.01,0.01");
  double value = DEFAULT_CONSTANT;
  char constants[CONST_LINE_SIZE];
  if (zoom_flag == 1) {
    value = read_zoom(io) * DEFAULT_CONSTANT;
    if (!format_defaults(value, constants)) {
      report_invalid_zoom(io);
      value = DEFAULT_CONSTANT;
    }
  }
  console_print(io, "\n dval=%lf", value);
  format_defaults(value, constants);
  console_print(io, "\n\nNEW DEFAULT CONSTANTS: %s", constants);
  console_print(io, "\n\n");
  set_const_line(constants);
}

}  // namespace

constants_line settle_constants(const unsigned char *output_bytes, size_t size, int zoom_flag,
                                const console &io) {
  char constants[CONST_LINE_SIZE] = {};
  if (read_constants_bytes(output_bytes, size, constants) != CONSTANTS_FOUND) {
    use_default_constants(zoom_flag, io);
  } else {
    set_const_line(constants);
    if (zoom_flag == 1) zoom_found_constants(constants, io);
  }
  constants_line settled;
  std::memcpy(settled.text, haystack_const_line, sizeof settled.text);
  return settled;
}
