// The texts a process is given and shows: its arguments, and the console
// it writes to, as UTF-8 in both builds.
#pragma once

#include <cstdio>

// The program's arguments as UTF-8 text. The POSIX build's are the bytes
// the system gave, left as they are. The Windows build takes them again
// from the system's UTF-16 command line, split as the C runtime splits it:
// the runtime's own texts are converted to the ANSI code page, where a
// character that code page lacks becomes a look-alike (a best fit) or "?",
// and the name would name another file. 0 when *argc and *argv are the
// UTF-8 arguments (they last as long as the process); else they are left
// as they were and the result is the number of the first argument that
// holds a surrogate without its pair (which no UTF-8 text can hold), or -1
// when memory ran out.
int cmn_utf8_arguments(int *argc, char ***argv);

// Where standard output or error is a console (Windows build), it shows
// UTF-8 from now on, and its own code page again when the process exits
// (or at cmn_restore_console). Text sent elsewhere (a file, a pipe) is the
// program's bytes either way; a terminal of the POSIX build shows what its
// locale says. Such a console gets the bytes as they are (the C runtime's
// text mode would take each byte for a character of its own), and through
// a buffer that cmn_print flushes after each print: a console shows a
// character that reaches it in pieces as as many wrong ones, and the
// runtime writes an unbuffered stream a byte at a time.
void cmn_console_shows_utf8();

// Whether stream is standard output or error on a console that
// cmn_console_shows_utf8 set up: each print is flushed whole.
bool cmn_is_utf8_console(FILE *stream);

// Gives the console its own output code page back, once, if
// cmn_console_shows_utf8 changed it: from an interrupt's handler before it
// ends the process, where no exit handler runs.
void cmn_restore_console();
