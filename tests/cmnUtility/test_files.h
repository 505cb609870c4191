// The shape of the common module's time stamps, and whole files as bytes.
#pragma once

#include <cctype>
#include <cstring>
#include <string>

#include "byte_files.h"

// True for "YYYY-Mon-DD HH:MM:SS" with an English month abbreviation and
// fields in range, e.g. "2001-Mar-02 09:05:07".
inline bool is_time_stamp(const std::string &text) {
  static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::string shape = "dddd-MMM-dd dd:dd:dd";
  if (text.size() != shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (shape[i] == 'd' && isdigit(c) == 0) return false;
    if (shape[i] != 'd' && shape[i] != 'M' && text[i] != shape[i]) return false;
  }
  bool month_known = false;
  for (const char *month : months) month_known = month_known || text.compare(5, 3, month) == 0;
  const auto field = [&](size_t at) { return std::stoi(text.substr(at, 2)); };
  return month_known && field(9) >= 1 && field(9) <= 31 && field(12) <= 23 && field(15) <= 59 &&
         field(18) <= 60;
}
