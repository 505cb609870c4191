// What a merge did with the entries it met, counted as it went: what a
// run's account says at its end.
#pragma once

// Every entry read is added (its key new), or a duplicate of the entry
// held for its key: identical to it, or differing and then kept or
// replaced. Each differing one was settled in one of three ways: by an
// answer to the question, by the standing choice, or, once no more answers
// could come, by keeping the entry held.
struct merge_tally {
  long added;
  long identical;
  long kept;
  long replaced;
  long asked;       // of kept and replaced: settled by an answer to the question
  long by_choice;   // settled by the standing choice
  long unanswered;  // kept because no more answers came
  int choice;       // the standing choice that settled by_choice (1 or 2); 0 while none has
};

// Adds the counts of from to into; the choice is from's when it has one.
void add_tally(merge_tally *into, const merge_tally &from);

// Duplicates met: identical, kept and replaced.
long duplicates_of(const merge_tally &tally);
