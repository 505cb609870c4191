// Resolving two differing entries for one key: by the standing choice in
// dup_set, or by asking on the console.
#pragma once

#include "console.h"
#include "list.h"
#include "merge_tally.h"

// Settles a duplicate of key: first_value is the value in list (nature 100),
// second_value the one just read. The list keeps the first value or gets the
// second through list_update. Both values hold at most 255 characters.
// How it was settled, and which entry stays, is counted in *tally. false
// only when the list could not take the second value (memory ran out).
//
// When standard input has ended, a notice is printed once and from then on
// every duplicate of the run keeps its first entry without a question. After
// 100 answers in a row that settle nothing, input counts as ended too.
bool resolve_duplicate(const console &io, list_header *list, const char *key,
                       const char *first_value, const char *second_value, merge_tally *tally);

// Set when standard input ends during the dialogue. Like dup_set it holds
// for the rest of the run: without it, every later duplicate would ask
// again and read nothing, and a menu answer that falls back would loop.
extern bool answers_ended;
