#!/usr/bin/env python3
"""The merge is walked in one place.

korvid's merge, korvid-cat's plan of it and korvid-cat's readings by key
take a run's inputs and a file's entries through the run library's walk
(merge_walk.h). The steps of that walk (reading a batch, making its lookups
ready, looking at an input name, the first input after the output) are
called in merge_walk.cpp alone: a call anywhere else is a second copy of the
loop, free to drift from the first. Tests and benchmarks of the steps
themselves may call them.

  one_merge_walk.py --sources ROOT
"""
import argparse
import pathlib
import re
import sys

WALK = pathlib.Path("korvid/run/merge_walk.cpp")
STEPS = ("fill_batch", "ready_batch_start", "ready_batch_ahead", "look_at_input",
         "first_input_after_output")
# Where each step is defined: a definition is no call.
DEFINED_IN = {
    "fill_batch": pathlib.Path("korvid/db/entry_batch.cpp"),
    "ready_batch_start": pathlib.Path("korvid/db/entry_batch.cpp"),
    "ready_batch_ahead": pathlib.Path("korvid/db/entry_batch.cpp"),
    "look_at_input": pathlib.Path("korvid/run/merge_rules.cpp"),
    "first_input_after_output": pathlib.Path("korvid/run/command_line.cpp"),
}
FOLDERS = ("korvid", "korvid-cat", "src", "fuzz")
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)


def calls(source, step):
    """The lines of source (comments left out) that use step as a call."""
    text = COMMENT.sub("", source)
    pattern = re.compile(r"\b" + step + r"\s*\(")
    return [number for number, line in enumerate(text.splitlines(), 1) if pattern.search(line)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sources", required=True, type=pathlib.Path)
    args = parser.parse_args()

    found_in_walk = set()
    strays = []
    for folder in FOLDERS:
        for path in sorted((args.sources / folder).rglob("*.cpp")):
            relative = path.relative_to(args.sources)
            source = path.read_text()
            for step in STEPS:
                lines = calls(source, step)
                if not lines:
                    continue
                if relative == WALK:
                    found_in_walk.add(step)
                elif relative != DEFINED_IN[step]:
                    strays += [f"{relative}:{line}: {step}" for line in lines]
    unseen = sorted(set(STEPS) - found_in_walk)
    if unseen:
        sys.exit(f"{WALK} calls none of {', '.join(unseen)}: the check looks in the wrong place")
    if strays:
        print("the merge's walk is copied outside " + str(WALK) + ":")
        print("\n".join(strays))
        sys.exit(1)
    print(f"{len(STEPS)} steps of the walk called in {WALK} alone")


if __name__ == "__main__":
    main()
