// The list module's test hooks: built into its test build only.
#include "list_test_seams.h"

#include "list_index.h"

void list_set_hash_key(const unsigned long long key[2], unsigned long long previous[2]) {
  hash_key &in_force = process_key();
  if (previous != nullptr) {
    previous[0] = in_force.words[0];
    previous[1] = in_force.words[1];
  }
  in_force.words[0] = key[0];
  in_force.words[1] = key[1];
}
