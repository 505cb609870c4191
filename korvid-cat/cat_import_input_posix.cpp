// Standard input for --pack --from: the system gives its bytes unturned.
#include "cat_import.h"

void read_standard_input_as_bytes() {}
