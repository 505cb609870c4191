#!/usr/bin/env python3
"""korvid-cat --merge3 on generated BASE, OURS and THEIRS files, against
what a three-way merge must give:

- every entry of the result is an entry of one of the three files;
- a key that only one side changed (the other as BASE has it) comes out as
  that side has it, a deletion included;
- a key both sides hold alike comes out so;
- merging THEIRS into OURS with BASE equal to OURS brings THEIRS' changes
  exactly as `--diff OURS THEIRS` lists them.

The files are read back with korvid-cat itself, so that entries compare as
korvid reads them."""
import argparse
import os
import random
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import pack_line  # noqa: E402
from scenarios import run_scenarios  # noqa: E402

CONSTANTS = "HAYSTACK_DEF_CONST,0.010000,0.010000,0.010000,0.010000,0.010000"
TRIPLES = 20


def entry(random_source, key):
    return (key, f"{random_source.choice(['Oslo', 'Rome', 'Bodo', 'Graz'])},"
                 f"{random_source.randint(1990, 2030)}-01-0{random_source.randint(1, 9)},10:00")


def changed(random_source, entries):
    """A side: each entry of BASE kept, changed or deleted, and some added."""
    side = {}
    for key, value in entries.items():
        roll = random_source.random()
        if roll < 0.6:
            side[key] = value
        elif roll < 0.8:
            side[key] = entry(random_source, key)[1]
    for _ in range(random_source.randint(0, 4)):
        key, value = entry(random_source, f"n{random_source.randint(0, 30)}")
        side[key] = value
    keys = list(side)
    random_source.shuffle(keys)
    return {key: side[key] for key in keys}


class Programs:
    def __init__(self, cat, emulator, workdir):
        self.cat = emulator + [cat]
        self.workdir = workdir

    def run(self, args):
        result = subprocess.run(self.cat + args, cwd=self.workdir, capture_output=True,
                                timeout=120)
        return result.returncode, result.stdout.decode("latin-1").replace("\r\n", "\n")

    def write(self, name, entries):
        lines = [CONSTANTS] + [f"{key},{value}" for key, value in entries.items()]
        with open(os.path.join(self.workdir, name), "wb") as out:
            out.write(b"".join(pack_line(line) for line in lines))

    def entries(self, name):
        """key -> value as korvid-cat prints the file, padding dropped."""
        status, text = self.run([name])
        assert status == 0, (name, status)
        result = {}
        for line in text.splitlines()[1:]:
            key, value = line.split(",", 1)
            result[key] = value.rstrip()
        return result


def check_triple(programs, random_source):
    base = {key: value for key, value in (entry(random_source, f"k{i}") for i in range(12))}
    ours = changed(random_source, base)
    theirs = changed(random_source, base)
    programs.write("base.bin", base)
    programs.write("ours.bin", ours)
    programs.write("theirs.bin", theirs)
    status, _ = programs.run(["--merge3", "base.bin", "ours.bin", "theirs.bin", "-o", "out.bin"])
    assert status in (0, 1), status
    result = programs.entries("out.bin")
    for key, value in result.items():
        assert value in (base.get(key), ours.get(key), theirs.get(key)), (key, value)
    for key in set(base) | set(ours) | set(theirs):
        b, o, t = base.get(key), ours.get(key), theirs.get(key)
        if o == t:
            assert result.get(key) == o, (key, b, o, t, result.get(key))
        elif o == b:
            assert result.get(key) == t, (key, b, o, t, result.get(key))
        elif t == b:
            assert result.get(key) == o, (key, b, o, t, result.get(key))
    # With BASE equal to OURS, the result is OURS with THEIRS' changes.
    status, _ = programs.run(["--merge3", "ours.bin", "ours.bin", "theirs.bin", "-o", "as.bin"])
    assert status == 0, status
    assert programs.run(["--diff", "ours.bin", "as.bin"]) == \
        programs.run(["--diff", "ours.bin", "theirs.bin"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cat-program", required=True)
    parser.add_argument("--emulator", default="")
    parser.add_argument("--seed", type=int, default=7)
    args = parser.parse_args()
    emulator = [args.emulator] if args.emulator else []
    random_source = random.Random(args.seed)
    cat = os.path.abspath(args.cat_program)
    # The triples are drawn in order from one seeded source: the same files
    # every run.
    return run_scenarios("merge3 property", [
        (f"triple {number}",
         lambda workdir: check_triple(Programs(cat, emulator, workdir), random_source))
        for number in range(TRIPLES)])

if __name__ == "__main__":
    sys.exit(main())
