#!/usr/bin/env python3
"""The shipped programs hold no test hook.

Every function that a library's *_test_seams.h header declares exists only
in the library's test build (compiled with KORVID_TEST_SEAMS). This reads
the hooks' names from those headers, finds each in the symbols of the test
builds (so that the check itself is shown to see them), and fails when any
is defined in a shipped program.

  hooks_not_shipped.py --nm NM --sources ROOT --testable LIB... --program EXE...
"""
import argparse
import pathlib
import re
import subprocess
import sys

DECLARATION = re.compile(r"^[A-Za-z_][\w\s\*&:<>]*?\b([A-Za-z_]\w*)\s*\(")


def hook_names(root):
    """The functions declared by every *_test_seams.h header under root."""
    names = set()
    for folder in ("korvid", "src"):
        for header in (root / folder).rglob("*_test_seams.h"):
            for line in header.read_text().splitlines():
                match = DECLARATION.match(line)
                if match and not line.lstrip().startswith(("//", "#")):
                    names.add(match.group(1))
    return names


def defined_functions(nm, path):
    """The names of the functions defined in the file at path, demangled
    and without their parameter lists."""
    listing = subprocess.run([nm, "-C", "--defined-only", path], capture_output=True,
                             text=True, check=True).stdout
    names = set()
    for line in listing.splitlines():
        parts = line.split(None, 2)
        if len(parts) == 3 and parts[1] in "Tt":
            names.add(parts[2].split("(")[0])
    return names


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--nm", required=True)
    parser.add_argument("--sources", required=True, type=pathlib.Path)
    parser.add_argument("--testable", nargs="+", required=True)
    parser.add_argument("--program", nargs="+", required=True)
    args = parser.parse_args()

    hooks = hook_names(args.sources)
    if not hooks:
        sys.exit("no test hooks found in any *_test_seams.h header")
    in_test_builds = set()
    for library in args.testable:
        in_test_builds |= defined_functions(args.nm, library) & hooks
    unseen = sorted(hooks - in_test_builds)
    if unseen:
        sys.exit(f"hooks declared but not found in the test builds: {', '.join(unseen)}")

    failed = False
    for program in args.program:
        shipped = sorted(defined_functions(args.nm, program) & hooks)
        if shipped:
            print(f"{program}: test hooks shipped: {', '.join(shipped)}")
            failed = True
    if failed:
        sys.exit(1)
    print(f"{len(hooks)} test hooks, none in {len(args.program)} shipped programs")


if __name__ == "__main__":
    main()
