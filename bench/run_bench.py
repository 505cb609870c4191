#!/usr/bin/env python3
"""Times korvid merging generated database files against cat of the same
files into one file, and prints a Markdown table.

  run_bench.py --build-dir build/release [--runs 5] [--seed 42] [--crafted 100000]
               [--diff-entries 1000000] [--korvid PATH]

For each size (files x entries per file) it generates the files, then runs
`cat` and korvid `--runs` times each, alternating, and reports the medians of
wall time, korvid's peak memory (maximum resident set), the ratio to cat and
how time grows from the smallest to the largest size. korvid answers the
duplicate menu with the standing choice 1 (latest date).

Then it merges a file of `--crafted` keys made to collide under an unkeyed
FNV-1a name hash, and a file of as many ordinary keys of the same length,
and reports the ratio of the two times (0 skips this).

Last it compares two files of `--diff-entries` entries each with
`korvid-cat --diff` and times korvid merging the second into a copy of the
first, the merge the comparison shows beforehand (0 skips this). `--korvid`
times another korvid program with the same generated files.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SIZES = [(4, 25000), (4, 62500), (4, 250000)]


def timed(command, stdin_text=None, stdout=subprocess.DEVNULL, expected_status=0):
    """Wall seconds and peak resident kilobytes of one command."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=stdout)
    if stdin_text is not None:
        process.stdin.write(stdin_text.encode())
    process.stdin.close()
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != expected_status:
        sys.exit(f"failed: {' '.join(command)}")
    return elapsed, usage.ru_maxrss


def measure(build_dir, korvid, workdir, files, entries, runs, seed, common, differ):
    subprocess.run([os.path.join(build_dir, "bench", "korvid_make_databases"), workdir,
                    "--files", str(files), "--entries", str(entries), "--seed", str(seed),
                    "--common", str(common), "--differ", str(differ)], check=True)
    inputs = [os.path.join(workdir, f"db_{i + 1}.bin") for i in range(files)]
    output = os.path.join(workdir, "out.bin")
    joined = os.path.join(workdir, "cat.bin")
    cat_times, korvid_times, peaks = [], [], []
    for _ in range(runs):
        with open(joined, "wb") as out:
            cat_times.append(timed(["cat"] + inputs, stdout=out)[0])
        if os.path.exists(output):
            os.remove(output)
        elapsed, peak = timed([korvid, output] + inputs, stdin_text="1\n")
        korvid_times.append(elapsed)
        peaks.append(peak)
    common_keys = int(entries * common)
    distinct = common_keys + files * (entries - common_keys)
    input_bytes = sum(os.path.getsize(name) for name in inputs)
    return {
        "lines": files * entries, "distinct": distinct, "bytes": input_bytes,
        "cat": statistics.median(cat_times), "korvid": statistics.median(korvid_times),
        "peak_kib": max(peaks),
    }


def measure_crafted(build_dir, korvid, workdir, keys, runs, seed):
    """Median korvid times of merging the crafted file and the ordinary one."""
    subprocess.run([os.path.join(build_dir, "bench", "korvid_make_databases"), workdir,
                    "--crafted", str(keys), "--seed", str(seed)], check=True)
    output = os.path.join(workdir, "out.bin")
    times = {"crafted": [], "ordinary": []}
    for _ in range(runs):
        for name in times:
            if os.path.exists(output):
                os.remove(output)
            times[name].append(timed([korvid, output, os.path.join(workdir, f"{name}.bin")],
                                     stdin_text="1\n")[0])
    return {name: statistics.median(values) for name, values in times.items()}


def measure_diff(build_dir, korvid, workdir, entries, runs, seed, common, differ):
    """Median times of korvid-cat --diff of two files and of korvid merging
    the second into a copy of the first, and the peak memory of the diff."""
    subprocess.run([os.path.join(build_dir, "bench", "korvid_make_databases"), workdir,
                    "--files", "2", "--entries", str(entries), "--seed", str(seed),
                    "--common", str(common), "--differ", str(differ)], check=True)
    old, new = (os.path.join(workdir, f"db_{i}.bin") for i in (1, 2))
    output = os.path.join(workdir, "out.bin")
    korvid_cat = os.path.join(build_dir, "korvid-cat", "korvid-cat")
    diff_times, merge_times, peaks = [], [], []
    for _ in range(runs):
        # The files differ, so --diff ends with status 1.
        elapsed, peak = timed([korvid_cat, "--diff", old, new], expected_status=1)
        diff_times.append(elapsed)
        peaks.append(peak)
        shutil.copyfile(old, output)
        merge_times.append(timed([korvid, output, new], stdin_text="1\n")[0])
    with open(os.path.join(workdir, "diff.txt"), "wb") as out:
        timed([korvid_cat, "--diff", old, new], stdout=out, expected_status=1)
    with open(os.path.join(workdir, "diff.txt"), "rb") as lines:
        diff_lines = sum(1 for _ in lines)
    return {"diff": statistics.median(diff_times), "merge": statistics.median(merge_times),
            "peak_kib": max(peaks), "lines": diff_lines}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build/release")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seed", type=int, default=42)
    parser.add_argument("--common", type=float, default=0.5)
    parser.add_argument("--differ", type=float, default=0.1)
    parser.add_argument("--crafted", type=int, default=100000)
    parser.add_argument("--diff-entries", type=int, default=1000000)
    parser.add_argument("--korvid", default=None)
    args = parser.parse_args()
    korvid = args.korvid or os.path.join(args.build_dir, "korvid", "korvid")

    rows = []
    for files, entries in SIZES:
        workdir = tempfile.mkdtemp(prefix="korvid-bench-")
        try:
            row = measure(args.build_dir, korvid, workdir, files, entries, args.runs, args.seed,
                          args.common, args.differ)
        finally:
            shutil.rmtree(workdir, ignore_errors=True)
        row["shape"] = f"{files} x {entries:,}"
        rows.append(row)

    print(f"| files x entries | entry lines | distinct keys | input MB | cat (s) | korvid (s) "
          f"| korvid / cat | peak memory (MiB) | bytes per distinct key |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for row in rows:
        peak = row["peak_kib"] * 1024
        print(f"| {row['shape']} | {row['lines']:,} | {row['distinct']:,} "
              f"| {row['bytes'] / 1e6:.1f} | {row['cat']:.4f} | {row['korvid']:.4f} "
              f"| {row['korvid'] / row['cat']:.1f} | {peak / 2**20:.1f} "
              f"| {peak / row['distinct']:.0f} |")
    growth = rows[-1]["korvid"] / rows[0]["korvid"]
    print(f"\nTime from {rows[0]['lines']:,} to {rows[-1]['lines']:,} entry lines grows "
          f"{growth:.1f}-fold ({rows[-1]['lines'] / rows[0]['lines']:.0f}-fold more lines); "
          f"medians of {args.runs} runs.")

    if args.crafted > 0:
        workdir = tempfile.mkdtemp(prefix="korvid-bench-")
        try:
            crafted = measure_crafted(args.build_dir, korvid, workdir, args.crafted, args.runs,
                                      args.seed)
        finally:
            shutil.rmtree(workdir, ignore_errors=True)
        print(f"\n{args.crafted:,} keys crafted to collide under an unkeyed FNV-1a name hash: "
              f"{crafted['crafted']:.4f} s; as many ordinary keys: {crafted['ordinary']:.4f} s; "
              f"crafted / ordinary {crafted['crafted'] / crafted['ordinary']:.1f}.")

    if args.diff_entries > 0:
        workdir = tempfile.mkdtemp(prefix="korvid-bench-")
        try:
            diff = measure_diff(args.build_dir, korvid, workdir, args.diff_entries, args.runs,
                                args.seed, args.common, args.differ)
        finally:
            shutil.rmtree(workdir, ignore_errors=True)
        print(f"\n| old x new entries | diff lines | korvid-cat --diff (s) | korvid merge (s) "
              f"| diff / merge | diff peak memory (MiB) |")
        print("|---|---:|---:|---:|---:|---:|")
        print(f"| {args.diff_entries:,} x {args.diff_entries:,} | {diff['lines']:,} "
              f"| {diff['diff']:.4f} | {diff['merge']:.4f} | {diff['diff'] / diff['merge']:.2f} "
              f"| {diff['peak_kib'] / 1024:.1f} |")


if __name__ == "__main__":
    main()
