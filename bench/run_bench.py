#!/usr/bin/env python3
"""Times korvid merging generated database files against cat of the same
files into one file, and against that cat followed by a sync of the file it
wrote (korvid syncs the merged file before it replaces the output), and
prints Markdown tables.

  run_bench.py --build-dir build/release [--runs 5] [--seed 42] [--crafted 100000]
               [--diff-entries 1000000] [--records-entries 1000000] [--large]
               [--windows-korvid PATH [--wine wine]]
               [--korvid PATH]

For each size (files x entries per file) it generates the files, then runs
`cat`, `cat` + `sync` and korvid `--runs` times each, alternating, and
reports the medians of wall time and of korvid's processor time (user and
system: on a loaded machine it varies less than wall time), korvid's peak
memory (maximum resident set), the ratios to the two yardsticks and how time
grows from size to size. The ratios are the medians of each run's korvid
time over the yardstick's time in the same round, so that a machine whose
speed drifts (other work on it) moves both sides of a ratio alike. Peak
memory is also told as bytes per distinct key beyond the largest input file
(korvid holds one input's bytes at a time). The load average before and
after the runs says how busy the machine was. `--large` adds 4 x 2,500,000
entries (10,000,000 entry lines, some minutes). korvid answers the duplicate
menu with the standing choice 1 (latest date).

Where `perf` is installed, the largest size's merge is then recorded once
(`perf record -g`) and the symbols that took the most samples are printed,
for each of korvid's threads.

Then it merges a file of `--crafted` keys made to collide under an unkeyed
FNV-1a name hash, and a file of as many ordinary keys of the same length,
and reports the ratio of the two times (0 skips this).

Then it times `korvid-cat --plan` of a merge of the 4 x 250,000 files into
a new output, its lines and its `--summary`, against that merge.

Then it compares two files of `--diff-entries` entries each with
`korvid-cat --diff` and times korvid merging the second into a copy of the
first, a merge of the same files (0 skips this), and times
`korvid-cat --merge3` of three such files (the first taken for the common
ancestor of the other two, conflicts settled by the latest date) against
korvid merging the third into a copy of the second.

Then it prints a file of `--records-entries` entries with korvid-cat as
text and as records (CSV, JSON Lines), and packs each back (`--pack`,
`--pack --from`), and times korvid's merge of four files of a quarter as
many against the same merge as the SQL query of examples/merge.sql in
sqlite3, from the files' records (0 skips this).

Last, with `--windows-korvid`, it merges the 4 x 250,000 files with the
Windows build under `--wine` (after one warm-up run) and with this build,
standard output to a file, and once more each with standard output on a
character device (/dev/null).
`--korvid` times another korvid program with the same generated files.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SIZES = [(4, 25000), (4, 62500), (4, 250000)]
LARGE_SIZE = (4, 2500000)


def timed_usage(command, stdin_text=None, stdout=subprocess.DEVNULL, expected_status=0):
    """Wall seconds and the resource usage of one command."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=stdout)
    if stdin_text is not None:
        process.stdin.write(stdin_text.encode())
    process.stdin.close()
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != expected_status:
        sys.exit(f"failed: {' '.join(command)}")
    return elapsed, usage


def timed(command, stdin_text=None, stdout=subprocess.DEVNULL, expected_status=0):
    """Wall seconds and peak resident kilobytes of one command."""
    elapsed, usage = timed_usage(command, stdin_text, stdout, expected_status)
    return elapsed, usage.ru_maxrss


def cat_and_sync(inputs, joined):
    """cat of the inputs into joined, then sync of that file: the copy made
    as durable as korvid makes the merged file."""
    return ["sh", "-c", 'out=$1; shift; cat "$@" > "$out" && sync "$out"', "sh", joined] + inputs


def make_files(build_dir, workdir, files, entries, seed, common, differ):
    subprocess.run([os.path.join(build_dir, "bench", "korvid_make_databases"), workdir,
                    "--files", str(files), "--entries", str(entries), "--seed", str(seed),
                    "--common", str(common), "--differ", str(differ)], check=True)
    return [os.path.join(workdir, f"db_{i + 1}.bin") for i in range(files)]


def measure(build_dir, korvid, workdir, files, entries, runs, seed, common, differ):
    inputs = make_files(build_dir, workdir, files, entries, seed, common, differ)
    output = os.path.join(workdir, "out.bin")
    joined = os.path.join(workdir, "cat.bin")
    cat_times, synced_times, korvid_times, korvid_cpu, peaks = [], [], [], [], []
    to_cat, to_synced = [], []
    for _ in range(runs):
        with open(joined, "wb") as out:
            cat_times.append(timed(["cat"] + inputs, stdout=out)[0])
        os.remove(joined)
        synced_times.append(timed(cat_and_sync(inputs, joined))[0])
        if os.path.exists(output):
            os.remove(output)
        elapsed, usage = timed_usage([korvid, output] + inputs, stdin_text="1\n")
        korvid_times.append(elapsed)
        korvid_cpu.append(usage.ru_utime + usage.ru_stime)
        peaks.append(usage.ru_maxrss)
        to_cat.append(elapsed / cat_times[-1])
        to_synced.append(elapsed / synced_times[-1])
    common_keys = int(entries * common)
    distinct = common_keys + files * (entries - common_keys)
    input_bytes = sum(os.path.getsize(name) for name in inputs)
    return {
        "lines": files * entries, "distinct": distinct, "bytes": input_bytes,
        "largest": max(os.path.getsize(name) for name in inputs),
        "cat": statistics.median(cat_times), "synced": statistics.median(synced_times),
        "korvid": statistics.median(korvid_times), "cpu": statistics.median(korvid_cpu),
        "to_cat": statistics.median(to_cat), "to_synced": statistics.median(to_synced),
        "peak_kib": max(peaks),
    }


def profile(build_dir, korvid, workdir, files, entries, seed, common, differ, top=12):
    """The symbols that took the most samples of one merge under perf
    record, per thread of korvid, as lines of text."""
    inputs = make_files(build_dir, workdir, files, entries, seed, common, differ)
    data = os.path.join(workdir, "perf.data")
    output = os.path.join(workdir, "out.bin")
    recorded = subprocess.run(["perf", "record", "-g", "-q", "-o", data, korvid, output] + inputs,
                              input=b"1\n", stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    if recorded.returncode != 0:
        return ["perf record failed (is perf_event_paranoid above 1?)"]
    report = subprocess.run(["perf", "report", "-i", data, "--stdio", "--no-children",
                             "--sort", "pid,symbol", "-g", "none", "--percent-limit", "0.8"],
                            capture_output=True, text=True)
    # Without the empty columns perf adds for the sort keys it was not given.
    lines = [re.sub(r"(\s+-)+\s*$", "", line) for line in report.stdout.splitlines()
             if line.strip() and not line.startswith("#")]
    return lines[:top * 2]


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


def measure_plan(build_dir, korvid, workdir, runs, seed, common, differ):
    """Median times of korvid-cat --plan (its lines, and --summary) of a
    merge of the 4 x 250,000 files into a new output and of that merge, and
    the peak memory of the plan."""
    inputs = make_files(build_dir, workdir, 4, 250000, seed, common, differ)
    output = os.path.join(workdir, "out.bin")
    korvid_cat = os.path.join(build_dir, "korvid-cat", "korvid-cat")
    times = {"lines": [], "summary": [], "merge": []}
    peaks = []
    for _ in range(runs):
        elapsed, peak = timed([korvid_cat, "--plan", output] + inputs)
        times["lines"].append(elapsed)
        peaks.append(peak)
        times["summary"].append(timed([korvid_cat, "--plan", "--summary", output] + inputs)[0])
        times["merge"].append(timed([korvid, output] + inputs, stdin_text="1\n")[0])
        os.remove(output)
    result = {name: statistics.median(values) for name, values in times.items()}
    result["peak_kib"] = max(peaks)
    return result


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


def measure_merge3(build_dir, korvid, workdir, entries, runs, seed, common, differ):
    """Median times of korvid-cat --merge3 of three files and of korvid
    merging the third into a copy of the second, and the peak memory of the
    three-way merge."""
    subprocess.run([os.path.join(build_dir, "bench", "korvid_make_databases"), workdir,
                    "--files", "3", "--entries", str(entries), "--seed", str(seed),
                    "--common", str(common), "--differ", str(differ)], check=True)
    base, ours, theirs = (os.path.join(workdir, f"db_{i}.bin") for i in (1, 2, 3))
    output = os.path.join(workdir, "out.bin")
    korvid_cat = os.path.join(build_dir, "korvid-cat", "korvid-cat")
    merge3_times, merge_times, peaks = [], [], []
    for _ in range(runs):
        elapsed, peak = timed([korvid_cat, "--merge3", base, ours, theirs, "-o", output,
                               "--prefer", "latest"])
        merge3_times.append(elapsed)
        peaks.append(peak)
        shutil.copyfile(ours, output)
        merge_times.append(timed([korvid, output, theirs], stdin_text="1\n")[0])
    return {"merge3": statistics.median(merge3_times), "merge": statistics.median(merge_times),
            "peak_kib": max(peaks)}


def measure_records(build_dir, korvid, workdir, entries, runs, seed, common, differ):
    """Median times and peak memory of korvid-cat printing a file of entries
    as text and as records (CSV, JSON Lines), each to a file, and of packing
    each back: the text with --pack, the records with --pack --from. Then
    korvid's merge as the SQL query of examples/merge.sql in sqlite3 over
    the records of the 4 x entries / 4 files korvid merges, against that
    merge (the import into sqlite3 timed apart), when sqlite3 is there."""
    subprocess.run([os.path.join(build_dir, "bench", "korvid_make_databases"), workdir,
                    "--files", "1", "--entries", str(entries), "--seed", str(seed)], check=True)
    source = os.path.join(workdir, "db_1.bin")
    korvid_cat = os.path.join(build_dir, "korvid-cat", "korvid-cat")
    forms = {"text": [], "csv": ["--format", "csv"], "jsonl": ["--format", "jsonl"]}
    packs = {"text": [], "csv": ["--from", "csv"], "jsonl": ["--from", "jsonl"]}
    times = {(form, step): [] for form in forms for step in ("out", "back")}
    peaks = {(form, step): 0 for form in forms for step in ("out", "back")}
    for _ in range(runs):
        for form, options in forms.items():
            printed = os.path.join(workdir, "printed." + form)
            with open(printed, "wb") as out:
                elapsed, peak = timed([korvid_cat] + options + [source], stdout=out)
            times[(form, "out")].append(elapsed)
            peaks[(form, "out")] = max(peaks[(form, "out")], peak)
            packed = os.path.join(workdir, "packed.bin")
            elapsed, peak = timed([korvid_cat, "--pack"] + packs[form] + [printed, "-o", packed])
            times[(form, "back")].append(elapsed)
            peaks[(form, "back")] = max(peaks[(form, "back")], peak)
    result = {key: statistics.median(values) for key, values in times.items()}
    result.update({("peak",) + key: value for key, value in peaks.items()})
    if shutil.which("sqlite3"):
        result.update(measure_query(build_dir, korvid, workdir, entries // 4, runs, seed, common,
                                    differ))
    return result


def measure_query(build_dir, korvid, workdir, entries, runs, seed, common, differ):
    """korvid merging 4 files of entries into a new output, and the same
    merge as the query in sqlite3 from their records."""
    inputs = make_files(build_dir, workdir, 4, entries, seed, common, differ)
    korvid_cat = os.path.join(build_dir, "korvid-cat", "korvid-cat")
    records = os.path.join(workdir, "records.csv")
    output = os.path.join(workdir, "out.bin")
    with open(records, "wb") as out:
        timed([korvid_cat, "--format", "csv"] + inputs, stdout=out)
    database = os.path.join(workdir, "records.sqlite")
    files = ", ".join(f"({position}, '{name}')"
                      for position, name in enumerate([output] + inputs, 1))
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples",
                           "merge.sql")) as query:
        statement = query.read()
    times = {"import": [], "query": [], "merge": []}
    peaks = {"query": 0, "merge": 0}
    for _ in range(runs):
        if os.path.exists(database):
            os.remove(database)
        times["import"].append(timed(["sqlite3", database, f".import --csv {records} entries",
                                      "CREATE TABLE files (position INTEGER, file TEXT)",
                                      f"INSERT INTO files VALUES {files}"])[0])
        elapsed, peak = timed(["sqlite3", "-csv", "-header", database], stdin_text=statement)
        times["query"].append(elapsed)
        peaks["query"] = max(peaks["query"], peak)
        if os.path.exists(output):
            os.remove(output)
        elapsed, peak = timed([korvid, output] + inputs, stdin_text="1\n")
        times["merge"].append(elapsed)
        peaks["merge"] = max(peaks["merge"], peak)
    result = {("query", name): statistics.median(values) for name, values in times.items()}
    result.update({("query", "peak", name): value for name, value in peaks.items()})
    result[("query", "lines")] = 4 * entries
    return result


def measure_windows(build_dir, korvid, windows_korvid, wine, workdir, runs, seed, common,
                    differ):
    """Median wall times of the Windows build under wine and of this build
    merging the 4 x 250,000 files, standard output to a file and to /dev/null
    (a character device, which wine writes to through its server)."""
    inputs = make_files(build_dir, workdir, 4, 250000, seed, common, differ)
    output = os.path.join(workdir, "out.bin")
    report = os.path.join(workdir, "report.txt")
    programs = {"posix": [korvid], "windows": [wine, windows_korvid]}
    # wine starts its server and loads its libraries on a first run.
    timed(programs["windows"] + [output] + inputs, stdin_text="1\n")
    os.remove(output)

    def run(program, target):
        if target == "file":
            with open(report, "wb") as out:
                return timed(program + [output] + inputs, stdin_text="1\n", stdout=out)[0]
        return timed(program + [output] + inputs, stdin_text="1\n")[0]

    times = {}
    for target, count in (("file", runs), ("device", 1)):
        for name, program in programs.items():
            values = []
            for _ in range(count):
                if os.path.exists(output):
                    os.remove(output)
                values.append(run(program, target))
            times[(name, target)] = statistics.median(values)
    return times


def in_scratch(measure):
    """measure(workdir) in a scratch directory that is removed afterwards."""
    workdir = tempfile.mkdtemp(prefix="korvid-bench-")
    try:
        return measure(workdir)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build/release")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seed", type=int, default=42)
    parser.add_argument("--common", type=float, default=0.5)
    parser.add_argument("--differ", type=float, default=0.1)
    parser.add_argument("--crafted", type=int, default=100000)
    parser.add_argument("--diff-entries", type=int, default=1000000)
    parser.add_argument("--records-entries", type=int, default=1000000)
    parser.add_argument("--large", action="store_true")
    parser.add_argument("--windows-korvid", default=None)
    parser.add_argument("--wine", default="wine")
    parser.add_argument("--korvid", default=None)
    args = parser.parse_args()
    korvid = args.korvid or os.path.join(args.build_dir, "korvid", "korvid")

    load_before = os.getloadavg()
    rows = []
    for files, entries in SIZES + ([LARGE_SIZE] if args.large else []):
        row = in_scratch(lambda workdir: measure(args.build_dir, korvid, workdir, files, entries,
                                                 args.runs, args.seed, args.common, args.differ))
        row["shape"] = f"{files} x {entries:,}"
        rows.append(row)

    load_after = os.getloadavg()
    print("| files x entries | entry lines | distinct keys | input MB | cat (s) | cat + sync (s) "
          "| korvid (s) | korvid CPU (s) | korvid / cat | korvid / cat + sync "
          "| peak memory (MiB) | bytes per distinct key | beyond the largest input, per key |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for row in rows:
        peak = row["peak_kib"] * 1024
        print(f"| {row['shape']} | {row['lines']:,} | {row['distinct']:,} "
              f"| {row['bytes'] / 1e6:.1f} | {row['cat']:.4f} | {row['synced']:.4f} "
              f"| {row['korvid']:.4f} | {row['cpu']:.3f} | {row['to_cat']:.1f} "
              f"| {row['to_synced']:.1f} | {peak / 2**20:.1f} "
              f"| {peak / row['distinct']:.0f} | {(peak - row['largest']) / row['distinct']:.0f} |")
    print()
    for before, after in zip(rows, rows[1:]):
        print(f"From {before['lines']:,} to {after['lines']:,} entry lines "
              f"({after['lines'] / before['lines']:.0f}-fold more) time grows "
              f"{after['korvid'] / before['korvid']:.1f}-fold, processor time "
              f"{after['cpu'] / before['cpu']:.1f}-fold.")
    print(f"Medians of {args.runs} runs; ratios are medians of the ratios of runs made side by "
          f"side. Load average (1, 5, 15 minutes) {load_before[0]:.1f}, {load_before[1]:.1f}, "
          f"{load_before[2]:.1f} before the runs, {load_after[0]:.1f}, {load_after[1]:.1f}, "
          f"{load_after[2]:.1f} after, on {os.cpu_count()} processors.")

    if shutil.which("perf"):
        files, entries = LARGE_SIZE if args.large else SIZES[-1]
        lines = in_scratch(lambda workdir: profile(args.build_dir, korvid, workdir, files, entries,
                                                   args.seed, args.common, args.differ))
        print(f"\nperf record -g of merging {files} x {entries:,} (share of samples, "
              f"by thread and symbol):\n")
        for line in lines:
            print("    " + line)

    if args.crafted > 0:
        crafted = in_scratch(lambda workdir: measure_crafted(args.build_dir, korvid, workdir,
                                                             args.crafted, args.runs, args.seed))
        print(f"\n{args.crafted:,} keys crafted to collide under an unkeyed FNV-1a name hash: "
              f"{crafted['crafted']:.4f} s; as many ordinary keys: {crafted['ordinary']:.4f} s; "
              f"crafted / ordinary {crafted['crafted'] / crafted['ordinary']:.1f}.")

    plan = in_scratch(lambda workdir: measure_plan(args.build_dir, korvid, workdir, args.runs,
                                                   args.seed, args.common, args.differ))
    print("\n| 4 x 250,000 into a new output | korvid-cat --plan (s) | --plan --summary (s) "
          "| korvid merge (s) | plan / merge | summary / merge | plan peak memory (MiB) |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    print(f"| 1,000,000 entry lines | {plan['lines']:.4f} | {plan['summary']:.4f} "
          f"| {plan['merge']:.4f} | {plan['lines'] / plan['merge']:.2f} "
          f"| {plan['summary'] / plan['merge']:.2f} | {plan['peak_kib'] / 1024:.1f} |")

    if args.diff_entries > 0:
        diff = in_scratch(lambda workdir: measure_diff(args.build_dir, korvid, workdir,
                                                       args.diff_entries, args.runs, args.seed,
                                                       args.common, args.differ))
        print(f"\n| old x new entries | diff lines | korvid-cat --diff (s) | korvid merge (s) "
              f"| diff / merge | diff peak memory (MiB) |")
        print("|---|---:|---:|---:|---:|---:|")
        print(f"| {args.diff_entries:,} x {args.diff_entries:,} | {diff['lines']:,} "
              f"| {diff['diff']:.4f} | {diff['merge']:.4f} | {diff['diff'] / diff['merge']:.2f} "
              f"| {diff['peak_kib'] / 1024:.1f} |")

        merge3 = in_scratch(lambda workdir: measure_merge3(args.build_dir, korvid, workdir,
                                                           args.diff_entries, args.runs, args.seed,
                                                           args.common, args.differ))
        print(f"\n| base x ours x theirs entries | korvid-cat --merge3 (s) | korvid merge of theirs "
              f"into ours (s) | merge3 / merge | merge3 peak memory (MiB) |")
        print("|---|---:|---:|---:|---:|")
        print(f"| {args.diff_entries:,} x 3 | {merge3['merge3']:.4f} | {merge3['merge']:.4f} "
              f"| {merge3['merge3'] / merge3['merge']:.2f} | {merge3['peak_kib'] / 1024:.1f} |")

    if args.records_entries > 0:
        records = in_scratch(lambda workdir: measure_records(args.build_dir, korvid, workdir,
                                                             args.records_entries, args.runs,
                                                             args.seed, args.common, args.differ))
        print(f"\n| {args.records_entries:,} entries | printed (s) | printed / text "
              f"| peak (MiB) | packed back (s) | packed back / --pack | peak (MiB) |")
        print("|---|---:|---:|---:|---:|---:|---:|")
        for form, label in (("text", "text lines, --pack"), ("csv", "--format csv, --from csv"),
                            ("jsonl", "--format jsonl, --from jsonl")):
            out, back = records[(form, "out")], records[(form, "back")]
            print(f"| {label} | {out:.4f} | {out / records[('text', 'out')]:.2f} "
                  f"| {records[('peak', form, 'out')] / 1024:.1f} | {back:.4f} "
                  f"| {back / records[('text', 'back')]:.2f} "
                  f"| {records[('peak', form, 'back')] / 1024:.1f} |")
        if ("query", "query") in records:
            print(f"\n| 4 x {args.records_entries // 4:,} into a new output | korvid merge (s) "
                  f"| peak (MiB) | records into sqlite3 (s) | the query in sqlite3 (s) "
                  f"| peak (MiB) | query / merge |")
            print("|---|---:|---:|---:|---:|---:|---:|")
            merge, query = records[("query", "merge")], records[("query", "query")]
            print(f"| {records[('query', 'lines')]:,} entry lines | {merge:.4f} "
                  f"| {records[('query', 'peak', 'merge')] / 1024:.1f} "
                  f"| {records[('query', 'import')]:.4f} | {query:.4f} "
                  f"| {records[('query', 'peak', 'query')] / 1024:.1f} | {query / merge:.1f} |")

    if args.windows_korvid:
        times = in_scratch(lambda workdir: measure_windows(args.build_dir, korvid,
                                                           args.windows_korvid, args.wine, workdir,
                                                           args.runs, args.seed, args.common,
                                                           args.differ))
        print("\n| 4 x 250,000, standard output to | POSIX build (s) | Windows build under wine (s) "
              "| Windows / POSIX |")
        print("|---|---:|---:|---:|")
        for target, label in (("file", "a file"), ("device", "/dev/null (a character device)")):
            posix, windows = times[("posix", target)], times[("windows", target)]
            print(f"| {label} | {posix:.3f} | {windows:.3f} | {windows / posix:.1f} |")


if __name__ == "__main__":
    main()
