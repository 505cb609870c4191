#!/usr/bin/env python3
"""Runs every shell example of the documents (README.md, docs/*.md) and
compares the output each one shows, so that a changed behaviour fails here
until its document follows.

Each document runs in a folder of its own: a fresh copy of the source
tree's examples/ in `examples/`, HOME an empty folder beside it, the built
programs first on the PATH. Its examples run in the order they stand, and
`cd` carries over from one to the next.

The fenced blocks, by their info string (a language, then markers):

  ```console     a session: a line `$ COMMAND` is run by bash (a line
                 ending in a backslash goes on in the next one); the lines
                 up to the next command are what it prints, standard output
                 and standard error together as a terminal shows them. A
                 line `...` stands for any lines. Trailing spaces and empty
                 lines at the end are not compared; neither is the exit
                 status (an example that matters shows it with `echo $?`).
                 A command followed by no lines prints nothing.
  ```sh          a script run by bash with `set -e`: it must end with
                 status 0; what it prints is not compared.
  ```doscon      a Command Prompt session (Windows build, under wine): a
                 line `> COMMAND` is run by cmd, the lines after it are
                 what it prints, compared as in console blocks.
  ```bat         a batch script (Windows build, under wine): must end with
                 status 0.
  ```text        not a command (a synopsis, a sample line): not run.
  ```LANG no-run a shell example that cannot run here (apt, a real git
                 remote, PowerShell, an installed package): not run, and
                 listed as skipped.

Any other fenced block, and a block without a language, fails the test:
every example is either run or marked.

  run_doc_examples.py --build posix --bin DIR [--bin DIR ...] --examples DIR DOC...
  run_doc_examples.py --build windows --bin DIR --wine WINE --examples DIR DOC...
"""

import argparse
import os
import pathlib
import pty
import re
import shutil
import subprocess
import sys
import tempfile

POSIX_LANGUAGES = {"console", "sh"}
WINDOWS_LANGUAGES = {"doscon", "bat"}
NOT_COMMANDS = {"text"}
NO_RUN = "no-run"


class Block:
    def __init__(self, document, line, language, markers, lines):
        self.document = document
        self.line = line
        self.language = language
        self.markers = markers
        self.lines = lines

    def where(self):
        return f"{self.document.name}:{self.line}"


def fenced_blocks(path):
    """The fenced blocks of a Markdown file, with the line each begins on."""
    blocks = []
    opening = None
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        fence = re.match(r"^```(.*)$", line)
        if opening is None:
            if fence:
                opening = (number, fence.group(1).split(), [])
        elif fence and not fence.group(1).strip():
            start, info, body = opening
            blocks.append(Block(path, start, info[0] if info else "", info[1:], body))
            opening = None
        else:
            opening[2].append(line)
    if opening is not None:
        raise SystemExit(f"{path.name}:{opening[0]}: a fenced block that is never closed")
    return blocks


def session(lines, prompt):
    """(command, expected lines) pairs of a session block."""
    steps = []
    continuing = False
    for line in lines:
        if continuing:
            steps[-1][0] += "\n" + line
        elif line.startswith(prompt):
            steps.append([line[len(prompt):], []])
        elif steps:
            steps[-1][1].append(line)
            continue
        else:
            raise ValueError(f"output before the first command: {line!r}")
        continuing = line.endswith("\\")
    return steps


def comparable(text):
    lines = [line.rstrip() for line in text.replace("\r\n", "\n").split("\n")]
    while lines and not lines[-1]:
        lines.pop()
    return lines


def matches(expected, actual):
    """Whether actual fits expected, where a line `...` stands for any lines."""
    if not expected:
        return not actual
    if expected[0] == "...":
        return any(matches(expected[1:], actual[skip:]) for skip in range(len(actual) + 1))
    return bool(actual) and expected[0] == actual[0] and matches(expected[1:], actual[1:])


class Runner:
    def __init__(self, args, document):
        self.args = args
        self.scratch = pathlib.Path(tempfile.mkdtemp(prefix="korvid-docs-"))
        self.cwd = self.scratch / "top"
        shutil.copytree(args.examples, self.cwd / "examples")
        home = self.scratch / "home"
        home.mkdir()
        self.state = self.scratch / "cwd"
        self.env = dict(os.environ)
        self.env.update({
            "HOME": str(home), "LC_ALL": "C.UTF-8", "TERM": "dumb",
            "PAGER": "cat", "GIT_PAGER": "cat", "GIT_CONFIG_NOSYSTEM": "1",
            "GIT_AUTHOR_NAME": "A U Thor", "GIT_AUTHOR_EMAIL": "author@example.org",
            "GIT_COMMITTER_NAME": "A U Thor", "GIT_COMMITTER_EMAIL": "author@example.org",
            "GIT_AUTHOR_DATE": "2024-01-01T12:00:00Z", "GIT_COMMITTER_DATE": "2024-01-01T12:00:00Z",
        })
        bins = [str(pathlib.Path(directory).resolve()) for directory in args.bin]
        if args.build == "posix":
            self.env["PATH"] = os.pathsep.join(bins + [os.environ.get("PATH", "")])
        else:
            self.env["WINEDEBUG"] = "-all"
            self.env["WINEPATH"] = ";".join("Z:" + directory.replace("/", "\\")
                                            for directory in bins)
        self.document = document

    def close(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    # ------------------------------------------------------------ POSIX
    def bash(self, command):
        """Runs command in bash on a pseudo-terminal (standard input empty),
        keeping the folder it ends in; gives its status and what it showed."""
        script = f"trap 'pwd > {self.state}' EXIT\n{command}\n"
        controller, terminal = pty.openpty()
        with open(os.devnull, "rb") as nothing:
            process = subprocess.Popen(["bash", "-c", script], cwd=self.cwd, env=self.env,
                                       stdin=nothing, stdout=terminal, stderr=terminal,
                                       start_new_session=True)
        os.close(terminal)
        shown = bytearray()
        while True:
            try:
                chunk = os.read(controller, 65536)
            except OSError:
                break
            if not chunk:
                break
            shown += chunk
        os.close(controller)
        status = process.wait()
        if self.state.exists():
            self.cwd = pathlib.Path(self.state.read_text().strip())
        return status, shown.decode("utf-8", errors="replace")

    # ------------------------------------------------------------ Windows
    def cmd(self, lines):
        """Runs lines as a batch file under wine's cmd, keeping the folder it
        ends in; gives its status and what it printed."""
        script = self.scratch / "example.bat"
        state = "Z:" + str(self.state).replace("/", "\\")
        script.write_bytes(("\r\n".join(["@echo off"] + lines + [
            "set korvid_doc_status=%errorlevel%", f'cd > "{state}"',
            "exit /b %korvid_doc_status%"]) + "\r\n").encode())
        result = subprocess.run([self.args.wine, "cmd", "/c",
                                 "Z:" + str(script).replace("/", "\\")],
                                cwd=self.cwd, env=self.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if self.state.exists():
            folder = self.state.read_text(errors="replace").strip()
            self.cwd = pathlib.Path(folder.removeprefix("Z:").replace("\\", "/"))
        return result.returncode, result.stdout.decode("utf-8", errors="replace")

    # ------------------------------------------------------------ blocks
    def run_block(self, block):
        """The failures of one block, as texts."""
        if block.language in ("console", "doscon"):
            prompt = "$ " if block.language == "console" else "> "
            failures = []
            for command, expected in session(block.lines, prompt):
                if block.language == "console":
                    status, shown = self.bash(command)
                else:
                    status, shown = self.cmd([command])
                actual = comparable(shown)
                wanted = comparable("\n".join(expected))
                if not matches(wanted, actual):
                    failures.append(f"{block.where()}: `{command}` shows\n"
                                    + "\n".join("    " + line for line in actual)
                                    + "\n  where the document shows\n"
                                    + "\n".join("    " + line for line in wanted))
            return failures
        if block.language == "sh":
            status, shown = self.bash("set -e\n" + "\n".join(block.lines))
        else:
            status, shown = self.cmd(block.lines)
        if status != 0:
            return [f"{block.where()}: the script ends with status {status}:\n{shown}"]
        return []


def check_document(args, path):
    languages = POSIX_LANGUAGES if args.build == "posix" else WINDOWS_LANGUAGES
    runner = Runner(args, path)
    failures = []
    try:
        for block in fenced_blocks(path):
            known = POSIX_LANGUAGES | WINDOWS_LANGUAGES | {"powershell"}
            if block.language in NOT_COMMANDS:
                continue
            if NO_RUN in block.markers:
                if block.language not in known:
                    failures.append(f"{block.where()}: no-run on a block that is no shell example")
                print(f"skipped {block.where()} ({block.language} no-run)")
                continue
            if block.language not in known or block.language == "powershell":
                failures.append(f"{block.where()}: a ```{block.language} block is neither run "
                                f"nor marked: give it a language this test runs, text, or no-run")
                continue
            if block.language not in languages:
                continue
            try:
                block_failures = runner.run_block(block)
            except ValueError as error:
                block_failures = [f"{block.where()}: {error}"]
            print(f"{'FAILED' if block_failures else 'ran'} {block.where()} ({block.language})")
            failures += block_failures
    finally:
        runner.close()
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", choices=("posix", "windows"), required=True)
    parser.add_argument("--bin", action="append", required=True,
                        help="a folder of the built programs, put first on the PATH")
    parser.add_argument("--wine")
    parser.add_argument("--examples", required=True)
    parser.add_argument("documents", nargs="+")
    args = parser.parse_args()
    failures = []
    for document in args.documents:
        failures += check_document(args, pathlib.Path(document))
    for failure in failures:
        print(f"FAILED: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
