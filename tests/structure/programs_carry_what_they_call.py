#!/usr/bin/env python3
"""The shipped programs carry only what they call.

A function of the libraries that a program holds but never calls is
weight it ships for another program: korvid would carry what korvid-cat
reads standard input with or takes its output by, or what the fuzz targets
build whole database images with, and the shared modules offer more (the
list's other orders and searches, the common module's helpers) than either
program uses. This walks each program's machine code from its entry: the
calls and the addresses its functions take, and every function whose
address the program's data holds (tables of functions, vtables, the
initialisers). Every function of the libraries that the walk does not
reach fails the test, with the programs that do call it named.

The fix it asks for is the linker's: every function and datum is compiled
into a section of its own and the programs are linked keeping only the
sections something reaches. That is the honest fix for a library whose
units serve several callers: moving each function a second program uses
into a unit of its own would split files by who calls them, not by what
they do (the loading of a file and of a pipe share their reading; the list
is one container with one set of operations), and a function added
tomorrow for korvid-cat alone would creep back into korvid unseen. This
test is what sees it.

  programs_carry_what_they_call.py --nm NM --objdump OBJDUMP --readelf READELF
      --libraries LIB.a... --program EXE...
"""
import argparse
import re
import subprocess
import sys

HEAD = re.compile(r"^([0-9a-f]+) <([^<>]+)>:$")
REFERENCE = re.compile(r"<([^<>+]+)(?:\+0x[0-9a-f]+)?>")
ENTRIES = ("main", "_start", "_init", "_fini")


def run(*command):
    return subprocess.run(command, capture_output=True, text=True, check=True).stdout


def functions(nm, path):
    """The functions defined in the file at path, with their addresses;
    names mangled, so that no name holds the brackets the disassembly puts
    around them."""
    found = []
    for line in run(nm, "--defined-only", path).splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "TtWw":
            found.append((int(parts[0], 16), parts[2]))
    return found


def calls(objdump, program):
    """Each function of program with the functions it calls or takes the
    address of."""
    graph = {}
    current = None
    for line in run(objdump, "-d", "--no-show-raw-insn", program).splitlines():
        head = HEAD.match(line)
        if head:
            current = head.group(2)
            graph.setdefault(current, set())
        elif current is not None and "\t" in line:
            graph[current].update(REFERENCE.findall(line.split("\t", 1)[1]))
    return graph


def held_in_data(readelf, program, by_address):
    """The functions whose addresses the program's data holds: a
    position-independent program relocates each such address at start."""
    held = set()
    for line in run(readelf, "-rW", program).splitlines():
        parts = line.split()
        if len(parts) >= 4 and "RELATIVE" in parts[2]:
            name = by_address.get(int(parts[3], 16))
            if name is not None:
                held.add(name)
    return held


def reached(args, program):
    """The functions program defines, and those its walk reaches. Names of
    one address (a constructor's or destructor's aliases) are one function:
    reaching one reaches all."""
    defined = functions(args.nm, program)
    by_address = dict(defined)
    graph = calls(args.objdump, program)
    todo = [name for name in ENTRIES if name in graph]
    todo += held_in_data(args.readelf, program, by_address)
    seen = set()
    while todo:
        name = todo.pop()
        if name not in seen:
            seen.add(name)
            todo.extend(graph.get(name, ()))
    addresses = {address for address, name in defined if name in seen}
    seen |= {name for address, name in defined if address in addresses}
    return {name for _, name in defined}, seen


def demangled(names):
    return run("c++filt", *names).splitlines() if names else []


def main():
    parser = argparse.ArgumentParser()
    for tool in ("--nm", "--objdump", "--readelf"):
        parser.add_argument(tool, required=True)
    parser.add_argument("--libraries", nargs="+", required=True)
    parser.add_argument("--program", nargs="+", required=True)
    args = parser.parse_args()

    ours = set()
    for library in args.libraries:
        ours |= {name for _, name in functions(args.nm, library)}
    walks = {program: reached(args, program) for program in args.program}

    failed = False
    for program, (defined, seen) in walks.items():
        if "main" not in seen or len(seen & ours) < 10:
            sys.exit(f"{program}: the walk from main reached too little to be believed")
        idle = sorted((defined & ours) - seen)
        for name, shown in zip(idle, demangled(idle)):
            users = [other for other, (_, other_seen) in walks.items() if name in other_seen]
            print(f"{program}: carries {shown}, which it never calls"
                  f"{' (called by ' + ', '.join(users) + ')' if users else ''}")
            failed = True
    if failed:
        sys.exit(1)
    print(f"{len(args.program)} programs carry only the library functions they call")


if __name__ == "__main__":
    main()
