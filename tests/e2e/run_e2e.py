#!/usr/bin/env python3
"""Runs korvid end to end: each case names the command line, the files present
and the text on standard input, and gives the exact standard output, the exit
status and the bytes of the files afterwards.

Case files (cases/*.json) hold a list of cases:
  name            what the case shows
  program         "korvid" (the default) or "korvid-cat"
  steps           several runs in the same folder, one after the other, each
                  with its own program, args, stdin, stdout, stderr, status
  args            arguments after the program name
  text_encoding   "utf-8": standard input is encoded, and standard output
                  and error are decoded, as UTF-8 (a byte that is no UTF-8
                  as a surrogate escape, \\udcXX for the byte XX), so that
                  names in any script compare as written; the default is
                  Latin-1, one character a byte (for every step of a
                  case that has steps)
  stdin           text on standard input (then end of input)
  stdin_file      a file of the folder whose bytes are standard input instead
  stdin_from      a file or device opened as standard input (/dev/zero)
  files           name -> content, present before the run
  dirs            directories present before the run
  stdout          exact standard output ("\\n" line ends; the Windows build's
                  "\\r\\n" are normalised); stdout_posix / stdout_windows
                  override it for one build
  stderr          exact standard error, normalised like stdout (unchecked if absent)
  status          exit status (default 0)
  expect_files    name -> content after the run, or "unchanged"
  absent          names that must not exist after the run
  listing         folder -> the names it holds after the run, hidden ones
                  too, as shell patterns: each name matches one of them and
                  each matches a name (for names that hold a process id)
  builds          the builds the case runs in (default both)
  fsize_limit     RLIMIT_FSIZE in bytes for the run (POSIX build only)
  fifos           names of FIFOs made before the run (with no writer)
  fifo_writers    name -> content: a FIFO made before the run that a writer
                  fills once the program opens it (POSIX build only)
  stdout_to       a file standard output goes to instead of a pipe, such as
                  /dev/full (stdout is not checked; POSIX build only)
  sigpipe_ignored true: the program starts with SIGPIPE ignored
  memory_limit    RLIMIT_AS in bytes for the run (POSIX build only; not run
                  under the sanitizers, whose shadow memory needs far more)
  links           name -> target of symbolic links made before the run
  hard_links      name -> a file of the folder: another name made for it
                  (a hard link) before the run
  modes           name -> permission bits (an octal text) set before the run
  stdout_closed   true: standard output is a pipe whose reader has already
                  gone, so every write to it fails (stdout is not checked)
  stdout_fd_closed  true: the program starts with descriptor 1 closed
                  (stdout is not checked)
  owners          name -> user id given to the file (or link) before the run
                  (POSIX build only, run as root)
  as_user         the user id the program runs as (POSIX build only, as root;
                  the folder is then open to it). The build tree may lie
                  where that user cannot reach it (a clone in root's home,
                  or under mktemp -d): such runs use copies of the programs
                  in a folder the user can reach, and are skipped, with the
                  reason printed, when there is none
  inject          a system-call fault or signal strace injects into the run,
                  as strace's -e inject= takes it (POSIX build only;
                  skipped, with the reason printed, where strace cannot
                  inject)
  inject_path     a file of the folder: inject meets only the system calls
                  on it (strace -P)
  xattrs          name -> {attribute: hex value} set before the run
  chattr          name -> file attribute flags chattr sets before the run
                  ("+i", "+a"; as root), taken off after it
  bind_mounts     name -> the file of the folder mounted over it (mount
                  --bind) before the run, unmounted after it (POSIX build
                  only; skipped, with the reason printed, where mounting is
                  not allowed)
  sockets         names of Unix domain sockets made before the run
  expect_xattrs   name -> {attribute: hex value} that the file has afterwards

With --compare-with, every case that runs in both builds runs once with each
program, and the two runs must leave the same files, byte for byte, and show
the same text.

A content is {"lines": [...]} (text lines packed as korvid stores them),
{"hex": "..."}, {"text": "..."} or a concatenation {"parts": [content, ...]};
a file of files may also be {"zeros": N}, N zero bytes that take no room on
the disk (a sparse file), never compared as "unchanged".
A text is Latin-1, one byte a character, unless it has an "encoding", a
Python codec name: "utf-8", "utf-8-sig" (with a byte order mark), "utf-16"
(little-endian with its mark), "utf-16-be" (no mark: begin the text with
\\ufeff for one), "cp1252" and so on.

Names (of files, links, folders, and in args) are file-system texts: UTF-8
on the disk, byte for byte, and a surrogate escape \\udcXX for a byte XX
that is no UTF-8 (a Latin-1 name of the POSIX build). The Windows build runs
under wine with LANG=C.UTF-8, so that wine takes the names as UTF-8 and
its ANSI code page is 1252: a program that took its names through that
code page would meet the best fit of a name, not the name.

Database files are packed here by an encoder of its own, independent of the
program's, so that both must agree on every byte.
"""
import argparse
import difflib
import fnmatch
import json
import os
import resource
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading

RADIX = 91
OFFSET = 32
TERMINATOR = b"\n}\n"


def pack_group(chars):
    digits = []
    for c in chars:
        code = ord(c) if isinstance(c, str) else c
        if code < 32 or code > 127:
            code = 32
        digits.append(code - OFFSET)
    value = ((digits[0] * RADIX + digits[1]) * RADIX + digits[2]) * RADIX + digits[3]
    return value.to_bytes(4, "big")


def pack_line(text):
    """One stored line: the text and its line feed in groups of four, padded
    with spaces, then the terminator."""
    plain = text + "\n"
    padded = plain + " " * (-len(plain) % 4)
    data = b"".join(pack_group(padded[i:i + 4]) for i in range(0, len(padded), 4))
    return data + TERMINATOR


def content_bytes(content):
    if "lines" in content:
        return b"".join(pack_line(line) for line in content["lines"])
    if "hex" in content:
        return bytes.fromhex(content["hex"])
    if "text" in content:
        return content["text"].encode(content.get("encoding", "latin-1"))
    if "parts" in content:
        return b"".join(content_bytes(part) for part in content["parts"])
    raise ValueError(f"unknown content {content!r}")


def prepare_files(case, workdir):
    for directory in case.get("dirs", []):
        os.makedirs(os.path.join(workdir, directory), exist_ok=True)
    before = {}
    for name, content in case.get("files", {}).items():
        path = os.path.join(workdir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if "zeros" in content:
            with open(path, "wb") as out:
                out.truncate(content["zeros"])
            continue
        data = content_bytes(content)
        with open(path, "wb") as out:
            out.write(data)
        before[name] = data
    for name in case.get("fifos", []):
        os.mkfifo(os.path.join(workdir, name))
    for name, target in case.get("links", {}).items():
        os.symlink(target, os.path.join(workdir, name))
    for name, target in case.get("hard_links", {}).items():
        os.link(os.path.join(workdir, target), os.path.join(workdir, name))
    for name, mode in case.get("modes", {}).items():
        os.chmod(os.path.join(workdir, name), int(mode, 8))
    for name, attributes in case.get("xattrs", {}).items():
        for attribute, value in attributes.items():
            os.setxattr(os.path.join(workdir, name), attribute, bytes.fromhex(value))
    for name in case.get("sockets", []):
        with socket.socket(socket.AF_UNIX) as listener:
            listener.bind(os.path.join(workdir, name))
    for name, flags in case.get("chattr", {}).items():
        subprocess.run(["chattr", flags, os.path.join(workdir, name)], check=True)
    for name, owner in case.get("owners", {}).items():
        os.lchown(os.path.join(workdir, name), owner, -1)
    for name, source in case.get("bind_mounts", {}).items():
        subprocess.run(["mount", "--bind", os.path.join(workdir, source),
                        os.path.join(workdir, name)], check=True)
    if "as_user" in case:
        os.chmod(workdir, 0o777)
    return before


def fill_fifos(case, workdir):
    """Writers for the FIFOs of fifo_writers: each waits for the program to
    open its FIFO, then writes its content and closes it."""
    writers = []
    for name, content in case.get("fifo_writers", {}).items():
        path = os.path.join(workdir, name)
        if not os.path.exists(path):
            os.mkfifo(path)

        def write(path=path, data=content_bytes(content)):
            with open(path, "wb") as fifo:
                fifo.write(data)
        writer = threading.Thread(target=write, daemon=True)
        writer.start()
        writers.append(writer)
    return writers


def run_program(case, program, emulator, workdir):
    limit = case.get("fsize_limit")
    memory = case.get("memory_limit")

    user = case.get("as_user")

    def prepare_child():
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        if memory is not None:
            resource.setrlimit(resource.RLIMIT_AS, (memory, memory))
        if case.get("sigpipe_ignored"):
            signal.signal(signal.SIGPIPE, signal.SIG_IGN)
        if user is not None:
            os.setgroups([])
            os.setgid(user)
            os.setuid(user)
        if case.get("stdout_fd_closed"):
            os.close(1)

    command = emulator + [program] + case.get("args", [])
    environment = None
    if emulator:
        environment = {key: value for key, value in os.environ.items()
                       if key not in ("LC_ALL", "LC_CTYPE")}
        environment["LANG"] = "C.UTF-8"
    if "inject" in case:
        # An absolute path, which strace takes without a word about it.
        only = (["-P", os.path.realpath(os.path.join(workdir, case["inject_path"]))]
                if "inject_path" in case else [])
        command = (["strace", "-f", "-qq", "-o", "/dev/null"] + only +
                   ["-e", "inject=" + case["inject"]] + command)
        # The leak checker of a sanitized build cannot run under ptrace.
        environment = dict(environment or os.environ,
                           ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
    stdout_target = subprocess.PIPE
    if case.get("stdout_closed"):
        read_end, stdout_target = os.pipe()
        os.close(read_end)
    elif "stdout_to" in case:
        stdout_target = os.open(case["stdout_to"], os.O_WRONLY)
    writers = fill_fifos(case, workdir)
    try:
        encoding = case.get("text_encoding", "latin-1")
        stdin = case.get("stdin", "").encode(encoding)
        if "stdin_file" in case:
            with open(os.path.join(workdir, case["stdin_file"]), "rb") as f:
                stdin = f.read()
        stdin_arguments = {"input": stdin}
        if "stdin_from" in case:
            stdin_arguments = {"stdin": open(case["stdin_from"], "rb")}
        try:
            result = subprocess.run(command, cwd=workdir, stdout=stdout_target,
                                    stderr=subprocess.PIPE, preexec_fn=prepare_child,
                                    env=environment, timeout=120, **stdin_arguments)
        finally:
            if "stdin" in stdin_arguments:
                stdin_arguments["stdin"].close()
    finally:
        if stdout_target != subprocess.PIPE:
            os.close(stdout_target)
    for writer in writers:
        writer.join(timeout=1)
    stdout = (result.stdout or b"").decode(encoding, "surrogateescape").replace("\r\n", "\n")
    result.stderr = result.stderr.decode(encoding, "surrogateescape").replace("\r\n", "\n")
    return result, stdout


def describe_difference(name, actual, wanted):
    at = next((i for i, (a, w) in enumerate(zip(actual, wanted)) if a != w),
              min(len(actual), len(wanted)))
    start = max(0, at - 8)
    return (f"{name}: {len(actual)} bytes, expected {len(wanted)}; first difference at byte {at}:\n"
            f"    actual   ...{actual[start:at + 16].hex(' ')}\n"
            f"    expected ...{wanted[start:at + 16].hex(' ')}")


def check_step(step, result, stdout, build):
    failures = []
    expected = step.get(f"stdout_{build}", step.get("stdout"))
    if expected is not None and stdout != expected:
        diff = difflib.unified_diff(expected.splitlines(True), stdout.splitlines(True),
                                    "expected", "actual")
        failures.append("standard output differs:\n" + "".join(diff) +
                        f"\nactual (repr): {stdout!r}")
    if "stderr" in step and result.stderr != step["stderr"]:
        failures.append(f"standard error differs: {result.stderr!r}\n    expected {step['stderr']!r}")
    status = step.get("status", 0)
    if result.returncode != status:
        failures.append(f"exit status {result.returncode}, expected {status}; "
                        f"stderr: {result.stderr!r}")
    return failures


def run_case(case, programs, emulator, build, workdir):
    before = prepare_files(case, workdir)
    failures = []
    steps = case.get("steps", [case])
    for number, step in enumerate(steps, 1):
        if "text_encoding" in case:
            step = dict({"text_encoding": case["text_encoding"]}, **step)
        program = programs[step.get("program", "korvid")]
        result, stdout = run_program(step, program, emulator, workdir)
        prefix = f"step {number}: " if len(steps) > 1 else ""
        failures += [prefix + failure for failure in check_step(step, result, stdout, build)]
    for name, content in case.get("expect_files", {}).items():
        path = os.path.join(workdir, name)
        if not os.path.isfile(path):
            failures.append(f"{name} is missing")
            continue
        with open(path, "rb") as f:
            actual = f.read()
        wanted = before.get(name) if content == "unchanged" else content_bytes(content)
        if actual != wanted:
            failures.append(describe_difference(name, actual, wanted))
    for name in case.get("absent", []):
        if os.path.lexists(os.path.join(workdir, name)):
            failures.append(f"{name} should not exist")
    for folder, patterns in case.get("listing", {}).items():
        names = sorted(os.listdir(os.path.join(workdir, folder)))
        if (any(not any(fnmatch.fnmatchcase(n, p) for p in patterns) for n in names) or
                any(not any(fnmatch.fnmatchcase(n, p) for n in names) for p in patterns)):
            failures.append(f"{folder} holds {names}, expected {patterns}")
    for name, attributes in case.get("expect_xattrs", {}).items():
        for attribute, value in attributes.items():
            try:
                actual = os.getxattr(os.path.join(workdir, name), attribute).hex()
            except OSError as error:
                actual = repr(error)
            if actual != value:
                failures.append(f"{name}: attribute {attribute} is {actual}, expected {value}")
    return failures


def undo_file_system_changes(case, workdir):
    """Takes the flags chattr set off again and unmounts what was mounted,
    so that the folder can go (and nothing is removed through a mount)."""
    for name, flags in case.get("chattr", {}).items():
        if os.path.lexists(os.path.join(workdir, name)):
            subprocess.run(["chattr", "-" + flags[1:], os.path.join(workdir, name)], check=False)
    for name in case.get("bind_mounts", {}):
        path = os.path.join(workdir, name)
        # os.path.ismount does not know a file mounted over another on the
        # same file system: the system's own list of mounts tells.
        while is_mounted(path):
            if subprocess.run(["umount", path], check=False).returncode != 0:
                raise RuntimeError(f"cannot unmount {path}; {workdir} is left as it is")


def is_mounted(path):
    """Whether something is mounted at path (a file or a folder)."""
    with open("/proc/self/mountinfo") as mounts:
        # The fifth field is the mount point, with a space, tab, line feed or
        # backslash written as an octal escape.
        points = [line.split()[4] for line in mounts]
    escaped = "".join(f"\\{ord(c):03o}" if c in " \t\n\\" else c
                      for c in os.path.realpath(path))
    return escaped in points


ROOT_ONLY = ("owners", "as_user", "chattr", "bind_mounts")


def uses(case, field):
    return any(field in step for step in [case] + case.get("steps", []))


def bind_mounts_refused():
    """Why no file can be mounted over another here (a container without
    the right to mount), or None when one can."""
    folder = tempfile.mkdtemp(prefix="korvid-e2e-mount-")
    try:
        for name in ("source", "target"):
            open(os.path.join(folder, name), "wb").close()
        mounted = subprocess.run(["mount", "--bind", os.path.join(folder, "source"),
                                  os.path.join(folder, "target")], capture_output=True, text=True)
        if mounted.returncode != 0:
            return "mount --bind is not allowed here: " + mounted.stderr.strip()
        subprocess.run(["umount", os.path.join(folder, "target")], check=True)
        return None
    except OSError as error:
        return f"mount cannot be run: {error}"
    finally:
        shutil.rmtree(folder, ignore_errors=True)


class OtherUserPrograms:
    """Copies of the programs that another user can run. The build tree may
    lie where no other user can reach it (a clone in root's home, which is
    0700, or under mktemp -d): runs as another user then start the copies,
    in a folder of their own under the first temporary folder that user can
    reach, and work in folders made beside it. Made when first needed."""

    def __init__(self, programs):
        self.programs = programs
        self.made = {}  # user -> (copies, base folder, reason when none)
        self.folders = []

    def for_user(self, user):
        """(programs, base folder, None), or (None, None, why there are none)."""
        if user not in self.made:
            self.made[user] = self._copy_for(user)
        return self.made[user]

    def _copy_for(self, user):
        candidates = []
        for base in (tempfile.gettempdir(), "/tmp", "/var/tmp", "/dev/shm"):
            if os.path.isdir(base) and os.path.realpath(base) not in candidates:
                candidates.append(os.path.realpath(base))
        for base in candidates:
            folder = tempfile.mkdtemp(prefix="korvid-e2e-programs-", dir=base)
            self.folders.append(folder)
            os.chmod(folder, 0o755)
            copies = {}
            for name, program in self.programs.items():
                copies[name] = os.path.join(folder, os.path.basename(program))
                shutil.copy2(program, copies[name])
                os.chmod(copies[name], 0o755)
            if self._runs_as(user, copies["korvid"]):
                return copies, base, None
        return None, None, (f"user {user} can reach no temporary folder to run the programs "
                            f"from (tried {', '.join(candidates)})")

    @staticmethod
    def _runs_as(user, program):
        def become_user():
            os.setgroups([])
            os.setgid(user)
            os.setuid(user)
        try:
            result = subprocess.run([program, "--version"], preexec_fn=become_user,
                                    capture_output=True, cwd="/", timeout=120)
        except (OSError, subprocess.SubprocessError):
            return False
        return result.returncode == 0

    def remove(self):
        for folder in self.folders:
            shutil.rmtree(folder, ignore_errors=True)


def tree_bytes(top):
    tree = {}
    for folder, _, names in os.walk(top):
        for name in names:
            path = os.path.join(folder, name)
            if os.path.islink(path):
                tree[os.path.relpath(path, top)] = ("link to", os.readlink(path))
            elif os.path.isfile(path):
                with open(path, "rb") as f:
                    tree[os.path.relpath(path, top)] = f.read()
            else:
                tree[os.path.relpath(path, top)] = ("not a file",)
    return tree


def compare_builds(case, program, emulator, other_program, workdirs):
    runs = []
    for command_program, command_emulator, workdir in ((program, emulator, workdirs[0]),
                                                       (other_program, [], workdirs[1])):
        prepare_files(case, workdir)
        result, stdout = run_program(case, command_program, command_emulator, workdir)
        runs.append((result.returncode, stdout, tree_bytes(workdir), result.stderr))
    failures = []
    if runs[0][:2] != runs[1][:2]:
        failures.append(f"status or text differ: {runs[0][:2]!r} vs {runs[1][:2]!r}"
                        f" (standard error: {runs[0][3]!r} vs {runs[1][3]!r})")
    if runs[0][2] != runs[1][2]:
        names = sorted(set(runs[0][2]) | set(runs[1][2]))
        differing = [n for n in names if runs[0][2].get(n) != runs[1][2].get(n)]
        failures.append(f"files differ between the builds: {differing}")
    return failures


def load_cases(paths):
    cases = []
    for path in paths:
        files = sorted(os.path.join(path, f) for f in os.listdir(path) if f.endswith(".json")) \
            if os.path.isdir(path) else [path]
        for file in files:
            with open(file, encoding="utf-8") as f:
                for case in json.load(f):
                    case["source"] = os.path.basename(file)
                    cases.append(case)
    return cases


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--cat-program", required=True, help="korvid-cat of the same build")
    parser.add_argument("--emulator", default="")
    parser.add_argument("--build", choices=["posix", "windows"], required=True)
    parser.add_argument("--compare-with", help="another build's program")
    parser.add_argument("--sanitized", action="store_true",
                        help="the programs are built with the sanitizers")
    parser.add_argument("cases", nargs="+")
    args = parser.parse_args()
    emulator = [args.emulator] if args.emulator else []

    build_programs = {"korvid": os.path.abspath(args.program),
                      "korvid-cat": os.path.abspath(args.cat_program)}
    other_user_programs = OtherUserPrograms(build_programs)
    try:
        return run_cases(args, emulator, build_programs, other_user_programs)
    finally:
        other_user_programs.remove()


def runs_in(case, args):
    """Whether the case belongs to this run at all (its build, a case the
    builds can be compared on, memory limits outside the sanitizers)."""
    builds = case.get("builds", ["posix", "windows"])
    steps = case.get("steps", [case])
    programs_used = {step.get("program", "korvid") for step in steps}
    comparable = len(builds) == 2 and "steps" not in case and programs_used == {"korvid"}
    return not (args.build not in builds or (args.compare_with and not comparable) or
                (args.sanitized and any("memory_limit" in step for step in steps)))


def injection_refused():
    """Why strace cannot inject into a program here (no strace, or a
    container that forbids ptrace), or None when it can."""
    try:
        traced = subprocess.run(["strace", "-f", "-qq", "-o", "/dev/null", "-e",
                                 "inject=getpid:retval=1", "true"],
                                capture_output=True, text=True, timeout=120)
    except (OSError, subprocess.SubprocessError) as error:
        return f"strace cannot be run: {error}"
    if traced.returncode != 0:
        return "strace cannot inject here: " + traced.stderr.strip()
    return None


class OnceCheck:
    """Whether something can be done here, found out once by check (a
    function that gives why not, or None)."""

    def __init__(self, check):
        self.check = check
        self.tried = False
        self.refused = None

    def reason(self):
        if not self.tried:
            self.refused, self.tried = self.check(), True
        return self.refused


def run_cases(args, emulator, build_programs, other_user_programs):
    passed = failed = skipped = 0
    mounts = OnceCheck(bind_mounts_refused)
    injections = OnceCheck(injection_refused)
    for case in load_cases(args.cases):
        if not runs_in(case, args):
            skipped += 1
            continue
        needs_root = [field for field in ROOT_ONLY if uses(case, field)]
        users = {step["as_user"] for step in case.get("steps", [case]) if "as_user" in step}
        programs, workdir_base, reason = build_programs, None, None
        if needs_root and os.geteuid() != 0:
            reason = f"{needs_root[0]} needs root"
        elif uses(case, "bind_mounts"):
            reason = mounts.reason()
        elif uses(case, "inject"):
            reason = injections.reason()
        elif len(users) > 1:
            reason = "runs as more than one other user"
        elif users:
            programs, workdir_base, reason = other_user_programs.for_user(users.pop())
        if reason is not None:
            print(f"SKIP {case['source']}: {case['name']}: {reason}")
            skipped += 1
            continue
        workdirs = [tempfile.mkdtemp(prefix="korvid-e2e-", dir=workdir_base) for _ in range(2)]
        try:
            if args.compare_with:
                failures = compare_builds(case, programs["korvid"], emulator,
                                          os.path.abspath(args.compare_with), workdirs)
            else:
                failures = run_case(case, programs, emulator, args.build, workdirs[0])
        finally:
            for workdir in workdirs:
                undo_file_system_changes(case, workdir)
                shutil.rmtree(workdir, ignore_errors=True)
        if failures:
            failed += 1
            print(f"FAIL {case['source']}: {case['name']}")
            for failure in failures:
                print("  " + failure.replace("\n", "\n  "))
        else:
            passed += 1
    print(f"e2e ({args.build}): {passed} passed, {failed} failed, {skipped} skipped")
    return 1 if failed or passed == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
