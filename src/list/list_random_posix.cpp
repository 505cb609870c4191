#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

#include "list_random.h"

namespace {

// Reads until `size` bytes are had; false on end of file or an error other
// than an interruption.
bool read_all(int descriptor, unsigned char *bytes, size_t size) {
  while (size > 0) {
    const ssize_t got = read(descriptor, bytes, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

// getrandom first: it needs no file descriptor and works where /dev is not
// mounted. It is asked not to block, since early in boot the pool may not
// be ready and a merge should not wait on it; /dev/urandom then serves, as
// it does on kernels without the call (ENOSYS), because it never blocks.
bool list_os_random(void *bytes, size_t size) {
  auto *out = static_cast<unsigned char *>(bytes);
  size_t filled = 0;
  while (filled < size) {
    const ssize_t got = getrandom(out + filled, size - filled, GRND_NONBLOCK);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<size_t>(got);
  }
  if (filled == size) return true;
  const int descriptor = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  const bool done = read_all(descriptor, out + filled, size - filled);
  close(descriptor);
  return done;
}
