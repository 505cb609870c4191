#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <climits>

#include "list_random.h"

// The system's preferred generator, which needs no algorithm handle to be
// opened and closed around one call.
bool list_os_random(void *bytes, size_t size) {
  auto *out = static_cast<unsigned char *>(bytes);
  while (size > 0) {
    const ULONG part = size > ULONG_MAX ? ULONG_MAX : static_cast<ULONG>(size);
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, out, part, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      return false;
    }
    out += part;
    size -= part;
  }
  return true;
}
