#!/usr/bin/env python3
"""Database files under git, set up as docs/git.md says:

    git config diff.korvid.textconv 'korvid-cat --textconv'
    echo '*.bin diff=korvid' > .gitattributes

In a scratch repository with two commits of a database file and a third
change left in the work tree, `git log -p` and `git diff` must show the
changed entries as text lines, and without the setting git must see the
file as binary (so that the text comes from korvid-cat and nothing else).
Then a damaged database and a .bin file that is no database at all are
committed and changed: the history must still show to its first commit,
with a marker line where a stored line reads as no text and a fingerprint
line for the other file, so that each change shows.

No line git shows ends in white space, whatever padding decoding leaves:
`git diff --check` is clean, and `git diff --color` marks no white space
as an error.
"""
import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import pack_line  # noqa: E402

CONSTANTS = "HAYSTACK_DEF_CONST,0.010000,0.010000,0.010000,0.010000,0.010000"
# Lines of every length, so that decoding leaves one to three padding
# spaces after some of them (the constants line, "kd"), and none after
# others.
FIRST = [CONSTANTS, "ka,Rome,2002-01-01,11:00", "kb,Oslo,2003-02-02,12:00",
         "kc,Bonn,2004-03-03,13:00"]
SECOND = [CONSTANTS, "ka,Rome,2002-01-01,11:30", "kb,Oslo,2003-02-02,12:00",
          "kc,Bonn,2004-03-03,13:00", "kd,Pisa,2005-04-04,14:00:59"]
THIRD = [CONSTANTS, "ka,Rome,2002-01-01,11:30", "kc,Bonn,2004-03-03,13:00",
         "kd,Pisa,2005-04-04,14:00:59"]
# A colour git gives a white-space error (the default's red background).
WHITESPACE_ERROR_COLOUR = "\x1b[41m"


def write_database(path, lines, after=b""):
    with open(path, "wb") as out:
        out.write(b"".join(pack_line(line) for line in lines) + after)


# A stored line whose group no encoder writes, at the byte the four lines
# of THIRD end at (67 + 3 * 31).
DAMAGE = bytes.fromhex("80000000 02f3d726 0a7d0a")
DAMAGE_MARKER = "{korvid-cat: byte 160: a group begins with a byte above 4, which no encoder writes}"


def fingerprint(data):
    return ("{korvid-cat: not a database file: %d bytes, SHA-256 %s}"
            % (len(data), hashlib.sha256(data).hexdigest()))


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
    # setting may take part. korvid-cat is found on PATH, as docs/git.md's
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

        git("config", "diff.korvid.textconv", "korvid-cat --textconv")
        with open(os.path.join(repo, ".gitattributes"), "w") as attributes:
            attributes.write("*.bin diff=korvid\n")

        expect("git log -p, the second commit", body_lines(git("log", "-p", "-1", "--format=")),
               [" " + CONSTANTS,
                "-ka,Rome,2002-01-01,11:00", "+ka,Rome,2002-01-01,11:30",
                " kb,Oslo,2003-02-02,12:00", " kc,Bonn,2004-03-03,13:00",
                "+kd,Pisa,2005-04-04,14:00:59"])
        expect("git log -p, the first commit",
               body_lines(git("log", "-p", "--format=", "HEAD~1", "-1")),
               ["+" + line for line in FIRST])
        expect("git diff, the change in the work tree", body_lines(git("diff")),
               [" " + CONSTANTS, " ka,Rome,2002-01-01,11:30", "-kb,Oslo,2003-02-02,12:00",
                " kc,Bonn,2004-03-03,13:00", " kd,Pisa,2005-04-04,14:00:59"])
        expect("lines git shows that end in white space",
               [line for line in git("log", "-p").splitlines() + git("diff").splitlines()
                if line.rstrip() != line], [])
        expect("git diff --check", git("diff", "--check"), "")
        expect("white space git colours as an error",
               WHITESPACE_ERROR_COLOUR in git("-c", "color.diff=always", "diff") +
               git("-c", "color.diff=always", "log", "-p"), False)

        # A damaged database and a file that is no database, committed and
        # changed: every version shows, and so does every change.
        firmware = os.path.join(repo, "firmware.bin")
        old_image, new_image = bytes(range(256)) * 4, bytes(range(255, -1, -1)) * 4
        with open(firmware, "wb") as out:
            out.write(old_image)
        git("add", "firmware.bin")
        git("commit", "-q", "-a", "-m", "third")
        write_database(database, THIRD, DAMAGE + pack_line("ke,Graz,2006-05-05,15:00"))
        with open(firmware, "wb") as out:
            out.write(new_image)
        git("commit", "-q", "-a", "-m", "fourth")
        expect("git log -p, the damaged database and the other file",
               body_lines(git("log", "-p", "-1", "--format=")),
               ["-" + fingerprint(old_image), "+" + fingerprint(new_image),
                " ka,Rome,2002-01-01,11:30", " kc,Bonn,2004-03-03,13:00", " kd,Pisa,2005-04-04,14:00:59",
                "+" + DAMAGE_MARKER, "+ke,Graz,2006-05-05,15:00"])
        expect("git log -p shows the history to its first commit",
               git("log", "-p", "--format=%s").count("+ka,Rome,2002-01-01,11:00"), 1)
        write_database(database, THIRD, DAMAGE)
        expect("git diff of the damaged database in the work tree", body_lines(git("diff")),
               [" kc,Bonn,2004-03-03,13:00", " kd,Pisa,2005-04-04,14:00:59", " " + DAMAGE_MARKER,
                "-ke,Graz,2006-05-05,15:00"])
    finally:
        shutil.rmtree(top, ignore_errors=True)

    for failure in failures:
        print("FAIL " + failure)
    print(f"git textconv: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
