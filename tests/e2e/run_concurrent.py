#!/usr/bin/env python3
"""Runs of korvid that meet other processes while they wait at the duplicate
menu: a second run on the same output, korvid-cat writing it, a program that
changes the output or re-points its link, a run killed outright or asked to
end.

Each scenario starts run A on an output holding one duplicate, reads its
standard output up to the menu's prompt (korvid flushes it before every
read), does what the scenario does, then answers A and checks A's exit
status, its last words and the files."""
import argparse
import os
import select
import signal
import shutil
import subprocess
import sys
import tempfile
import time

from run_e2e import pack_line
from scenarios import run_scenarios

CONST = "HAYSTACK_DEF_CONST,0.010000,0.010000,0.010000,0.010000,0.010000"
OLD = b"".join(pack_line(line) for line in [CONST, "k1,Oslo,2001-01-01,10:00"])
NEWER = b"".join(pack_line(line) for line in [CONST, "k1,Oslo,2009-09-09,10:00", "k2,Rome,2002-01-01,11:00"])
OTHER = b"".join(pack_line(line) for line in [CONST, "k9,written by another program"])
PROMPT = b"Select: "
WAIT_SECONDS = 60


class Run:
    def __init__(self, command, workdir, umask=None):
        self.process = subprocess.Popen(command, cwd=workdir, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        preexec_fn=None if umask is None else lambda: os.umask(umask))
        self.output = b""

    def wait_for(self, text):
        deadline = time.monotonic() + WAIT_SECONDS
        while text not in self.output:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.process.stdout], [], [], max(left, 0))
            if not ready:
                raise AssertionError(f"no {text!r} within {WAIT_SECONDS} s: {self.output!r}")
            chunk = os.read(self.process.stdout.fileno(), 65536)
            if not chunk:
                raise AssertionError(f"ended before {text!r}: {self.output!r}")
            self.output += chunk

    def end(self):
        """Waits for the end, standard input kept open so that it is no
        answer; gives the exit status and standard error."""
        self.process.wait(timeout=WAIT_SECONDS)
        _, errors = self.process.communicate(timeout=WAIT_SECONDS)
        return self.process.returncode, errors.decode("latin-1").replace("\r\n", "\n")

    def answer(self, text):
        out, _ = self.process.communicate(text.encode(), timeout=WAIT_SECONDS)
        self.output += out
        return self.process.returncode, self.output.decode("latin-1").replace("\r\n", "\n")


def stopped_process(log, process):
    """The id of the process that strace, writing its log to log, reports
    stopped by SIGSTOP (a stop that lasts until SIGCONT), once it does; None
    when process ends first. Looks at the log every hundredth of a second."""
    while process.poll() is None:
        if os.path.exists(log):
            with open(log) as lines:
                for line in lines:
                    if line.rstrip().endswith("--- stopped by SIGSTOP ---"):
                        return int(line.split()[0])
        time.sleep(0.01)
    return None


def read(workdir, name):
    with open(os.path.join(workdir, name), "rb") as f:
        return f.read()


def write(workdir, name, data):
    with open(os.path.join(workdir, name), "wb") as f:
        f.write(data)


class Scenarios:
    def __init__(self, program, cat_program, emulator, build, holder):
        self.command = emulator + [program]
        self.cat_command = emulator + [cat_program]
        self.holder_command = emulator + [holder] if holder else None
        self.build = build

    def hold_open(self, workdir, name, sharing=1):
        """Another program that holds name open for reading, sharing what the
        share bits say (1 reading, 2 writing, 4 deletion)."""
        holder = Run(self.holder_command + [name, str(sharing)], workdir)
        holder.wait_for(b"held")
        return holder

    def start_waiting(self, workdir, output="out.bin", umask=None):
        """Run A on output (OLD unless it exists) and newer.bin, waiting at the menu."""
        if not os.path.lexists(os.path.join(workdir, output)):
            write(workdir, output, OLD)
        write(workdir, "newer.bin", NEWER)
        run = Run(self.command + [output, "newer.bin"], workdir, umask)
        run.wait_for(PROMPT)
        return run

    def run_once(self, workdir, args, stdin=""):
        result = subprocess.run(self.command + args, cwd=workdir, input=stdin.encode(),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=WAIT_SECONDS)
        return result.returncode, result.stdout.decode("latin-1").replace("\r\n", "\n")

    def second_run_is_refused_while_the_first_waits(self, workdir):
        write(workdir, "b.bin", b"".join(pack_line(l) for l in [CONST, "kb,from run Bxyz"]))
        first = self.start_waiting(workdir)
        status, text = self.run_once(workdir, ["out.bin", "b.bin"])
        assert status == 1, (status, text)
        assert text == ("\n\nERROR: output file out.bin is being merged by another run; "
                        "nothing was merged.\n"), repr(text)
        assert read(workdir, "out.bin") == OLD
        status, text = first.answer("1\n")
        assert status == 0, (status, text)
        assert read(workdir, "out.bin") == b"".join(
            pack_line(l) for l in [CONST + " ", "k1,Oslo,2009-09-09,10:00", "k2,Rome,2002-01-01,11:00"])
        # And once the first is done, the second may run.
        status, text = self.run_once(workdir, ["out.bin", "b.bin"])
        assert status == 0, (status, text)
        assert pack_line("kb,from run Bxyz") in read(workdir, "out.bin")

    def a_killed_run_leaves_no_lock_behind(self, workdir):
        first = self.start_waiting(workdir)
        first.process.kill()
        first.process.wait(timeout=WAIT_SECONDS)
        status, text = self.run_once(workdir, ["out.bin", "newer.bin"], "1\n")
        assert status == 0, (status, text)
        assert pack_line("k2,Rome,2002-01-01,11:00") in read(workdir, "out.bin")

    def an_output_changed_meanwhile_is_not_replaced(self, workdir):
        first = self.start_waiting(workdir)
        write(workdir, "out.bin", OTHER)
        status, text = first.answer("1\n")
        assert status == 1, (status, text)
        assert text.endswith("\n WRITE the MERGED BINARY file out.bin\n\n\nERROR: output file "
                             "out.bin was changed by another program during the merge; it was "
                             "not replaced.\n"), repr(text)
        assert read(workdir, "out.bin") == OTHER
        assert sorted(os.listdir(workdir)) == ["newer.bin", "out.bin"], os.listdir(workdir)

    def posix_a_link_repointed_meanwhile_leads_nowhere_new(self, workdir):
        write(workdir, "legit.bin", OLD)
        write(workdir, "important.txt", b"not a database")
        os.symlink("legit.bin", os.path.join(workdir, "x.bin"))
        first = self.start_waiting(workdir, "x.bin")
        os.remove(os.path.join(workdir, "x.bin"))
        os.symlink("important.txt", os.path.join(workdir, "x.bin"))
        status, text = first.answer("1\n")
        assert read(workdir, "important.txt") == b"not a database"
        assert os.readlink(os.path.join(workdir, "x.bin")) == "important.txt"
        if self.build == "posix":
            # The link was resolved once: the merge goes where it pointed then.
            assert status == 0, (status, text)
            assert pack_line("k2,Rome,2002-01-01,11:00") in read(workdir, "legit.bin")
        else:
            # The Windows build takes the name as it stands: it now names
            # another file, which it does not replace.
            assert status == 1, (status, text)
            assert "was changed by another program" in text, text
            assert read(workdir, "legit.bin") == OLD

    def an_output_edited_in_place_with_its_time_restored_is_not_replaced(self, workdir):
        first = self.start_waiting(workdir)
        path = os.path.join(workdir, "out.bin")
        before = os.stat(path)
        edited = OLD.replace(pack_line("k1,Oslo,2001-01-01,10:00"),
                             pack_line("k1,Bodo,2001-01-01,10:00"))
        assert len(edited) == len(OLD) and edited != OLD
        with open(path, "r+b") as f:
            f.write(edited)
        os.utime(path, ns=(before.st_atime_ns, before.st_mtime_ns))
        status, text = first.answer("1\n")
        assert status == 1, (status, text)
        assert "was changed by another program" in text, text
        assert read(workdir, "out.bin") == edited

    def two_long_names_alike_in_their_first_100_characters_do_not_block_each_other(self, workdir):
        first_name = "n" * 120 + "1.bin"
        second_name = "n" * 120 + "2.bin"
        first = self.start_waiting(workdir, first_name)
        write(workdir, "b.bin", b"".join(pack_line(l) for l in [CONST, "kb,from run Bxyz"]))
        status, text = self.run_once(workdir, [second_name, "b.bin"])
        assert status == 0, (status, text)
        assert pack_line("kb,from run Bxyz") in read(workdir, second_name)
        status, text = first.answer("1\n")
        assert status == 0, (status, text)
        assert not [n for n in os.listdir(workdir) if ".kv" in n], os.listdir(workdir)

    def posix_a_lock_is_removed_through_the_folder_it_was_taken_in(self, workdir):
        """The lock's folder is reached through a link that is re-pointed
        meanwhile: the run removes its own lock, never the file of that name
        in the folder the link leads to now."""
        for folder in ("first", "second"):
            os.mkdir(os.path.join(workdir, folder))
        write(workdir, "first/out.bin", OLD)
        write(workdir, "second/.out.bin.kvlock", b"")  # another run's lock
        os.symlink("first", os.path.join(workdir, "d"))
        first = self.start_waiting(workdir, "d/out.bin")
        assert os.path.exists(os.path.join(workdir, "first/.out.bin.kvlock"))
        os.remove(os.path.join(workdir, "d"))
        os.symlink("second", os.path.join(workdir, "d"))
        first.answer("1\n")
        assert os.path.exists(os.path.join(workdir, "second/.out.bin.kvlock"))
        assert not os.path.exists(os.path.join(workdir, "first/.out.bin.kvlock"))

    def _traced(self, workdir, injection, umask=None, log="/dev/null"):
        """A merge of newer.bin into out.bin (OLD) under strace, which does
        what injection says to its openat calls."""
        write(workdir, "out.bin", OLD)
        write(workdir, "newer.bin", NEWER)
        strace = ["strace", "-f", "-qq", "-o", log, "-e", "trace=openat", "-e",
                  "inject=openat:" + injection]
        # The leak checker of a sanitized build cannot run under ptrace.
        environment = dict(os.environ,
                           ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
        return subprocess.Popen(strace + self.command + ["out.bin", "newer.bin"], cwd=workdir,
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=environment,
                                preexec_fn=None if umask is None else lambda: os.umask(umask))

    def _creating_open(self, made, logs):
        """The number of the openat of a run (counted as strace counts them
        for when=) that creates the first file whose name begins with made,
        found by a run of its own, answered, in a folder of its own: the
        runs open the same files in the same order."""
        folder = tempfile.mkdtemp(prefix="korvid-concurrent-count-")
        try:
            log = os.path.join(logs, "count.log")
            run = self._traced(folder, "delay_exit=1", log=log)
            run.communicate(b"1\n", timeout=WAIT_SECONDS)
            with open(log) as lines:
                calls = [line for line in lines if "openat(" in line]
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        for number, call in enumerate(calls, 1):
            if '"' + made in call and "O_CREAT" in call:
                return number
        raise AssertionError(f"no run opened {made}: {calls}")

    def _interrupted_after_creating(self, workdir, made, umask=None):
        """A run that strace stops (SIGSTOP) just after it has made the file
        whose name begins with made, then interrupted (SIGINT) and let go:
        the interrupt comes, however busy the machine, while the file exists
        and before the run could name it for removal. Gives the run's
        standard error."""
        logs = tempfile.mkdtemp(prefix="korvid-concurrent-strace-")
        try:
            stop = f"signal=SIGSTOP:when={self._creating_open(made, logs)}"
            log = os.path.join(logs, "run.log")
            process = self._traced(workdir, stop, umask, log=log)
            korvid = stopped_process(log, process)
            assert korvid is not None, f"the run ended unstopped: {process.communicate()}"
            made_there = [n for n in os.listdir(workdir) if n.startswith(made)]
            assert made_there, f"stopped before {made} was made: {os.listdir(workdir)}"
            os.kill(korvid, signal.SIGINT)
            os.kill(korvid, signal.SIGCONT)
            _, errors = process.communicate(timeout=WAIT_SECONDS)
        finally:
            shutil.rmtree(logs, ignore_errors=True)
        return errors.decode()

    def posix_an_interrupt_as_a_new_file_is_made_leaves_nothing_behind(self, workdir):
        """The interrupt comes while the new file exists but before the run
        could name it for removal: it must wait for that and then remove it."""
        self._interrupted_after_creating(workdir, ".out.bin.kvnew-")
        assert sorted(os.listdir(workdir)) == ["newer.bin", "out.bin"], os.listdir(workdir)
        assert read(workdir, "out.bin") == OLD

    def posix_an_interrupt_as_the_lock_file_is_made_leaves_nothing_behind(self, workdir):
        """As the new file above, the lock file: made under a umask that
        would keep others out, and interrupted before it could be named for
        removal, it must still be removed, and the run say what it left."""
        errors = self._interrupted_after_creating(workdir, ".out.bin.kvlock", umask=0o077)
        assert errors == "korvid: interrupted; out.bin was not replaced.\n", errors
        assert sorted(os.listdir(workdir)) == ["newer.bin", "out.bin"], os.listdir(workdir)
        assert read(workdir, "out.bin") == OLD

    def posix_a_lock_file_made_under_a_strict_umask_is_readable_by_all(self, workdir):
        first = self.start_waiting(workdir, umask=0o077)
        mode = os.stat(os.path.join(workdir, ".out.bin.kvlock")).st_mode & 0o777
        assert mode == 0o644, oct(mode)
        status, text = first.answer("1\n")
        assert status == 0, (status, text)

    def a_run_asked_to_end_removes_its_lock_and_ends_so(self, workdir):
        first = self.start_waiting(workdir)
        assert ".out.bin.kvlock" in os.listdir(workdir)
        first.process.send_signal(signal.SIGTERM)
        status, errors = first.end()
        assert status == -signal.SIGTERM, status
        assert errors == "korvid: interrupted; out.bin was not replaced.\n", repr(errors)
        assert sorted(os.listdir(workdir)) == ["newer.bin", "out.bin"], os.listdir(workdir)
        assert read(workdir, "out.bin") == OLD

    def korvid_cat_meets_the_lock_of_a_waiting_run(self, workdir):
        first = self.start_waiting(workdir)
        result = subprocess.run(self.cat_command + ["--pack", "-o", "out.bin"], cwd=workdir,
                                input=b"k9,from korvid-cat\n", capture_output=True,
                                timeout=WAIT_SECONDS)
        errors = result.stderr.decode("latin-1").replace("\r\n", "\n")
        assert result.returncode == 1, (result.returncode, errors)
        assert errors == ("korvid-cat: output file out.bin is being merged by another run; "
                          "nothing was written\n"), repr(errors)
        assert read(workdir, "out.bin") == OLD
        status, text = first.answer("1\n")
        assert status == 0, (status, text)

    def windows_an_output_held_open_by_another_program_is_refused_before_any_question(
            self, workdir):
        """Whatever the other program shares, deletion among it: the rename
        replaces no file that is open."""
        write(workdir, "out.bin", OLD)
        write(workdir, "newer.bin", NEWER)
        for sharing in (1, 3, 5, 7):
            holder = self.hold_open(workdir, "out.bin", sharing)
            status, text = self.run_once(workdir, ["out.bin", "newer.bin"], "1\n")
            cat = subprocess.run(self.cat_command + ["--pack", "-o", "out.bin"], cwd=workdir,
                                 input=b"k9,from korvid-cat\n", capture_output=True,
                                 timeout=WAIT_SECONDS)
            holder.answer("")
            assert status == 1, (sharing, status, text)
            assert text == ("\n\nERROR: output file out.bin is held open by another program "
                            "that keeps it from being replaced; nothing was merged.\n"), \
                (sharing, text)
            errors = cat.stderr.decode("latin-1").replace("\r\n", "\n")
            assert cat.returncode == 1 and errors == (
                "korvid-cat: output file out.bin is held open by another program that keeps it "
                "from being replaced; nothing was written\n"), (sharing, cat.returncode, errors)
            assert read(workdir, "out.bin") == OLD, sharing
            assert sorted(os.listdir(workdir)) == ["newer.bin", "out.bin"], os.listdir(workdir)

    def windows_an_output_held_without_sharing_reading_says_why_it_cannot_be_read(self, workdir):
        """The merge's words stay; standard error says why, as for an input."""
        write(workdir, "out.bin", OLD)
        write(workdir, "newer.bin", NEWER)
        for sharing in (0, 4):
            holder = self.hold_open(workdir, "out.bin", sharing)
            result = subprocess.run(self.command + ["out.bin", "newer.bin"], cwd=workdir,
                                    input=b"1\n", capture_output=True, timeout=WAIT_SECONDS)
            holder.answer("")
            text = result.stdout.decode("latin-1").replace("\r\n", "\n")
            errors = result.stderr.decode("latin-1").replace("\r\n", "\n")
            assert result.returncode == 1, (sharing, result.returncode, text, errors)
            assert text == ("\n\nERROR: output file out.bin cannot be read; nothing was "
                            "merged.\n"), (sharing, text)
            assert errors == "korvid: out.bin: is held open by another program\n", (sharing, errors)
            assert read(workdir, "out.bin") == OLD, sharing
            assert sorted(os.listdir(workdir)) == ["newer.bin", "out.bin"], os.listdir(workdir)

    def windows_a_save_that_another_program_blocks_late_leaves_nothing_beside(self, workdir):
        first = self.start_waiting(workdir)
        holder = self.hold_open(workdir, "out.bin")
        status, text = first.answer("1\n")
        holder.answer("")
        assert status == 1, (status, text)
        assert "ERROR: could not save the merged file out.bin: renaming over the old file" in text, \
            text
        assert read(workdir, "out.bin") == OLD
        assert sorted(os.listdir(workdir)) == ["newer.bin", "out.bin"], os.listdir(workdir)

    def an_interrupt_says_what_it_left(self, workdir):
        first = self.start_waiting(workdir)
        first.process.send_signal(signal.SIGINT)
        status, errors = first.end()
        # Under wine the console's Ctrl-C reaches the Windows build, which
        # ends with 128 and the number of SIGINT, as a shell reports it.
        assert status == (-signal.SIGINT if self.build == "posix" else 130), status
        assert errors == "korvid: interrupted; out.bin was not replaced.\n", repr(errors)
        assert sorted(os.listdir(workdir)) == ["newer.bin", "out.bin"], os.listdir(workdir)
        assert read(workdir, "out.bin") == OLD


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--cat-program", required=True, help="korvid-cat of the same build")
    parser.add_argument("--emulator", default="")
    parser.add_argument("--build", choices=["posix", "windows"], required=True)
    parser.add_argument("--holder", help="the Windows build's program that holds a file open")
    args = parser.parse_args()
    scenarios = Scenarios(os.path.abspath(args.program), os.path.abspath(args.cat_program),
                          [args.emulator] if args.emulator else [], args.build,
                          os.path.abspath(args.holder) if args.holder else None)
    names = [name for name in dir(Scenarios) if not name.startswith("_") and
             name not in ("start_waiting", "run_once", "hold_open")]
    if args.build == "posix":
        names = [name for name in names if not name.startswith("windows_")]
    if args.build == "windows":
        # Under wine SIGTERM ends the process without its console handler
        # (the lock file goes with the process); SIGINT reaches the handler.
        names.remove("a_run_asked_to_end_removes_its_lock_and_ends_so")
        names = [name for name in names if not name.startswith("posix_")]
    return run_scenarios(f"concurrent ({args.build})",
                         [(name, getattr(scenarios, name)) for name in names])


if __name__ == "__main__":
    sys.exit(main())
