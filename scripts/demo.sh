#!/usr/bin/env bash
# Builds korvid and merges a copy of the example database files, asking on
# this terminal about the entries that differ.
set -euo pipefail
cd "$(dirname "$0")/.."
# Builds compile as many files at once as CMAKE_BUILD_PARALLEL_LEVEL says, by
# default as the machine has cores (demo.sh and test.sh alike).
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

scripts/install-deps.sh --build
cmake --preset posix >/dev/null
cmake --build --preset posix --target korvid korvid-cat

workdir=$(mktemp -d)
cp examples/*.bin examples/inputs.txt "$workdir"
echo "Merging copies of the examples in $workdir:"
echo "  korvid stations.bin -f inputs.txt"
cd "$workdir"
top=$OLDPWD
"$top/build/posix/korvid/korvid" stations.bin -f inputs.txt
echo
echo "The merged stations.bin now holds (korvid-cat stations.bin):"
"$top/build/posix/korvid-cat/korvid-cat" stations.bin
