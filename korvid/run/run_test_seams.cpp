// The run's test hooks: built into its test build only.
#include "run_test_seams.h"

#include "console_answers.h"
#include "dup_dialogue.h"
#include "korvid.h"

void console_restart() {
  console_answers = answer_input{};
}

void dup_dialogue_restart() {
  dup_set = 0;
  answers_ended = false;
  console_restart();
}

bool dup_answers_ended() {
  return answers_ended;
}
