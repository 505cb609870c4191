#!/usr/bin/env python3
"""Database files merged by git, set up as the README says:

    echo '*.bin diff=korvid merge=korvid' > .gitattributes
    git config diff.korvid.textconv korvid-cat
    git config merge.korvid.name 'korvid database files'
    git config merge.korvid.driver 'korvid-cat --merge3 %O %A %B'

In scratch repositories, real `git merge` runs of two branches: keys added
on both sides merge cleanly and the commit holds both; one key changed
differently on both sides stops with a conflict that names the key, the
working file holding our version; a deletion on one side is carried; and
with `--prefer latest` in the driver line that conflict merges cleanly.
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
        # setting takes part. korvid-cat is found on PATH, as the README's
        # settings expect.
        self.env = dict(os.environ, HOME=top, GIT_CONFIG_NOSYSTEM="1", LC_ALL="C",
                        PATH=os.path.dirname(os.path.abspath(cat_program)) + os.pathsep +
                        os.environ.get("PATH", ""))
        self.git("init", "-q", "-b", "main")
        self.git("config", "user.name", "korvid tests")
        self.git("config", "user.email", "tests@korvid.invalid")
        self.git("config", "diff.korvid.textconv", "korvid-cat")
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

    def commit(self, lines, message):
        with open(os.path.join(self.path, "stations.bin"), "wb") as out:
            out.write(b"".join(pack_line(line) for line in lines))
        self.git("add", "-A")
        self.git("commit", "-q", "-m", message)

    def branches(self, ours, theirs):
        """main commits ours, the branch other commits theirs; then main
        merges other."""
        self.git("checkout", "-q", "-b", "other")
        self.commit(theirs, "theirs")
        self.git("checkout", "-q", "main")
        self.commit(ours, "ours")
        return self.git("merge", "-q", "--no-edit", "other", check=False)

    def lines(self, revision=None):
        """The database file as korvid-cat prints it, at revision or in the
        working tree."""
        if revision is None:
            with open(os.path.join(self.path, "stations.bin"), "rb") as f:
                data = f.read()
        else:
            data = subprocess.run([self.git_program, "show", f"{revision}:stations.bin"],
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


def a_key_changed_on_both_sides_is_a_conflict_naming_it(repo):
    ours = [CONSTANTS, "ka,Rome,2002-01-01,11:30", "kb,Oslo,2003-02-02,12:00"]
    theirs = [CONSTANTS, "ka,Rome,2002-01-01,11:45", "kb,Oslo,2003-02-02,12:00"]
    result = repo.branches(ours, theirs)
    assert result.returncode != 0, "the merge went through"
    output = result.stdout + result.stderr
    assert "CONFLICT" in output and "stations.bin" in output, output
    assert ("korvid-cat: conflict ka: base Rome,2002-01-01,11:00, ours Rome,2002-01-01,11:30, "
            "theirs Rome,2002-01-01,11:45") in output, output
    assert repo.lines() == ours, repo.lines()
    assert "stations.bin" in repo.git("diff", "--name-only", "--diff-filter=U").stdout


def a_deletion_on_one_side_is_carried(repo):
    result = repo.branches(BASE + ["kc,Bonn,2004-03-03,13:00"], [CONSTANTS, "kb,Oslo,2003-02-02,12:00"])
    assert result.returncode == 0, result.stdout + result.stderr
    assert repo.lines("HEAD") == [CONSTANTS, "kb,Oslo,2003-02-02,12:00", "kc,Bonn,2004-03-03,13:00"], \
        repo.lines("HEAD")


def prefer_latest_in_the_driver_settles_the_conflict(repo):
    ours = [CONSTANTS, "ka,Rome,2002-01-01,11:30", "kb,Oslo,2003-02-02,12:00"]
    theirs = [CONSTANTS, "ka,Rome,2009-09-09,11:45", "kb,Oslo,2003-02-02,12:00"]
    result = repo.branches(ours, theirs)
    assert result.returncode == 0, result.stdout + result.stderr
    assert repo.lines("HEAD") == theirs, repo.lines("HEAD")


SCENARIOS = [
    (added_on_both_sides_merge_cleanly, "korvid-cat --merge3 %O %A %B"),
    (a_key_changed_on_both_sides_is_a_conflict_naming_it, "korvid-cat --merge3 %O %A %B"),
    (a_deletion_on_one_side_is_carried, "korvid-cat --merge3 %O %A %B"),
    (prefer_latest_in_the_driver_settles_the_conflict,
     "korvid-cat --merge3 %O %A %B --prefer latest"),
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
