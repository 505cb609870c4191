#!/usr/bin/env bash
# Builds an optimised korvid and measures it: whole merges against cat and
# against cat followed by sync (run in alternating pairs: medians, the
# medians of the pairs' ratios, peak memory, bytes per distinct key, the
# machine's load average), a perf profile of the largest merge where perf is
# installed, korvid-cat --plan, --diff and --merge3 against korvid's merges
# of the same files, then the micro-benchmarks of the hot paths. Options go
# to bench/run_bench.py: --large adds 10,000,000 entry lines, and
# --windows-korvid build/windows/korvid/korvid.exe times the Windows build
# under wine beside this one.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
python3 bench/run_bench.py --build-dir build/release "$@"
build/release/bench/korvid_micro_bench --benchmark_min_time=0.2
