// The common module's shared pieces: the time stamps and the debug switch,
// whatever channel a platform writes them to.
#include "cmn_common.h"

#include <cstring>
#include <ctime>

namespace {

constexpr char TIME_FORMAT[] = "%Y-%b-%d %H:%M:%S";

}  // namespace

int prepend_exe_name = 0;

void cmn_format_local_time(char *buffer, size_t size) {
  std::memset(buffer, 0, size);
  const time_t now = time(nullptr);
  const struct tm *local = localtime(&now);
  if (local != nullptr) strftime(buffer, size, TIME_FORMAT, local);
}

bool cmn_prepends_exe_name() {
  return prepend_exe_name != 0;
}
