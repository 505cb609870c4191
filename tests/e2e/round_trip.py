#!/usr/bin/env python3
"""Odd but legal content, and content that is not, through every door that
judges a database file: korvid-cat --pack, korvid-cat --check, a merge that
takes the file as its output, a second merge, korvid-cat --diff and
korvid-cat printing it. They must all agree.

For every row, the text lines are packed with --lossy, and then the verdict
of --check on those bytes, korvid's taking them as its output and --diff of
the file against itself are one and the same. For a legal row, --pack takes
the lines as they are; a merge gives a file that later merges read the same
and, from the second merge on, leave byte for byte (a constants line the
merge itself formats gains the padding that reading gives it once); --diff
finds the merged file no different from the packed one but for the default
constants a file without them gets; and printing the merged file and
packing that text gives its bytes again.
A row read as readers read it holds lines that --pack refuses, as they
would not come back as written (text after four spaces on a group
boundary, which every reader ends the line at; a constants line after the
first line, which every reader passes over), but the file --lossy packs of
them is sound: merged, it gives what readers saw, as the legal rows do.
For a refused row, --pack refuses the lines and writes nothing."""
import os
import shutil
import subprocess
import sys

from scenarios import program_pair, run_scenarios

CONST = "HAYSTACK_DEF_CONST,0.010000,0.010000,0.010000,0.010000,0.010000"
KEY = "k" * 255
VALUE = "v" * 255

LEGAL = [
    ("repeated and leading commas in values",
     ["k1,,,,", "k2,a,,b", "k3,,loc,2001-01-01,10:00"]),
    ("spaces around group boundaries",
     ["k1,ab   c", "k2,a b  c d", "k3,abc d", "   ,x", "k4,  x  ", "k5, s E"]),
    ("empty values", ["k1,", "k2, "]),
    ("keys that look like the keyword",
     ["k0,v", "HAYSTACK_DEF_CONSTX,1", "HAYSTACK_DEF_CONS,1", "haystack_def_const,1",
      "HAYSTACK_DEF_CONST_2,x"]),
    ("a first line whose key goes on after the keyword", ["HAYSTACK_DEF_CONSTX,1,2", "k,v"]),
    ("keys and values at 255 characters",
     [KEY + "," + VALUE, KEY[:-1] + "j," + VALUE[:-2], "k," + VALUE]),
    ("every character from space to z",
     ["k," + "".join(chr(c) for c in range(32, 123) if chr(c) not in ",")]),
    ("constants and entries", [CONST, "st_0042117,Tromso,2019-06-14,08:15"]),
    ("only the constants line", [CONST]),
    ("a constants line of 255 characters", ["HAYSTACK_DEF_CONST," + "1" * 236]),
    ("a constants text that decoding pads", ["HAYSTACK_DEF_CONST," + "1" * 234, "k,v"]),
    ("an empty file", []),
]

READ_AS_READERS = [
    ("four spaces on a group boundary", ["k,ab    cd", "k2,abcde    fg"]),
    ("four spaces on a group boundary in the constants line", [CONST + "     9.99", "k,v"]),
    ("a constants line after the first line", ["k,v", CONST]),
    ("two databases one after the other", [CONST, "k1,v", CONST, "k2,w"]),
]

REFUSED = [
    ("a line that begins with a comma", [",ab,xy    z"]),
    ("a line that begins with a comma and four spaces", [",    x,v"]),
    ("a line without a comma", ["k,v", "no comma"]),
    ("an empty line", ["k,v", "", "k2,v"]),
    ("four spaces on a group boundary before the first comma", ["k,v", "abcd    ,x"]),
    ("a character outside space to z", ["k,x\ty", "k2,{"]),
    ("a constants text too long to keep", ["HAYSTACK_DEF_CONST," + "1" * 237]),
    ("constants that would shift onto four spaces", ["HAYSTACK_DEF_CONSTX,a    b"]),
    ("a key of 256 characters", [KEY + "k,v"]),
    ("a value of 256 characters", ["k," + VALUE + "v"]),
]


class Programs:
    def __init__(self, korvid, cat, emulator, workdir):
        self.korvid = emulator + [korvid]
        self.cat = emulator + [cat]
        self.workdir = workdir

    def run(self, command, args, stdin=b""):
        result = subprocess.run(command + args, cwd=self.workdir, input=stdin,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        self.last_said = result.stderr.decode("utf-8", "replace").strip()
        return result.returncode, result.stdout.replace(b"\r\n", b"\n")

    def said(self):
        """What the last program run said on standard error, for a failure's
        message: a status alone does not tell why."""
        return f" (standard error: {self.last_said!r})"

    def cat_run(self, args, stdin=b""):
        return self.run(self.cat, args, stdin)

    def korvid_run(self, output):
        """A merge of the output and an input that names no file: the
        output's own entries alone."""
        return self.run(self.korvid, [output, "nothing.bin"])

    def bytes_of(self, name):
        with open(os.path.join(self.workdir, name), "rb") as f:
            return f.read()

    def exists(self, name):
        return os.path.exists(os.path.join(self.workdir, name))


def text_of(lines):
    return "".join(line + "\n" for line in lines).encode("latin-1")


def check_agreement(programs, failures):
    """The one judgement of lossy.bin, asked three ways."""
    check, _ = programs.cat_run(["--check", "lossy.bin"])
    before = programs.bytes_of("lossy.bin")
    merged, _ = programs.korvid_run("lossy.bin")
    diff, _ = programs.cat_run(["--diff", "lossy.bin", "lossy.bin"]) if merged else (None, None)
    sound = check == 0
    if (merged == 0) != sound:
        failures.append(f"--check says {'sound' if sound else 'not sound'}, "
                        f"korvid's merge exits {merged}")
    if merged != 0:
        if programs.bytes_of("lossy.bin") != before:
            failures.append("a refused output was changed")
        if diff != 2:
            failures.append(f"--diff of a file korvid refuses exits {diff}, not 2")
    return sound


def check_legal(programs, lines, failures):
    status, _ = programs.cat_run(["--pack", "-o", "packed.bin"], text_of(lines))
    if status != 0:
        failures.append(f"--pack refuses legal lines ({status})" + programs.said())
        return
    check_merged(programs, lines, "packed.bin", failures)


def check_read_as_readers(programs, lines, failures):
    check_refused(programs, lines, failures)
    # lossy.bin has been merged into by now: the lines are packed afresh.
    status, _ = programs.cat_run(["--pack", "--lossy", "-o", "readers.bin"], text_of(lines))
    if status != 0:
        failures.append(f"--pack --lossy exits {status}" + programs.said())
        return
    check_merged(programs, lines, "readers.bin", failures)


def check_merged(programs, lines, packed, failures):
    """packed, merged as the output: the file that results, and what later
    merges make of it."""
    shutil.copyfile(os.path.join(programs.workdir, packed),
                    os.path.join(programs.workdir, "out.bin"))
    merged = []
    for _ in range(3):
        status, _ = programs.korvid_run("out.bin")
        if status != 0:
            failures.append(f"merging as the output exits {status}" + programs.said())
        merged.append(programs.bytes_of("out.bin"))
    if merged[1] != merged[2]:
        failures.append("a third merge changed the file a second merge wrote")
    with open(os.path.join(programs.workdir, "once.bin"), "wb") as f:
        f.write(merged[0])
    status, text = programs.cat_run(["out.bin"])
    if programs.cat_run(["once.bin"])[1] != text:
        failures.append("a second merge changed what the merged file reads as")
    diff_status, stdout = programs.cat_run(["--diff", packed, "out.bin"])
    has_constants = bool(lines) and lines[0].startswith("HAYSTACK_DEF_CONST")
    expected = b"" if has_constants else ("+ " + CONST + "\n").encode()
    if stdout != expected or diff_status != (0 if has_constants else 1):
        failures.append(f"--diff of the packed and the merged file ({diff_status}): {stdout!r}")
    # A value the list keeps at 255 characters is written without the
    # padding that reading gave it, so the bytes may differ; what they read
    # as may not.
    repacked, _ = programs.cat_run(["--pack", "-o", "repacked.bin"], text)
    if status != 0 or repacked != 0 or programs.cat_run(["repacked.bin"])[1] != text:
        failures.append("the merged file printed and packed again does not read as it")


def check_refused(programs, lines, failures):
    status, _ = programs.cat_run(["--pack", "-o", "packed.bin"], text_of(lines))
    if status != 1 or programs.exists("packed.bin"):
        failures.append(f"--pack takes lines it must refuse ({status})")


CHECKS = {"legal": check_legal, "read as readers": check_read_as_readers, "refused": check_refused}


def run_row(programs, lines, kind):
    failures = []
    status, _ = programs.cat_run(["--pack", "--lossy", "-o", "lossy.bin"], text_of(lines))
    if status != 0:
        failures.append(f"--pack --lossy exits {status}" + programs.said())
        return failures
    sound = check_agreement(programs, failures)
    if kind != "refused" and not sound:
        failures.append("lines packed are not sound")
    if kind == "refused" and sound:
        failures.append("lines that must be refused make a sound file")
    CHECKS[kind](programs, lines, failures)
    return failures


def main():
    korvid, cat, emulator = program_pair()

    def row(lines, kind):
        def check(workdir):
            programs = Programs(korvid, cat, emulator, workdir)
            failures = run_row(programs, lines, kind)
            assert not failures, "\n  " + "\n  ".join(failures)
        return check

    kinds = (("legal", LEGAL), ("read as readers", READ_AS_READERS), ("refused", REFUSED))
    return run_scenarios("round trip", [(name, row(lines, kind))
                                        for kind, rows in kinds for name, lines in rows])


if __name__ == "__main__":
    sys.exit(main())
