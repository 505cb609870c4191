#include "korvid_main.h"
#include "process_setup.h"

int main(int argc, char **argv) {
  prepare_process();
  return korvid_main(argc, argv, standard_console());
}
