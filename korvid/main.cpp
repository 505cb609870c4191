/*
 * Sets up the process, takes UTF-8 arguments, then runs one korvid_main.
 */
#include "korvid_main.h"
#include "process_setup.h"

int main(int argc, char **argv) {
  const console io = prepare_process();
  if (!take_utf8_arguments("korvid", &argc, &argv)) return EXIT_BAD_COMMAND;
  return korvid_main(argc, argv, io);
}
