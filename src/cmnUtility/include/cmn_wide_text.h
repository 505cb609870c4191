// UTF-8 and the system's UTF-16, converted exactly both ways, for the
// Windows build's wide system calls: inside the programs every name is
// UTF-8 text, as the POSIX build has it, and the system gets the same
// characters, never a best fit of them in another code page. Windows build
// only.
#pragma once

#include <cstddef>

// The longest name a wide call is given: REPLACE_PATH_SIZE bytes of UTF-8
// never take more UTF-16 units than that.
constexpr size_t CMN_WIDE_NAME_SIZE = 4096;

struct cmn_wide_name {
  wchar_t text[CMN_WIDE_NAME_SIZE];
};

// name, UTF-8, as the system's UTF-16, terminated. A name whose full path
// is too long for the system's ordinary calls (MAX_PATH) comes in the
// system's long form, \\?\ and the full path, which every Windows takes
// whole. A name that is not valid UTF-8, or longer than
// CMN_WIDE_NAME_SIZE - 1 units, comes out empty: it names no file, and a
// call given it fails as for a missing file.
cmn_wide_name cmn_wide(const char *name);

// Whether text is valid UTF-8 as a whole (overlong forms and encoded
// surrogates are not).
bool cmn_is_utf8(const char *text, size_t length);

// The UTF-16 text of length units (or up to its terminator when length is
// -1) as UTF-8 into utf8, which has room for size bytes, terminated. false
// when the text holds a surrogate without its pair (which no UTF-8 text can
// hold) or does not fit; utf8 is then empty.
bool cmn_utf8_of(const wchar_t *text, int length, char *utf8, size_t size);
