#!/usr/bin/env bash
# Builds an optimised korvid and measures it: whole merges against cat,
# korvid-cat --diff against the merge it shows beforehand, then the
# micro-benchmarks of the hot paths.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
python3 bench/run_bench.py --build-dir build/release "$@"
build/release/bench/korvid_micro_bench --benchmark_min_time=0.2
