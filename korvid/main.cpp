#include "driver.h"

int main(int argc, char **argv) {
  return korvid_main(argc, argv, standard_console());
}
