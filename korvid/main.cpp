#include "korvid_main.h"
#include "process_setup.h"

int main(int argc, char **argv) {
  const console io = prepare_process();
  return korvid_main(argc, argv, io);
}
