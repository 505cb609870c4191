#!/usr/bin/env python3
"""korvid's account of a run against what the run really did, on generated
files: an output (none yet, with or without constants, its keys repeated
within it), inputs whose keys repeat within and across files with other
dates, equal dates and identical repeats, inputs that name no file, one
that is no database file, an empty one, the output named again, and more
inputs than the account names one by one.

Each case is run with standing choice 1, with 2, and with answers: 3 and
then a question answered 1 or 2 at a time, 3 at a question (the menu
again), numbers the menu does not offer, and answers that run out before
the duplicates do.

A model of the merge, written here from the rules a run follows (the
output's entries first, then each input's; a key new, identical, or
differing and then settled by the dialogue or the standing choice by date
number), gives the entries the merged file must hold, which korvid-cat
reads back, and the account korvid must give on standard error, word for
word: entries before and after, what each input read added, the
duplicates identical, kept and replaced, and how many were asked, settled
by the standing choice and kept with no answers left. A run that reads no
input must say so instead, and a new output must be said to be made new.
"""
import os
import random
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import pack_line  # noqa: E402  the suite's own encoder
from scenarios import run_seeded_cases  # noqa: E402

CONSTANTS = "HAYSTACK_DEF_CONST,0.010000,0.010000,0.010000,0.010000,0.010000"
CASES = 24
NAMED = 5  # inputs the account names one by one
PLACES = ["Oslo", "Rome", "Bodo", "Graz"]


def entry(rng, key):
    return (f"{key},{rng.choice(PLACES)},{rng.choice([2001, 2002, 2003])}-0{rng.randint(1, 3)}-01,"
            f"1{rng.randint(0, 9)}:00")


def lines_of(rng, count, keys):
    """Entries from a small pool of keys, now and then the very line of an
    earlier one."""
    made = []
    for _ in range(count):
        if made and rng.random() < 0.2:
            made.append(rng.choice(made))
        else:
            made.append(entry(rng, f"k{rng.randint(0, keys)}"))
    return made


def leading_integer(text):
    match = re.match(r"\s*([+-]?\d+)", text)
    return int(match.group(1)) if match else 0


def date_number(value):
    """The run's date rule: the value's second field (runs of commas count
    as one), its first three pieces between minus signs joined, read as a
    leading integer."""
    fields = [field for field in value.split(",") if field]
    date = fields[1] if len(fields) > 1 else ""
    return leading_integer("".join(re.split(r"[-\n]", date)[:3]))


def padded_value(line):
    """An entry's value as the run holds it: with the spaces that decoding
    leaves after the line's text."""
    # The line feed is stored as a space; a last group of spaces alone
    # reads as the end of the text.
    text = (line + "\n").replace("\n", " ")
    text += " " * (-len(text) % 4)
    if text.endswith("    "):
        text = text[:-4]
    return text.partition(",")[2]


class Run:
    """The merge as the rules have it, with what it met counted."""

    def __init__(self, answers):
        self.answers = list(answers)
        self.ended = False
        self.choice = 0
        self.held = {}
        self.order = []
        self.count = {"identical": 0, "kept": 0, "replaced": 0, "asked": 0, "by_choice": 0,
                      "unanswered": 0}
        self.settled_by = 0

    def answer(self):
        if not self.answers:
            self.ended = True
            return None
        return leading_integer(self.answers.pop(0))

    def kept_unanswered(self):
        self.count["kept"] += 1
        self.count["unanswered"] += 1

    def settle(self, key, value):
        if self.ended:
            return self.kept_unanswered()
        while True:
            if self.choice == 0:
                number = self.answer()
                if number is None:
                    return self.kept_unanswered()
                self.choice = 3 if number == 0 else number
            if self.choice == 3:
                selection = self.answer()
                if selection is None:
                    return self.kept_unanswered()
                if selection in (1, 2):
                    self.count["asked"] += 1
                    self.count["kept" if selection == 1 else "replaced"] += 1
                    if selection == 2:
                        self.held[key] = value
                    return None
                self.choice = 0
                continue
            if self.choice in (1, 2):
                self.count["by_choice"] += 1
                self.settled_by = self.choice
                first, second = date_number(self.held[key]), date_number(value)
                if (first < second) if self.choice == 1 else (first > second):
                    self.held[key] = value
                    self.count["replaced"] += 1
                else:
                    self.count["kept"] += 1
                return None
            self.choice = 0

    def merge(self, lines, first_only=False):
        """The entries of one file; added is how many keys were new. With
        first_only (the output), repeats wait until every first entry is in."""
        added, repeats = 0, []
        for line in lines:
            if line.startswith("HAYSTACK_DEF_CONST"):
                continue
            key, value = line.partition(",")[0], padded_value(line)
            if key not in self.held:
                self.held[key] = value
                self.order.append(key)
                added += 1
            elif first_only:
                repeats.append((key, value))
            else:
                self.meet(key, value)
        for key, value in repeats:
            self.meet(key, value)
        return added

    def meet(self, key, value):
        if self.held[key] == value:
            self.count["identical"] += 1
        else:
            self.settle(key, value)


def grouped(number):
    return f"{number:,}"


def counted(number, one, many):
    return f"{grouped(number)} {one if number == 1 else many}"


def duplicates_text(count, choice):
    total = count["identical"] + count["kept"] + count["replaced"]
    if total == 0:
        return "no duplicates"
    text = (f"{counted(total, 'duplicate', 'duplicates')}: {grouped(count['identical'])} "
            f"identical, {grouped(count['kept'])} kept, {grouped(count['replaced'])} replaced")
    settled = []
    if count["asked"]:
        settled.append(f"{grouped(count['asked'])} asked")
    if count["by_choice"]:
        words = "latest date" if choice == 1 else "earliest date"
        settled.append(f"{grouped(count['by_choice'])} by standing choice {choice} ({words})")
    if count["unanswered"]:
        settled.append(f"{grouped(count['unanswered'])} kept with no answers left")
    return text + ("; " + ", ".join(settled) if settled else "")


def expected_account(files, reading, answers):
    """The merged entries and the account's lines, by the model."""
    run = Run(answers)
    output = files.get("out.bin")
    before = run.merge(output, first_only=True) if output is not None else 0
    read = []
    for name in reading:
        content = files.get(name)
        if content is None or content == "not a database":
            continue
        read.append((name, run.merge(content)))
    lines = []
    if output is None:
        lines.append("korvid: out.bin does not exist; it will be made new")
    duplicates = duplicates_text(run.count, run.settled_by)
    if not read:
        held = "is made with no entries" if output is None else \
            "keeps its own " + counted(before, "entry", "entries")
        account = f"korvid: no input was read; out.bin {held}"
        if duplicates != "no duplicates":
            account += "; " + duplicates
    else:
        named = ", ".join(f"{name} +{grouped(added)}" for name, added in read[:NAMED])
        if len(read) > NAMED:
            others = len(read) - NAMED
            named += (f" and {counted(others, 'more input', 'more inputs')} "
                      f"+{grouped(sum(added for _, added in read[NAMED:]))}")
        was = "new" if output is None else f"was {grouped(before)}"
        account = (f"korvid: out.bin: {counted(len(run.held), 'entry', 'entries')} ({was}): "
                   f"{named}; {duplicates}")
    lines.append(account)
    return [(key, run.held[key].rstrip(" ")) for key in run.order], lines


def answer_scripts(rng):
    """Standing choice 1, 2, and answers of every kind, some running out."""
    asked = ["3"] + [rng.choice(["1", "2", "2", "1", "3", "7", "", "-1"])
                     for _ in range(rng.randint(0, 14))]
    return [("choice 1", ["1"]), ("choice 2", ["2"]), ("answers", asked)]


def generate(rng):
    keys = rng.choice([6, 30, 1000])
    files = {}
    if rng.random() < 0.8:
        files["out.bin"] = ([CONSTANTS] if rng.random() < 0.8 else []) + \
            lines_of(rng, rng.randint(0, 8), keys)
    reading = []
    none_read = rng.random() < 0.2
    for number in range(rng.randint(1, 8)):
        name = f"in{number}.bin"
        kind = rng.random() * (0.15 if none_read else 1)
        if kind < 0.1:
            pass  # names no file
        elif kind < 0.15:
            files[name] = "not a database"
        elif kind < 0.2:
            files[name] = []
        else:
            files[name] = lines_of(rng, rng.randint(0, 10), keys)
        reading.append(name)
    if "out.bin" in files and rng.random() < 0.2:
        reading.append("out.bin")  # the output named again is read again
    return files, reading


def file_bytes(content):
    if content == "not a database":
        return b"my notes, no database\n"
    return b"".join(pack_line(line) for line in content)


class Programs:
    def __init__(self, korvid, cat, emulator, workdir):
        self.korvid = emulator + [korvid]
        self.cat = emulator + [cat]
        self.workdir = workdir

    def run(self, command, stdin=""):
        result = subprocess.run(command, cwd=self.workdir, input=stdin.encode(),
                                capture_output=True, timeout=300)
        decode = lambda data: data.decode("utf-8").replace("\r\n", "\n")  # noqa: E731
        return result.returncode, decode(result.stdout), decode(result.stderr)

    def write(self, files):
        for name in os.listdir(self.workdir):
            os.remove(os.path.join(self.workdir, name))
        for name, content in files.items():
            with open(os.path.join(self.workdir, name), "wb") as out:
                out.write(file_bytes(content))

    def entries(self):
        status, text, _ = self.run(self.cat + ["out.bin"])
        assert status == 0, text
        return [(key, rest.rstrip(" ")) for key, _, rest in
                (line.partition(",") for line in text.splitlines())
                if key != "HAYSTACK_DEF_CONST"]


def check_case(programs, seed):
    rng = random.Random(seed)
    files, reading = generate(rng)
    if seed == 0:
        # Counts past a thousand, grouped the same in both builds.
        files["out.bin"] = [CONSTANTS] + [f"k{n},Oslo,2001-01-01,10:00" for n in range(1200)]
        files["in0.bin"] = [f"k{n},Oslo,2001-01-01,10:00" for n in range(2400)]
        reading = ["in0.bin"]
    failures = []
    for label, answers in answer_scripts(rng):
        programs.write(files)
        status, _, errors = programs.run(programs.korvid + ["out.bin"] + reading,
                                         "".join(answer + "\n" for answer in answers))
        if status != 0:
            failures.append(f"{label}: status {status}: {errors}")
            continue
        entries, account = expected_account(files, reading, answers)
        said = [line for line in errors.splitlines()
                if re.match(r"korvid: (out\.bin: [\d,]+ entr|no input was read|out\.bin does not)",
                            line)]
        if said != account:
            failures.append(f"{label}: said {said}\n    expected {account}")
        written = programs.entries()
        if written != entries:
            failures.append(f"{label}: korvid wrote {written}, the model {entries}")
    assert not failures, "\n  ".join([f"seed {seed}: reading {reading}"] + failures)


def main():
    return run_seeded_cases("account property", CASES, check_case, Programs)


if __name__ == "__main__":
    sys.exit(main())
