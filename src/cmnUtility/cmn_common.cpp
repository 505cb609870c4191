// The common module's shared pieces: the time stamps and the debug switch,
// whatever channel a platform writes them to.
#include "cmn_common.h"

#include <cstring>
#include <ctime>

#include "cmn_test_seams.h"

namespace {

constexpr char TIME_FORMAT[] = "%Y-%b-%d %H:%M:%S";

// Private switch: non-zero puts the program's nickname in brackets in front
// of every debug message.
int prepend_exe_name = 0;

}  // namespace

void cmn_format_local_time(char *buffer, size_t size) {
  std::memset(buffer, 0, size);
  const time_t now = time(nullptr);
  const struct tm *local = localtime(&now);
  if (local != nullptr) strftime(buffer, size, TIME_FORMAT, local);
}

bool cmn_prepends_exe_name() {
  return prepend_exe_name != 0;
}

#ifdef KORVID_TEST_SEAMS
void cmn_set_prepend_exe_name(int value) {
  prepend_exe_name = value;
}
#endif
