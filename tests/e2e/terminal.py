#!/usr/bin/env python3
"""korvid on a real pseudo-terminal: every line reaches the screen when it is
printed, so a long merge shows its progress as it goes. To a pipe the text
stays fully buffered, so that the speed it gained stays too. korvid-cat
--pack does not write a database to a terminal, as gzip does not.

strace records the order of the program's system calls: on a terminal the
write of "READ the BINARY file a.bin" comes before the next input, b.bin, is
opened; to a pipe all the text is written after the last input is read."""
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


def write(workdir, name, lines):
    with open(os.path.join(workdir, name), "wb") as f:
        f.write(b"".join(pack_line(line) for line in lines))


def traced_run(program, workdir, stdout):
    """Runs korvid on three files under strace; gives the calls it made."""
    trace = os.path.join(workdir, "trace.txt")
    # The leak checker of a sanitized build cannot run under ptrace.
    environment = dict(os.environ,
                       ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
    result = subprocess.run(["strace", "-f", "-qq", "-s", "256", "-e", "trace=openat,write",
                             "-o", trace, program, "out.bin", "a.bin", "b.bin"],
                            cwd=workdir, stdin=subprocess.DEVNULL, stdout=stdout,
                            stderr=subprocess.PIPE, env=environment, timeout=60)
    assert result.returncode == 0, (result.returncode, result.stderr)
    with open(trace) as f:
        return f.read().splitlines()


def first_index(calls, pattern):
    for number, call in enumerate(calls):
        if re.search(pattern, call):
            return number
    raise AssertionError(f"no call matches {pattern!r}:\n" + "\n".join(calls))


def order_of_progress(calls):
    """(index of the write that reports a.bin, index of the open of b.bin)"""
    return (first_index(calls, r'write\(1, ".*READ the BINARY file a\.bin'),
            first_index(calls, r'openat\(.*"b\.bin"'))


def progress_reaches_a_terminal_line_by_line(program, workdir):
    controller, terminal = pty.openpty()
    try:
        calls = traced_run(program, workdir, terminal)
    finally:
        os.close(terminal)
        os.close(controller)
    written, opened = order_of_progress(calls)
    assert written < opened, (written, opened)


def progress_to_a_pipe_stays_buffered(program, workdir):
    written, opened = order_of_progress(traced_run(program, workdir, subprocess.PIPE))
    assert written > opened, (written, opened)


def pack_refuses_to_write_to_a_terminal(cat_program, workdir):
    controller, terminal = pty.openpty()
    try:
        result = subprocess.run([cat_program, "--pack", "-o", "-"], cwd=workdir, input=b"k1,x\n",
                                stdout=terminal, stderr=subprocess.PIPE, timeout=60)
    finally:
        os.close(terminal)
        os.close(controller)
    assert result.returncode == 2, result.returncode
    assert result.stderr == (b"korvid-cat: a database is not written to a terminal; redirect "
                             b"standard output (> FILE.bin) or give -o FILE.bin\n"
                             b"Try 'korvid-cat --help'.\n"), result.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--cat-program", required=True)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    cat_program = os.path.abspath(args.cat_program)

    def prepared(scenario):
        def run(workdir):
            write(workdir, "out.bin", [CONST, "k1,Oslo,2001-01-01,10:00"])
            write(workdir, "a.bin", ["ka,Rome,2002-01-01,11:00"])
            write(workdir, "b.bin", ["kb,Bodo,2003-01-01,12:00"])
            scenario(program, workdir)
        return run

    return run_scenarios("terminal", [(scenario.__name__, prepared(scenario)) for scenario in
                                      (progress_reaches_a_terminal_line_by_line,
                                       progress_to_a_pipe_stays_buffered)] +
                         [("pack_refuses_to_write_to_a_terminal",
                           lambda workdir: pack_refuses_to_write_to_a_terminal(cat_program,
                                                                               workdir))])

if __name__ == "__main__":
    sys.exit(main())
