#!/usr/bin/env python3
"""A library's own headers are its own.

Each library keeps the headers others may include in its include/ folder,
and its own beside its sources. This takes, from the build's compile
commands, the way one source of every other library and of each program is
compiled, and asks the preprocessor what an include of each private header
would read there: it must find none of them. As a control, each library's
public headers must be found where its users compile. No source may reach
into another folder with an include of "../".

  private_headers.py --sources ROOT --compile-commands FILE
"""
import argparse
import json
import pathlib
import shlex
import subprocess
import sys
import tempfile

# Library folder -> the libraries it builds on, as the CMake files link them.
LIBRARIES = {
    "src/cmnUtility": [],
    "src/list": ["src/cmnUtility"],
    "korvid/db": ["src/list", "src/cmnUtility"],
    "korvid/run": ["korvid/db", "src/list", "src/cmnUtility"],
}
# Programs: their folder (their own sources directly in it) and what they link.
PROGRAMS = {
    "korvid": ["korvid/run", "korvid/db", "src/list", "src/cmnUtility"],
    "korvid-cat": ["korvid/run", "korvid/db", "src/list", "src/cmnUtility"],
}
SOURCE_FOLDERS = ["korvid", "korvid-cat", "src", "tests", "fuzz", "bench"]


def private_headers(root, folder):
    return sorted((root / folder).glob("*.h"))


def public_headers(root, folder):
    return sorted((root / folder / "include").glob("*.h"))


def consumer_command(commands, root, folder):
    """The compile command of one source directly in folder, from a shipped
    target's build (not a test build)."""
    for entry in commands:
        source = pathlib.Path(entry["file"])
        if source.parent == root / folder and "_testable" not in entry.get("output", ""):
            return entry
    sys.exit(f"no compile command for a source in {folder}")


def include_options(entry):
    """The -I, -isystem and -D options of a compile command."""
    words = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
    compiler, options = words[0], []
    for i, word in enumerate(words):
        if word in ("-I", "-isystem", "-D") and i + 1 < len(words):
            options += [word, words[i + 1]]
        elif word.startswith(("-I", "-isystem", "-D", "-std=")):
            options.append(word)
    return compiler, options


def reads(compiler, options, directory, header):
    """The files an include of header's name reads where the command
    compiles, or None when it finds no such header."""
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", dir=directory, delete=False) as probe:
        probe.write(f'#include "{header.name}"\n')
    try:
        done = subprocess.run([compiler, *options, "-x", "c++", "-M", probe.name],
                              capture_output=True, text=True, cwd=directory)
    finally:
        pathlib.Path(probe.name).unlink()
    if done.returncode != 0:
        return None
    return {pathlib.Path(word).resolve() for word in done.stdout.replace("\\\n", " ").split()[1:]}


def parent_includes(root):
    """Sources that include a file through "../"."""
    found = []
    for folder in SOURCE_FOLDERS:
        for path in (root / folder).rglob("*"):
            if path.suffix in (".cpp", ".h") and '#include "../' in path.read_text(errors="replace"):
                found.append(path)
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sources", required=True, type=pathlib.Path)
    parser.add_argument("--compile-commands", required=True)
    args = parser.parse_args()
    root = args.sources.resolve()
    commands = json.loads(pathlib.Path(args.compile_commands).read_text())

    problems = [f"{path}: includes through \"../\"" for path in parent_includes(root)]
    consumers = {**{folder: deps for folder, deps in LIBRARIES.items()}, **PROGRAMS}
    checked = 0
    for consumer, dependencies in consumers.items():
        entry = consumer_command(commands, root, consumer)
        compiler, options = include_options(entry)
        directory = entry["directory"]
        for library in LIBRARIES:
            if library == consumer:
                continue
            for header in private_headers(root, library):
                files = reads(compiler, options, directory, header)
                if files is not None and header.resolve() in files:
                    problems.append(f"{consumer} can include {library}'s own {header.name}")
                checked += 1
        for library in dependencies:
            for header in public_headers(root, library):
                files = reads(compiler, options, directory, header)
                if files is None or header.resolve() not in files:
                    problems.append(f"{consumer} cannot include {library}'s {header.name}")
                checked += 1
    for problem in problems:
        print(problem)
    if problems:
        sys.exit(1)
    print(f"{checked} includes looked at; every library's own headers are its own")


if __name__ == "__main__":
    main()
