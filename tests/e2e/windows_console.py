#!/usr/bin/env python3
"""The Windows build on a console (wine's, on a pseudo-terminal): names show
as the UTF-8 they are, on standard output and standard error, whatever the
console's code page was, and the console has its own code page again once
the program has ended.

A helper (on_console) sets the console's code page to 437, as a Command
Prompt has it, runs the program on the same console and then tells the code
page the console has. What the console shows reaches the terminal as UTF-8,
since wine runs with LANG=C.UTF-8."""
import argparse
import os
import pty
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import pack_line  # noqa: E402
from scenarios import run_scenarios  # noqa: E402

CONST = "HAYSTACK_DEF_CONST,0.010000,0.010000,0.010000,0.010000,0.010000"
NAME = "Ōut ’€Š 東京.bin"
# Wine's console draws a character beyond the first plane (an emoji) as two
# halves, which the tables of run_e2e.py cover through pipes instead.
MISSING = "Ωmega Москва.bin"
# The cursor moves and the line the console draws, which are no text, but
# for a move forward, which stands for spaces.
CURSOR_FORWARD = re.compile(rb"\x1b\[([0-9]*)C")
CONSOLE_CONTROLS = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\r")


def on_console(emulator, helper, program, args, workdir):
    """What the terminal shows of program's run on the console, as text."""
    controller, terminal = pty.openpty()
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("LC_ALL", "LC_CTYPE")}
    environment["LANG"] = "C.UTF-8"
    try:
        process = subprocess.Popen(emulator + [helper, program] + args, cwd=workdir,
                                   stdin=terminal, stdout=terminal, stderr=terminal,
                                   env=environment)
    finally:
        os.close(terminal)
    shown = b""
    while True:
        try:
            piece = os.read(controller, 4096)
        except OSError:  # the terminal closed: every process on it has ended
            break
        if not piece:
            break
        shown += piece
    os.close(controller)
    assert process.wait(timeout=120) == 0, shown
    shown = CURSOR_FORWARD.sub(lambda move: b" " * int(move.group(1) or b"1"), shown)
    return CONSOLE_CONTROLS.sub(b"", shown).decode("utf-8", "backslashreplace")


def expect_shown(shown, texts):
    for text in texts:
        assert text in shown, f"{text!r} is not shown in {shown!r}"


def korvid_shows_names(emulator, helper, programs, workdir):
    shown = on_console(emulator, helper, programs["korvid"], [NAME, "a.bin", MISSING], workdir)
    expect_shown(shown, [f" READ the BINARY file {NAME}\n",
                         f"korvid: {MISSING}: no such file; passed over\n",
                         f" WRITE the MERGED BINARY file {NAME}\n",
                         "on_console: code page 437, status 0\n"])


def korvid_cat_shows_names(emulator, helper, programs, workdir):
    shown = on_console(emulator, helper, programs["korvid-cat"], ["--check", NAME, MISSING],
                       workdir)
    expect_shown(shown, [f"{NAME}: sound, 2 stored lines\n",
                         f"korvid-cat: {MISSING}: cannot read: No such file or directory\n",
                         "on_console: code page 437, status 1\n"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--cat-program", required=True)
    parser.add_argument("--helper", required=True, help="the on_console helper")
    parser.add_argument("--emulator", default="")
    args = parser.parse_args()
    emulator = [args.emulator] if args.emulator else []
    programs = {"korvid": os.path.abspath(args.program),
                "korvid-cat": os.path.abspath(args.cat_program)}
    helper = os.path.abspath(args.helper)

    def prepared(scenario):
        def run(workdir):
            for name, lines in ((NAME, [CONST, "k1,Oslo,2001-01-01,10:00"]),
                                ("a.bin", ["ka,Rome,2002-01-01,11:00"])):
                with open(os.path.join(workdir, name), "wb") as f:
                    f.write(b"".join(pack_line(line) for line in lines))
            scenario(emulator, helper, programs, workdir)
        return run

    return run_scenarios("windows console", [(scenario.__name__, prepared(scenario)) for scenario in
                                             (korvid_shows_names, korvid_cat_shows_names)])


if __name__ == "__main__":
    sys.exit(main())
