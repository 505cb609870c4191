#!/usr/bin/env python3
"""korvid-cat --plan against the korvid runs it plans, on generated files:
an output (or none yet, or one without constants) and inputs whose keys
repeat within and across files, with other dates and identical repeats.

For every case the plan's predicted result, the keys of its "  " (held by
the output) and "+" (added by an input) lines in order with the value each
standing choice keeps (those lines, then what "?" and "=" lines say
"latest keeps" and "earliest keeps"), must be what korvid then writes with
standing choice 1 and with 2; and the plan's count of questions must be the
number of selection prompts korvid shows with standing choice 3 when every
answer keeps the entry already held. The files korvid writes are read back
with korvid-cat, values without the padding of decoding, as the plan shows
them.

The plan's plain words are checked against the files too: each question
names the file its held entry came from (where its key was first read) and
the file of the new one; the output is said to hold its entries, or to be
made new; the constants kept are the output's own or the defaults. And the
plan's records (--format jsonl) must carry what its text says, line for
line."""
import json
import os
import random
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import pack_line  # noqa: E402
from scenarios import run_seeded_cases  # noqa: E402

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
        if line.startswith(("+ ", "  ")):
            key, _, rest = line[2:].partition(",")
            order.append(key)
            latest[key] = earliest[key] = rest
            continue
        kept = re.match(r"[?=] ([^,:]+)[,:].*; latest keeps (.*); earliest keeps (.*)$", line)
        if kept:
            latest[kept.group(1)], earliest[kept.group(1)] = kept.group(2), kept.group(3)
    questions = re.search(r"^plan: .*3 \(always ask\) puts (\d+) questions? ", plan_text, re.M)
    none = re.search(r"^plan: no questions: ", plan_text, re.M)
    assert bool(questions) != bool(none), plan_text
    return ([(key, latest[key]) for key in order], [(key, earliest[key]) for key in order],
            int(questions.group(1)) if questions else 0)


def plain_words_failures(plan_text, records, files, reading_order, with_output, constants):
    """What the plan says in words, against the generated files: the file
    each question's held entry came from, the output's own entries held or
    the output made new, the constants kept; and its records, one for each
    entry line of its text, with the same action, values and file."""
    failures = []
    first_file = {}
    for name in reading_order:
        for line in files[name]:
            if not line.startswith("HAYSTACK_DEF_CONST"):
                first_file.setdefault(line.partition(",")[0], name)
    current = None
    entry_records = [r for r in records if r["action"] in ("held", "added", "identical", "asked")]
    text_entries = []
    for line in plan_text.splitlines():
        header = re.match(r"(\S+?)(, the output, holds)?:$", line)
        if header:
            current = header.group(1)
            if (current == "out.bin") != bool(header.group(2)):
                failures.append(f"header {line!r}")
            continue
        question = re.match(r"\? ([^:]+): held (.*) from (\S+); new (.*) from (\S+); latest", line)
        if question:
            key, held, held_from, new, new_from = question.groups()
            text_entries.append(("asked", key, new, held, held_from))
            if held_from != first_file[key] or new_from != current:
                failures.append(f"{line!r}: held from {first_file[key]}, new from {current}")
        elif line.startswith(("  ", "+ ", "= ")):
            key, _, value = line[2:].partition(",")
            value = value.split("; latest keeps")[0]
            action = {"  ": "held", "+ ": "added", "= ": "identical"}[line[:2]]
            text_entries.append((action, key, value, None, None))
            if action != "identical" and (action == "held") != (current == "out.bin"):
                failures.append(f"{line!r} in {current}")
    recorded = [(r["action"], r["key"], r["value"], r.get("held") if r["action"] == "asked" else None,
                 r.get("held_file") if r["action"] == "asked" else None) for r in entry_records]
    if recorded != text_entries:
        failures.append(f"records {recorded} against the text's {text_entries}")
    new_line = "out.bin, the output, does not exist: korvid makes it new"
    if (new_line in plan_text.splitlines()) == with_output:
        failures.append("the output made new, or not, against the files")
    if any(r["action"] == "new" for r in records) == with_output:
        failures.append("the record of a new output against the files")
    kept = "plan: constants: out.bin's own are kept; the inputs' constants are not used"
    if (kept in plan_text.splitlines()) != (with_output and constants):
        failures.append("the constants kept against the output's constants line")
    actions = {r["action"] for r in records if r.get("key") == "HAYSTACK_DEF_CONST"}
    if ("constants_kept" in actions) != (with_output and constants) or \
            ("constants_default" in actions) == (with_output and constants):
        failures.append(f"constants records {actions}")
    return failures


def check_case(programs, seed):
    random_source = random.Random(seed)
    inputs = [f"in{i}.bin" for i in range(random_source.randint(1, 3))]
    files = {name: lines_of(random_source, random_source.randint(0, 12)) for name in inputs}
    with_output = random_source.random() < 0.7
    constants = random_source.random() < 0.8
    if with_output:
        files["out.bin"] = ([CONSTANTS] if constants else []) + \
            lines_of(random_source, random_source.randint(0, 12))
    for name, lines in files.items():
        programs.write(name, lines)
    command = ["out.bin"] + inputs
    status, plan_text = programs.run(programs.cat + ["--plan"] + command)
    assert status == 0, (status, plan_text)
    latest, earliest, questions = predicted(plan_text)
    status, records_text = programs.run(programs.cat + ["--format", "jsonl", "--plan"] + command)
    assert status == 0, (status, records_text)
    records = [json.loads(line) for line in records_text.splitlines()]
    reading_order = (["out.bin"] if with_output else []) + inputs

    failures = plain_words_failures(plan_text, records, files, reading_order, with_output,
                                    constants)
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
    return run_seeded_cases("plan property", CASES, check_case, Programs)


if __name__ == "__main__":
    sys.exit(main())
