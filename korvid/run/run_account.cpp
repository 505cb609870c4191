// The account of a run, said on standard error once the merged file is
// saved.
#include "run_account.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cmn_standard_streams.h"

// Sums each count of from into into; a non-zero standing choice in from replaces into's, and a
// zero one leaves the earlier choice in place.
void add_tally(merge_tally *into, const merge_tally &from) {
  into->added += from.added;
  into->identical += from.identical;
  into->kept += from.kept;
  into->replaced += from.replaced;
  into->asked += from.asked;
  into->by_choice += from.by_choice;
  into->unanswered += from.unanswered;
  if (from.choice != 0) into->choice = from.choice;
}

// Only these three outcomes are summed; asked, by_choice and unanswered are not added in.
long duplicates_of(const merge_tally &tally) {
  return tally.identical + tally.kept + tally.replaced;
}

// The digits are grouped by hand: the C library's grouping follows the
// locale, and both builds must say the same.
const char *count_text(long count, char *text) {
  char digits[32];
  // Negating through unsigned long keeps LONG_MIN in range: 0UL minus its unsigned value is its
  // magnitude, where negating the long itself would overflow.
  const unsigned long magnitude =
      count < 0 ? 0UL - static_cast<unsigned long>(count) : static_cast<unsigned long>(count);
  const int length = std::snprintf(digits, sizeof digits, "%lu", magnitude);
  size_t used = 0;
  if (count < 0) text[used++] = '-';
  for (int i = 0; i < length; ++i) {
    // A comma goes before each digit whose count of remaining digits is a multiple of three: for
    // "1204" (length 4) only i = 1 qualifies, giving "1,204"; -1000 gives "-1,000".
    if (i > 0 && (length - i) % 3 == 0) text[used++] = ',';
    text[used++] = digits[i];
  }
  // At most a sign, 20 digits and 6 commas for a 64-bit long, so the 32 bytes asked of the caller
  // hold any count.
  text[used] = '\0';
  return text;
}

namespace {

std::string counted(long count, const char *one, const char *many) {
  char number[32];
  // Only a count of exactly 1 takes the singular form, so 0 reads "0 entries".
  return std::string(count_text(count, number)) + " " + (count == 1 ? one : many);
}

std::string signed_count(long count) {
  char number[32];
  // The plus is added by hand, as count_text writes no sign for counts of zero and above.
  return std::string("+") + count_text(count, number);
}

const char *choice_words(int choice) {
  // Choice 1 is said as the latest date; any other value is said as the earliest date.
  return choice == 1 ? "latest date" : "earliest date";
}

// "41 duplicates: 17 identical, 12 kept, 12 replaced; 9 asked, 3 by
// standing choice 1 (latest date)", or "no duplicates".
std::string duplicates_text(const merge_tally &tally) {
  const long duplicates = duplicates_of(tally);
  // Zero duplicates returns at once, so the settled parts are never said without the duplicate
  // count.
  if (duplicates == 0) return "no duplicates";
  char number[32];
  std::string text = counted(duplicates, "duplicate", "duplicates") + ": ";
  text += std::string(count_text(tally.identical, number)) + " identical, ";
  text += std::string(count_text(tally.kept, number)) + " kept, ";
  text += std::string(count_text(tally.replaced, number)) + " replaced";
  std::string settled;
  const auto add = [&settled](const std::string &part) {
    // The first settled part opens with "; " and later ones with ", "; each part is added only
    // when its count is above zero.
    settled += (settled.empty() ? "; " : ", ") + part;
  };
  if (tally.asked > 0) add(std::string(count_text(tally.asked, number)) + " asked");
  if (tally.by_choice > 0) {
    add(std::string(count_text(tally.by_choice, number)) + " by standing choice " +
        std::to_string(tally.choice) + " (" + choice_words(tally.choice) + ")");
  }
  if (tally.unanswered > 0) {
    add(std::string(count_text(tally.unanswered, number)) + " kept with no answers left");
  }
  return text + settled;
}

// "north.bin +30, south.bin +24", the inputs after the first few summed up.
std::string inputs_text(const run_account &account) {
  std::string text;
  // The smaller of inputs_read and ACCOUNT_INPUTS_NAMED: with 7 inputs read, 5 are named and the
  // other 2 are said as "and 2 more inputs +M", M coming from added_by_others.
  const long named =
      account.inputs_read < ACCOUNT_INPUTS_NAMED ? account.inputs_read : ACCOUNT_INPUTS_NAMED;
  for (long i = 0; i < named; ++i) {
    if (i > 0) text += ", ";
    text +=
        std::string(shown(account.named[i].name).text) + " " + signed_count(account.named[i].added);
  }
  const long others = account.inputs_read - named;
  if (others > 0) {
    text += " and " + counted(others, "more input", "more inputs") + " " +
            signed_count(account.added_by_others);
  }
  return text;
}

}  // namespace

void report_new_output(const console &io, const char *output_name) {
  console_note(io, "korvid: %s does not exist; it will be made new\n", shown(output_name).text);
}

void account_input(run_account *account, const char *name, const merge_tally &tally) {
  // Only the first ACCOUNT_INPUTS_NAMED inputs get a slot; until the slots are full, inputs_read
  // is the index of the next free one.
  if (account->inputs_read < ACCOUNT_INPUTS_NAMED) {
    input_added &named = account->named[account->inputs_read];
    // snprintf cuts a name longer than NAME_SIZE - 1 and always ends it with a NUL.
    std::snprintf(named.name, sizeof named.name, "%s", name);
    named.added = tally.added;
  } else {
    account->added_by_others += tally.added;
  }
  // Counted after the slot is chosen, so the slot index is this input's place in reading order.
  ++account->inputs_read;
  add_tally(&account->tally, tally);
}

void account_output_repeats(run_account *account, const merge_tally &tally) {
  // The output's own repeats count in the tally but not as an input, so inputs_read and the named
  // list stay as they were.
  add_tally(&account->tally, tally);
}

void report_account(const console &io, const char *output_name, const run_account &account,
                    long entries_after) {
  const shown_text name = shown(output_name);
  std::string line;
  // With no input read the line says only what the output keeps, adding the duplicates only when
  // its own repeats met some.
  if (account.inputs_read == 0) {
    line =
        "korvid: no input was read; " + std::string(name.text) +
        (account.output_new ? " is made with no entries"
                            : " keeps its own " + counted(account.held_before, "entry", "entries"));
    if (duplicates_of(account.tally) > 0) line += "; " + duplicates_text(account.tally);
  } else {
    char before[32];
    // entries_after comes from the caller; it is not worked out from the tally or the inputs.
    line = "korvid: " + std::string(name.text) + ": " + counted(entries_after, "entry", "entries") +
           (account.output_new
                ? " (new)"
                : " (was " + std::string(count_text(account.held_before, before)) + ")") +
           ": " + inputs_text(account) + "; " + duplicates_text(account.tally);
  }
  console_note(io, "%s\n", line.c_str());
}
