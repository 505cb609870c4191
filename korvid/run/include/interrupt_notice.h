// What an interrupted run says it left: a line on standard error, prepared
// before the work it speaks of begins, such as "korvid: interrupted; NAME
// was not replaced." It is said only while the save has not replaced the
// output, and after the save's new file and the output's lock are removed.
#pragma once

// The text said when an interrupt ends the process (at most
// NOTICE_TEXT_MAX characters; a longer text is not taken).
constexpr int NOTICE_TEXT_MAX = 4095;  // a line naming any file a run may name
void say_on_interrupt(const char *text);
void say_nothing_on_interrupt();

// "PROGRAM: interrupted; NAME was not replaced.", said from the moment an
// output is taken until the save has replaced it.
void say_output_kept_on_interrupt(const char *program, const char *output_name);
