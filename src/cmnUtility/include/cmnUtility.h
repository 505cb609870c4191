// The common module: diagnostics, logging, case-insensitive string helpers
// and two operating-system shims. Results are 0 for success and -1 for
// failure unless a function says otherwise.
#pragma once

#include <cstddef>

// The printf family is glibc's in both builds (mingw-w64 is built with its
// ANSI stdio), so format checks must follow GNU rules there too.
#ifdef __MINGW_PRINTF_FORMAT
#define CMN_PRINTF_LIKE(format_index, first_arg) \
  __attribute__((format(__MINGW_PRINTF_FORMAT, format_index, first_arg)))
#else
#define CMN_PRINTF_LIKE(format_index, first_arg) \
  __attribute__((format(printf, format_index, first_arg)))
#endif

// The switches of debug output (cmn_switches.cpp): debug 0, the nickname
// "KORVID"; nothing in the program changes them.
extern int debug;
extern const char *dbg_app_nickname;

int cmnStrcmpNoCase(const char *first, const char *second);
int cmnStrncmpNoCase(const char *first, const char *second, unsigned count);
// 0 when every character is a decimal digit (also for ""), else CMN_NOT_NUMERIC.
constexpr int CMN_NOT_NUMERIC = 90100;
int cmnStrNumeric(const char *text);
void cmnBcopy(const void *source, void *destination, size_t count);
void cmnBzero(void *address, size_t count);

// POSIX build: to standard error, result 0. Windows build: to the debugger
// channel and the error file "kv_err.log"; the result of errorPrintToFile.
int errorprint(const char *format, ...) CMN_PRINTF_LIKE(1, 2);
int errorPrintToFile(const char *message);
void debugprint(const char *format, ...) CMN_PRINTF_LIKE(1, 2);

// Appends "<time stamp> - <message>\n" to logName ("rcm.log" when empty,
// which is then copied into logName, so it needs room for 8 bytes). Always 0.
int cmnLog(char *logName, const char *message);

// Anonymous pipe: descriptors[0] reads, descriptors[1] writes. 0 or -1.
int cmnPipe(int descriptors[2], unsigned size);
// 1 when the file name or wildcard pattern matches something, else 0.
int cmnFindFirst(const char *pattern);
