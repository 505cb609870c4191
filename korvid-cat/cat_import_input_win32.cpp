// Standard input for --pack --from: the C runtime turns CR LF into LF and
// takes Ctrl-Z for the end in text mode, which would cut a record short
// without a word; in binary mode every byte comes as it is.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "cat_import.h"

void read_standard_input_as_bytes() {
  _setmode(_fileno(stdin), _O_BINARY);
}
