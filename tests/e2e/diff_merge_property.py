#!/usr/bin/env python3
"""korvid-cat --diff against real merges, on generated files.

For seeded random database files A and B, each without repeated keys and with
the same constants line:

- `--diff A B` is exactly what the generator knows it put there: a removed
  line for each key only in A (A's order), a changed pair for each key whose
  value B changes, then an added line for each key only in B (B's order);
- korvid merges B into M, a copy of A, taking the new entry at every
  differing duplicate (menu answer 3, then 2 at each question); then
  `--diff A M` is `--diff A B` without its removed lines (a merge removes
  nothing and takes what it was told to), and `--diff B M` shows only the
  keys of A alone, as added lines.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import pack_line  # noqa: E402  the suite's own encoder, independent of korvid's

CONSTANTS = "HAYSTACK_DEF_CONST,0.010000,0.010000,0.010000,0.010000,0.010000"
WORD_CHARACTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-:._"


def random_value(rng):
    """Words of the characters the format keeps, joined by a comma or a single
    space, so that no line ends in spaces or holds a run of four. Some run to
    the 255 characters an entry may hold, where the reader drops padding."""
    limit = 255 if rng.random() < 0.05 else rng.randint(1, 40)

    def word():
        return "".join(rng.choice(WORD_CHARACTERS) for _ in range(rng.randint(1, 12)))

    value = word()
    while True:
        following = word()
        if len(value) + 1 + len(following) > limit:
            return value
        value += rng.choice(", ") + following


def generate(rng, count):
    """A's lines, B's lines, the lines of --diff A B, the added lines of
    A's own keys (as --diff B M shows them) and the number of changed keys."""
    keys = set()
    while len(keys) < count:
        keys.add(f"st_{rng.randrange(10**7):07d}" if rng.random() < 0.8 else
                 "".join(rng.choice(WORD_CHARACTERS) for _ in range(rng.randint(1, 20))))
    keys = list(keys)
    rng.shuffle(keys)
    # A's keys; of them some leave, some change and the others stay in B; B
    # brings keys of its own.
    a_keys = keys[: count * 2 // 3]
    b_only = keys[count * 2 // 3:]
    a = {key: random_value(rng) for key in a_keys}
    fate = {key: rng.choice(["removed", "changed", "same", "same"]) for key in a_keys}
    b = {}
    for key in a_keys:
        if fate[key] == "same":
            b[key] = a[key]
        elif fate[key] == "changed":
            value = random_value(rng)
            while value == a[key]:
                value = random_value(rng)
            b[key] = value
    for key in b_only:
        b[key] = random_value(rng)
    b_order = list(b)
    rng.shuffle(b_order)
    expected = []
    for key in a_keys:
        if fate[key] == "removed":
            expected.append(f"- {key},{a[key]}")
        elif fate[key] == "changed":
            expected += [f"- {key},{a[key]}", f"+ {key},{b[key]}"]
    expected += [f"+ {key},{b[key]}" for key in b_order if key in b_only]
    a_lines = [CONSTANTS] + [f"{key},{a[key]}" for key in a_keys]
    b_lines = [CONSTANTS] + [f"{key},{b[key]}" for key in b_order]
    added_a_only = [f"+ {key},{a[key]}" for key in a_keys if fate[key] == "removed"]
    changed = sum(1 for key in a_keys if fate[key] == "changed")
    return a_lines, b_lines, expected, added_a_only, changed


def write_database(path, lines):
    with open(path, "wb") as out:
        out.write(b"".join(pack_line(line) for line in lines))


def run(command, workdir, stdin=""):
    result = subprocess.run(command, cwd=workdir, input=stdin.encode(), capture_output=True,
                            timeout=600)
    stdout = result.stdout.decode("latin-1").replace("\r\n", "\n")
    return result.returncode, stdout, result.stderr.decode("latin-1")


def check_seed(seed, count, korvid, korvid_cat, workdir):
    rng = random.Random(seed)
    a_lines, b_lines, expected, added_a_only, changed = generate(rng, count)
    write_database(os.path.join(workdir, "a.bin"), a_lines)
    write_database(os.path.join(workdir, "b.bin"), b_lines)
    shutil.copyfile(os.path.join(workdir, "a.bin"), os.path.join(workdir, "m.bin"))
    failures = []

    def diff(old, new, wanted_lines):
        status, stdout, stderr = run(korvid_cat + ["--diff", old, new], workdir)
        wanted_status = 1 if wanted_lines else 0
        if stdout.splitlines() != wanted_lines or status != wanted_status or stderr:
            shown = "\n".join(f"    {line}" for line in stdout.splitlines()[:20])
            failures.append(f"seed {seed}: --diff {old} {new}: status {status} (expected "
                            f"{wanted_status}), stderr {stderr!r}, {len(stdout.splitlines())} "
                            f"lines, expected {len(wanted_lines)}; first lines:\n{shown}")

    diff("a.bin", "b.bin", expected)
    if changed == 0:
        failures.append(f"seed {seed}: no key changes; the merge asks nothing")
    status, stdout, stderr = run(korvid + ["m.bin", "b.bin"], workdir, "3\n" + "2\n" * changed)
    if status != 0 or stdout.count("Database updated with second entry.") != changed:
        failures.append(f"seed {seed}: the merge did not take the {changed} new entries: "
                        f"status {status}, stderr {stderr!r}")
    diff("a.bin", "m.bin", [line for i, line in enumerate(expected)
                            if not is_removed_only(expected, i)])
    diff("b.bin", "m.bin", added_a_only)
    return failures


def is_removed_only(lines, i):
    """A "-" line not followed by the "+" line of the same key."""
    if not lines[i].startswith("- "):
        return False
    key = lines[i][2:].split(",", 1)[0]
    return i + 1 == len(lines) or not lines[i + 1].startswith(f"+ {key},")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--cat-program", required=True)
    parser.add_argument("--emulator", default="")
    parser.add_argument("--seeds", type=int, nargs="+", default=[1, 2, 3])
    parser.add_argument("--entries", type=int, default=300)
    args = parser.parse_args()
    emulator = [args.emulator] if args.emulator else []
    korvid = emulator + [os.path.abspath(args.program)]
    korvid_cat = emulator + [os.path.abspath(args.cat_program)]
    failures = []
    for seed in args.seeds:
        workdir = tempfile.mkdtemp(prefix="korvid-diff-")
        try:
            failures += check_seed(seed, args.entries, korvid, korvid_cat, workdir)
        finally:
            shutil.rmtree(workdir, ignore_errors=True)
    for failure in failures:
        print("FAIL " + failure)
    print(f"diff against merges: {len(args.seeds)} seeds, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
