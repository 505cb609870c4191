#!/usr/bin/env python3
"""Database files merged by git, set up as docs/git.md says:

    echo '*.bin diff=korvid merge=korvid' > .gitattributes
    git config diff.korvid.textconv 'korvid-cat --textconv'
    git config merge.korvid.name 'korvid database files'
    git config merge.korvid.driver 'korvid-cat --merge3 %O %A %B --name %P'

In scratch repositories, real `git merge` runs of two branches: keys added
on both sides merge cleanly and the commit holds both; one key changed
differently on both sides stops with a conflict that names the file and the
key, the working file holding our version, and a last line per file counts
what is left; a deletion on one side is carried; with `--prefer latest` in
the driver line that conflict merges cleanly and is counted. Then the
docs/git.md's way to settle a conflict: the three stages, `--merge3 ... --ask`
answered on standard input, `git add`: every clean change of both sides is
kept, and only the conflicts are asked about, a deletion against a change
among them.
"""
import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import pack_line  # noqa: E402
from scenarios import run_scenarios  # noqa: E402

CONSTANTS = "HAYSTACK_DEF_CONST,0.010000,0.010000,0.010000,0.010000,0.010000"
# Entry lines of 24 characters: korvid-cat prints them as written.
BASE = [CONSTANTS, "ka,Rome,2002-01-01,11:00", "kb,Oslo,2003-02-02,12:00"]


class Repository:
    def __init__(self, top, git, cat_program, driver):
        self.git_program = git
        self.path = os.path.join(top, "repo")
        os.mkdir(self.path)
        # A repository of its own under a home of its own: no user or system
        # setting takes part. korvid-cat is found on PATH, as docs/git.md's
        # settings expect.
        self.env = dict(os.environ, HOME=top, GIT_CONFIG_NOSYSTEM="1", LC_ALL="C",
                        PATH=os.path.dirname(os.path.abspath(cat_program)) + os.pathsep +
                        os.environ.get("PATH", ""))
        self.git("init", "-q", "-b", "main")
        self.git("config", "user.name", "korvid tests")
        self.git("config", "user.email", "tests@korvid.invalid")
        self.git("config", "diff.korvid.textconv", "korvid-cat --textconv")
        self.git("config", "merge.korvid.name", "korvid database files")
        self.git("config", "merge.korvid.driver", driver)
        with open(os.path.join(self.path, ".gitattributes"), "w") as attributes:
            attributes.write("*.bin diff=korvid merge=korvid\n")
        self.commit(BASE, "base")

    def git(self, *command, check=True):
        result = subprocess.run([self.git_program, *command], cwd=self.path, env=self.env,
                                capture_output=True, text=True, timeout=120)
        if check and result.returncode != 0:
            raise AssertionError(f"git {' '.join(command)} failed: {result.stderr}")
        return result

    def commit(self, lines, message, name="stations.bin"):
        os.makedirs(os.path.dirname(os.path.join(self.path, name)), exist_ok=True)
        with open(os.path.join(self.path, name), "wb") as out:
            out.write(b"".join(pack_line(line) for line in lines))
        self.git("add", "-A")
        self.git("commit", "-q", "-m", message)

    def branches(self, ours, theirs, also=None):
        """main commits ours, the branch other commits theirs; then main
        merges other. also: {name: (ours, theirs)} of more files."""
        self.git("checkout", "-q", "-b", "other")
        for name, (_, their_lines) in (also or {}).items():
            self.commit(their_lines, "theirs", name)
        self.commit(theirs, "theirs")
        self.git("checkout", "-q", "main")
        for name, (our_lines, _) in (also or {}).items():
            self.commit(our_lines, "ours", name)
        self.commit(ours, "ours")
        return self.git("merge", "-q", "--no-edit", "other", check=False)

    def run(self, command, stdin=b""):
        return subprocess.run(command, cwd=self.path, env=self.env, input=stdin,
                              capture_output=True, timeout=120, shell=isinstance(command, str))

    def lines(self, revision=None, name="stations.bin"):
        """The database file as korvid-cat prints it, at revision or in the
        working tree."""
        if revision is None:
            with open(os.path.join(self.path, name), "rb") as f:
                data = f.read()
        else:
            data = subprocess.run([self.git_program, "show", f"{revision}:{name}"],
                                  cwd=self.path, env=self.env, capture_output=True,
                                  check=True).stdout
        printed = subprocess.run(["korvid-cat", "-"], input=data, env=self.env,
                                 capture_output=True, check=True).stdout.decode()
        return [line.rstrip() for line in printed.splitlines()]


def added_on_both_sides_merge_cleanly(repo):
    result = repo.branches(BASE + ["kc,Bonn,2004-03-03,13:00"], BASE + ["kd,Pisa,2005-04-04,14:00"])
    assert result.returncode == 0, result.stdout + result.stderr
    assert repo.lines("HEAD") == BASE + ["kc,Bonn,2004-03-03,13:00", "kd,Pisa,2005-04-04,14:00"], \
        repo.lines("HEAD")


def a_key_changed_on_both_sides_is_a_conflict_naming_the_file_and_it(repo):
    ours = [CONSTANTS, "ka,Rome,2002-01-01,11:30", "kb,Oslo,2003-02-02,12:00"]
    theirs = [CONSTANTS, "ka,Rome,2002-01-01,11:45", "kb,Oslo,2003-02-02,12:00"]
    other_base = [CONSTANTS, "kx,Graz,2001-01-01,10:00"]
    repo.commit(other_base, "another file", "archive/old.bin")
    result = repo.branches(ours, theirs, {"archive/old.bin": (
        [CONSTANTS, "kx,Graz,2001-01-01,10:30"], [CONSTANTS, "kx,Graz,2001-01-01,10:45"])})
    assert result.returncode != 0, "the merge went through"
    output = result.stdout + result.stderr
    assert "CONFLICT" in output and "stations.bin" in output, output
    for name, key, base, ours_value, theirs_value in (
            ("stations.bin", "ka", "Rome,2002-01-01,11:00", "Rome,2002-01-01,11:30",
             "Rome,2002-01-01,11:45"),
            ("archive/old.bin", "kx", "Graz,2001-01-01,10:00", "Graz,2001-01-01,10:30",
             "Graz,2001-01-01,10:45")):
        assert (f"korvid-cat: {name}: conflict {key}: base {base}, ours {ours_value}, "
                f"theirs {theirs_value}") in output, output
        assert (f"korvid-cat: {name}: 1 conflict left, ours kept; settle it with korvid-cat "
                f"--merge3 BASE OURS THEIRS -o {name} --ask") in output, output
    assert repo.lines() == ours, repo.lines()
    assert "stations.bin" in repo.git("diff", "--name-only", "--diff-filter=U").stdout


def a_deletion_on_one_side_is_carried(repo):
    result = repo.branches(BASE + ["kc,Bonn,2004-03-03,13:00"], [CONSTANTS, "kb,Oslo,2003-02-02,12:00"])
    assert result.returncode == 0, result.stdout + result.stderr
    assert repo.lines("HEAD") == [CONSTANTS, "kb,Oslo,2003-02-02,12:00", "kc,Bonn,2004-03-03,13:00"], \
        repo.lines("HEAD")


def prefer_latest_in_the_driver_settles_the_conflict_and_counts_it(repo):
    ours = [CONSTANTS, "ka,Rome,2002-01-01,11:30", "kb,Oslo,2003-02-02,12:00"]
    theirs = [CONSTANTS, "ka,Rome,2009-09-09,11:45", "kb,Oslo,2003-02-02,12:00"]
    result = repo.branches(ours, theirs)
    assert result.returncode == 0, result.stdout + result.stderr
    assert "korvid-cat: stations.bin: 1 conflict settled by --prefer latest" in result.stderr, \
        result.stderr
    assert repo.lines("HEAD") == theirs, repo.lines("HEAD")


def settle(repo, answers):
    """docs/git.md's way to settle the conflicts of stations.bin."""
    for stage, name in ((1, "base.bin"), (2, "ours.bin"), (3, "theirs.bin")):
        with open(os.path.join(repo.path, name), "wb") as out:
            out.write(repo.run([repo.git_program, "show", f":{stage}:stations.bin"]).stdout)
    result = repo.run(["korvid-cat", "--merge3", "base.bin", "ours.bin", "theirs.bin",
                       "-o", "stations.bin", "--ask"], answers)
    for name in ("base.bin", "ours.bin", "theirs.bin"):
        os.remove(os.path.join(repo.path, name))
    return result


def settling_a_conflict_keeps_every_clean_change_and_asks_only_about_the_conflicts(repo):
    base = [CONSTANTS, "ka,Rome,2002-01-01,11:00", "kb,Oslo,2003-02-02,12:00",
            "kc,Bonn,2004-03-03,13:00", "kd,Pisa,2005-04-04,14:00"]
    repo.commit(base, "four stations")
    # Ours deletes ka and changes kb and kd; theirs changes kb and adds kt.
    ours = [CONSTANTS, "kb,Oslo,2003-02-02,12:30", "kc,Bonn,2004-03-03,13:00",
            "kd,Pisa,2005-04-04,14:30"]
    theirs = base[:2] + ["kb,Oslo,2003-02-02,12:45"] + base[3:] + ["kt,Nice,2006-05-05,15:00"]
    result = repo.branches(ours, theirs)
    assert result.returncode != 0, "the merge went through"
    settled = settle(repo, b"2\n")
    output = settled.stdout.decode()
    assert settled.returncode == 0, (settled.returncode, output, settled.stderr)
    assert output.count("Please select 1 or 2") == 1, output
    assert ("Conflict in stations.bin for kb:\n   1. ours: location Oslo\n      date: 2003-02-02\n"
            "      time: 12:30\n   2. theirs: location Oslo\n      date: 2003-02-02\n"
            "      time: 12:45\n") in output, output
    repo.git("add", "stations.bin")
    repo.git("commit", "-q", "--no-edit")
    assert repo.lines("HEAD") == [CONSTANTS, "kb,Oslo,2003-02-02,12:45", "kc,Bonn,2004-03-03,13:00",
                                  "kd,Pisa,2005-04-04,14:30", "kt,Nice,2006-05-05,15:00"], \
        repo.lines("HEAD")


def settling_a_deletion_against_a_change_asks_with_deleted_as_one_side(repo):
    result = repo.branches([CONSTANTS, "kb,Oslo,2003-02-02,12:00"],
                           [CONSTANTS, "ka,Rome,2002-01-01,11:45", "kb,Oslo,2003-02-02,12:00"])
    assert result.returncode != 0, "the merge went through"
    unanswered = settle(repo, b"")
    assert unanswered.returncode == 2, unanswered.returncode
    assert repo.lines() == [CONSTANTS, "kb,Oslo,2003-02-02,12:00"], repo.lines()
    settled = settle(repo, b"3\n1\n")
    output = settled.stdout.decode()
    assert settled.returncode == 0, (settled.returncode, output, settled.stderr)
    assert "   1. ours: deleted\n   2. theirs: location Rome\n" in output, output
    assert output.count("Please select 1 or 2") == 2, output
    assert repo.lines() == [CONSTANTS, "kb,Oslo,2003-02-02,12:00"], repo.lines()


DRIVER = "korvid-cat --merge3 %O %A %B --name %P"
SCENARIOS = [
    (added_on_both_sides_merge_cleanly, DRIVER),
    (a_key_changed_on_both_sides_is_a_conflict_naming_the_file_and_it, DRIVER),
    (a_deletion_on_one_side_is_carried, DRIVER),
    (prefer_latest_in_the_driver_settles_the_conflict_and_counts_it, DRIVER + " --prefer latest"),
    (settling_a_conflict_keeps_every_clean_change_and_asks_only_about_the_conflicts, DRIVER),
    (settling_a_deletion_against_a_change_asks_with_deleted_as_one_side, DRIVER),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cat-program", required=True)
    parser.add_argument("--git", default="git")
    args = parser.parse_args()

    def in_repository(scenario, driver):
        return lambda top: scenario(Repository(top, args.git, args.cat_program, driver))

    return run_scenarios("git merge driver", [(scenario.__name__, in_repository(scenario, driver))
                                              for scenario, driver in SCENARIOS])

if __name__ == "__main__":
    sys.exit(main())
