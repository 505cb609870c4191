#!/usr/bin/env python3
"""korvid-cat --plan against the korvid runs it plans, on generated files:
an output (or none yet) and inputs whose keys repeat within and across
files, with other dates and identical repeats.

For every case the plan's predicted result, the keys of its "+" lines in
order with the value each standing choice keeps ("+" lines, then what "?"
and "=" lines say "latest keeps" and "earliest keeps"), must be what korvid
then writes with standing choice 1 and with 2; and the plan's count of
questions must be the number of selection prompts korvid shows with
standing choice 3 when every answer keeps the entry already held. The
files korvid writes are read back with korvid-cat, values without the
padding of decoding, as the plan shows them."""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import pack_line  # noqa: E402
from scenarios import run_scenarios  # noqa: E402

CONSTANTS = "HAYSTACK_DEF_CONST,0.010000,0.010000,0.010000,0.010000,0.010000"
CASES = 20
KEEP_ALL = "1\n" * 2000


def value(random_source):
    return (f"{random_source.choice(['Oslo', 'Rome', 'Bodo', 'Graz'])},"
            f"{random_source.randint(1990, 2030)}-0{random_source.randint(1, 9)}-01,"
            f"1{random_source.randint(0, 9)}:00")


def lines_of(random_source, count):
    """Entries of a file: keys from a small pool, so that they repeat, and a
    repeat now and then with the very value of an earlier entry."""
    made = []
    for _ in range(count):
        if made and random_source.random() < 0.2:
            made.append(random_source.choice(made))
        else:
            made.append(f"k{random_source.randint(0, 25)},{value(random_source)}")
    return made


class Programs:
    def __init__(self, korvid, cat, emulator, workdir):
        self.korvid = emulator + [korvid]
        self.cat = emulator + [cat]
        self.workdir = workdir

    def run(self, command, stdin=""):
        result = subprocess.run(command, cwd=self.workdir, input=stdin.encode(),
                                capture_output=True, timeout=120)
        return result.returncode, result.stdout.decode("latin-1").replace("\r\n", "\n")

    def write(self, name, lines):
        with open(os.path.join(self.workdir, name), "wb") as out:
            out.write(b"".join(pack_line(line) for line in lines))

    def entries(self, name):
        """The entries of a database file as korvid-cat prints them, values
        without padding, the constants line left out."""
        status, text = self.run(self.cat + [name])
        assert status == 0, (status, text)
        entries = []
        for line in text.splitlines():
            key, _, rest = line.partition(",")
            if key != "HAYSTACK_DEF_CONST":
                entries.append((key, rest.rstrip(" ")))
        return entries


def predicted(plan_text):
    """The results the plan predicts for standing choices 1 and 2, and its
    count of questions."""
    order, latest, earliest = [], {}, {}
    for line in plan_text.splitlines():
        if line.startswith("+ "):
            key, _, rest = line[2:].partition(",")
            order.append(key)
            latest[key] = earliest[key] = rest
            continue
        kept = re.match(r"[?=] ([^,:]+)[,:].*; latest keeps (.*); earliest keeps (.*)$", line)
        if kept:
            latest[kept.group(1)], earliest[kept.group(1)] = kept.group(2), kept.group(3)
    questions = re.search(r"^plan: (\d+) questions? with 3", plan_text, re.M)
    assert questions, plan_text
    return ([(key, latest[key]) for key in order], [(key, earliest[key]) for key in order],
            int(questions.group(1)))


def check_case(programs, seed):
    random_source = random.Random(seed)
    inputs = [f"in{i}.bin" for i in range(random_source.randint(1, 3))]
    files = {name: lines_of(random_source, random_source.randint(0, 12)) for name in inputs}
    with_output = random_source.random() < 0.7
    if with_output:
        files["out.bin"] = [CONSTANTS] + lines_of(random_source, random_source.randint(0, 12))
    for name, lines in files.items():
        programs.write(name, lines)
    command = ["out.bin"] + inputs
    status, plan_text = programs.run(programs.cat + ["--plan"] + command)
    assert status == 0, (status, plan_text)
    latest, earliest, questions = predicted(plan_text)

    failures = []
    for answers, expected, label in (("1\n", latest, "latest"), ("2\n", earliest, "earliest")):
        for name, lines in files.items():
            programs.write(name, lines)
        if not with_output and os.path.exists(os.path.join(programs.workdir, "out.bin")):
            os.remove(os.path.join(programs.workdir, "out.bin"))
        status, _ = programs.run(programs.korvid + command, answers)
        assert status == 0, status
        actual = programs.entries("out.bin")
        if actual != expected:
            failures.append(f"standing choice {label}: korvid wrote {actual}, the plan {expected}")

    for name, lines in files.items():
        programs.write(name, lines)
    if not with_output:
        os.remove(os.path.join(programs.workdir, "out.bin"))
    status, text = programs.run(programs.korvid + command, "3\n" + KEEP_ALL)
    prompts = text.count("Please select 1 or 2")
    if prompts != questions:
        failures.append(f"korvid asked {prompts} times, the plan counts {questions}")
    assert not failures, "\n  ".join([f"seed {seed}:"] + failures + [plan_text])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--cat-program", required=True)
    parser.add_argument("--emulator", default="")
    args = parser.parse_args()
    emulator = [args.emulator] if args.emulator else []

    def case(seed):
        def check(workdir):
            check_case(Programs(os.path.abspath(args.program), os.path.abspath(args.cat_program),
                                emulator, workdir), seed)
        return check

    return run_scenarios("plan property", [(f"case {seed}", case(seed)) for seed in range(CASES)])


if __name__ == "__main__":
    sys.exit(main())
