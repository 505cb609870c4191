#!/usr/bin/env bash
# Builds the POSIX, sanitizer and Windows configurations and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
# Builds compile as many files at once as CMAKE_BUILD_PARALLEL_LEVEL says, by
# default as the machine has cores (demo.sh and test.sh alike).
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

scripts/install-deps.sh

cmake --workflow --preset posix
cmake --workflow --preset asan

if command -v wine >/dev/null && command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  source scripts/wine-env.sh
  wine_start
  trap wine_stop EXIT
  cmake --workflow --preset windows
elif [ "${CI:-}" = true ]; then
  echo "ERROR: the Windows build needs wine and mingw-w64, which are missing." >&2
  exit 1
else
  echo "*** SKIPPED: the Windows build's tests (wine or mingw-w64 is not available) ***"
fi
echo "All builds and tests passed."
