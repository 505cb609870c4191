#!/usr/bin/env python3
"""Database files under git, set up as the README says:

    git config diff.korvid.textconv korvid-cat
    echo '*.bin diff=korvid' > .gitattributes

In a scratch repository with two commits of a database file and a third
change left in the work tree, `git log -p` and `git diff` must show the
changed entries as text lines, and without the setting git must see the
file as binary (so that the text comes from korvid-cat and nothing else).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import pack_line  # noqa: E402

CONSTANTS = "HAYSTACK_DEF_CONST,0.010000,0.010000,0.010000,0.010000,0.010000"
# Entry lines of 24 characters: a multiple of four, so that korvid-cat shows
# them without padding spaces and they read here as written.
FIRST = [CONSTANTS, "ka,Rome,2002-01-01,11:00", "kb,Oslo,2003-02-02,12:00",
         "kc,Bonn,2004-03-03,13:00"]
SECOND = [CONSTANTS, "ka,Rome,2002-01-01,11:30", "kb,Oslo,2003-02-02,12:00",
          "kc,Bonn,2004-03-03,13:00", "kd,Pisa,2005-04-04,14:00"]
THIRD = [CONSTANTS, "ka,Rome,2002-01-01,11:30", "kc,Bonn,2004-03-03,13:00",
         "kd,Pisa,2005-04-04,14:00"]


def write_database(path, lines):
    with open(path, "wb") as out:
        out.write(b"".join(pack_line(line) for line in lines))


def body_lines(patch):
    """The added, removed and context lines of a patch, without its headers."""
    lines = []
    for line in patch.splitlines():
        if line.startswith(("+++", "---", "@@", "diff ", "index ")):
            continue
        if line[:1] in ("+", "-", " "):
            lines.append(line)
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cat-program", required=True)
    parser.add_argument("--git", default="git")
    args = parser.parse_args()

    top = tempfile.mkdtemp(prefix="korvid-git-")
    # A repository of its own under a home of its own: no user or system
    # setting may take part. korvid-cat is found on PATH, as the README's
    # one-word setting expects.
    env = dict(os.environ, HOME=top, GIT_CONFIG_NOSYSTEM="1", LC_ALL="C",
               PATH=os.path.dirname(os.path.abspath(args.cat_program)) + os.pathsep +
               os.environ.get("PATH", ""))
    repo = os.path.join(top, "repo")
    os.mkdir(repo)

    def git(*command):
        result = subprocess.run([args.git, *command], cwd=repo, env=env, capture_output=True,
                                text=True, timeout=120)
        if result.returncode != 0:
            sys.exit(f"git {' '.join(command)} failed: {result.stderr}")
        return result.stdout

    failures = []

    def expect(what, actual, wanted):
        if actual != wanted:
            failures.append(f"{what}:\n  actual   {actual!r}\n  expected {wanted!r}")

    try:
        git("init", "-q")
        git("config", "user.name", "korvid tests")
        git("config", "user.email", "tests@korvid.invalid")
        database = os.path.join(repo, "stations.bin")
        write_database(database, FIRST)
        git("add", "stations.bin")
        git("commit", "-q", "-m", "first")
        write_database(database, SECOND)
        git("commit", "-q", "-a", "-m", "second")
        write_database(database, THIRD)

        # Without the setting the file is binary to git.
        expect("git diff without the setting", "Binary files" in git("diff"), True)

        git("config", "diff.korvid.textconv", "korvid-cat")
        with open(os.path.join(repo, ".gitattributes"), "w") as attributes:
            attributes.write("*.bin diff=korvid\n")

        expect("git log -p, the second commit", body_lines(git("log", "-p", "-1", "--format=")),
               [" " + CONSTANTS + " ",
                "-ka,Rome,2002-01-01,11:00", "+ka,Rome,2002-01-01,11:30",
                " kb,Oslo,2003-02-02,12:00", " kc,Bonn,2004-03-03,13:00",
                "+kd,Pisa,2005-04-04,14:00"])
        expect("git log -p, the first commit",
               body_lines(git("log", "-p", "--format=", "HEAD~1", "-1")),
               ["+" + line + (" " if line == CONSTANTS else "") for line in FIRST])
        expect("git diff, the change in the work tree", body_lines(git("diff")),
               [" " + CONSTANTS + " ", " ka,Rome,2002-01-01,11:30", "-kb,Oslo,2003-02-02,12:00",
                " kc,Bonn,2004-03-03,13:00", " kd,Pisa,2005-04-04,14:00"])
    finally:
        shutil.rmtree(top, ignore_errors=True)

    for failure in failures:
        print("FAIL " + failure)
    print(f"git textconv: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
