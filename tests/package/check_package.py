#!/usr/bin/env python3
"""Builds korvid's packages with CPack and checks them as a user and a
distribution would take them.

  check_package.py build --build-dir B --out-dir O
      cpack in B, every generator of the build, into O.
  check_package.py deb-lintian --out-dir O --lintian L
      lintian finds no error, warning or informational tag (the pedantic
      ones are shown).
  check_package.py deb-contents --out-dir O --source-dir S --version V --maintainer M
      exactly the expected files, with the bytes of their sources, and the
      control fields a distribution needs.
  check_package.py deb-installed --out-dir O --version V
      unpacked into a scratch root (the machine's packages untouched), the
      programs start and merge the shipped examples.
  check_package.py zip-contents --out-dir O --source-dir S --version V
      exactly the expected files, the documents readable on Windows, the
      programs' images with ASLR and no-execute data.
  check_package.py installer --out-dir O --version V --wine W
      under wine, in the prefix of $WINEPREFIX: silent installs with each
      PATH choice, upgrades that keep the PATH (given again or not), a
      refused option over an installation that leaves it as it was, the
      programs run from the installed place, and silent uninstalls, as
      docs/windows.md gives them, that leave nothing behind when they return
      (nor anything in the desktop's menus of the user's home: wine's menu
      builder is kept from running).
"""

import argparse
import gzip
import os
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

# The program whose --version the checks run from the installed place; it
# prints one line, "NAME VERSION", and ends with status 0.
VERSION_PROGRAM = "korvid"

HERE = pathlib.Path(__file__).resolve().parent
EXAMPLES = ["stations.bin", "north.bin", "south.bin", "inputs.txt", "merge.sql"]
# The guides the README links to, shipped beside it in the Debian package.
GUIDES = ["using.md", "git.md", "safety.md", "windows.md", "speed.md"]
# The answer to the duplicate menu when the examples are merged: every
# duplicate keeps the entry with the latest date.
MERGE_ANSWERS = b"1\n"
MERGE_STDOUT = (HERE / "examples_merge.out").read_bytes()
MERGED_LINES = (HERE / "examples_merged.txt").read_bytes()


class CheckFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CheckFailed(message)


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, check=False, **kwargs)


def expect_run(command, *, stdin=b"", stdout=None, status=0, **kwargs):
    """Runs command and fails unless it ends with status and, when given,
    prints exactly stdout."""
    result = run(command, input=stdin, **kwargs)
    shown = " ".join(str(part) for part in command)
    check(result.returncode == status,
          f"{shown}: status {result.returncode}, expected {status}\n"
          f"stdout: {result.stdout!r}\nstderr: {result.stderr!r}")
    if stdout is not None:
        check(result.stdout == stdout,
              f"{shown}: stdout differs\n  actual   {result.stdout!r}\n  expected {stdout!r}")
    return result


def one_package(out_dir, pattern):
    found = sorted(pathlib.Path(out_dir).glob(pattern))
    check(len(found) == 1, f"expected one {pattern} in {out_dir}, found {found}")
    return found[0]


def compare_sets(what, actual, expected):
    missing = sorted(set(expected) - set(actual))
    extra = sorted(set(actual) - set(expected))
    check(not missing and not extra,
          f"{what}: missing {missing}, unexpected {extra}")


def to_crlf(data):
    return data.replace(b"\n", b"\r\n")


# ---------------------------------------------------------------- building

def build(args):
    out = pathlib.Path(args.out_dir)
    shutil.rmtree(out, ignore_errors=True)
    result = run(["cpack", "-B", str(out)], cwd=args.build_dir)
    sys.stdout.buffer.write(result.stdout + result.stderr)
    check(result.returncode == 0, f"cpack failed with status {result.returncode}")


# ---------------------------------------------------------------- Debian

def deb_expected_files():
    doc = "usr/share/doc/korvid"
    return (["usr/bin/korvid", "usr/bin/korvid-cat",
             "usr/share/man/man1/korvid.1.gz", "usr/share/man/man1/korvid-cat.1.gz",
             f"{doc}/copyright", f"{doc}/changelog.gz", f"{doc}/README.md.gz"]
            + [f"{doc}/examples/{name}" for name in EXAMPLES]
            + [f"{doc}/docs/{name}.gz" for name in GUIDES])


def deb_lintian(args):
    deb = one_package(args.out_dir, "*.deb")
    check(args.lintian and os.access(args.lintian, os.X_OK),
          "lintian is not installed (scripts/install-deps.sh installs it)")
    # Pedantic tags are shown but do not fail the check; errors, warnings and
    # informational tags (the missing hardening ones among them) do.
    result = run([args.lintian, "--pedantic", "--display-info", "--fail-on", "none",
                  "--tag-display-limit", "0", str(deb)])
    report = result.stdout.decode()
    print(report, end="")
    check(result.returncode == 0,
          f"lintian failed (status {result.returncode}): {result.stderr.decode()}")
    failing = [line for line in report.splitlines() if re.match(r"[EWI]: ", line)]
    check(not failing, "lintian tags:\n" + "\n".join(failing))


def deb_field(deb, name):
    return run(["dpkg-deb", "--field", str(deb), name]).stdout.decode().rstrip("\n")


def deb_contents(args):
    deb = one_package(args.out_dir, "*.deb")
    check(re.fullmatch(rf"korvid_{re.escape(args.version)}_[a-z0-9]+\.deb", deb.name),
          f"unexpected package name {deb.name}")

    listing = expect_run(["dpkg-deb", "--contents", str(deb)]).stdout.decode()
    files = [line.split()[-1].removeprefix("./") for line in listing.splitlines()
             if line.startswith("-")]
    compare_sets(f"{deb.name} files", files, deb_expected_files())

    check(deb_field(deb, "Package") == "korvid", "Package field")
    check(deb_field(deb, "Version") == args.version, "Version field")
    check(deb_field(deb, "Maintainer") == args.maintainer,
          f"Maintainer is {deb_field(deb, 'Maintainer')!r}, not {args.maintainer!r}")
    description = deb_field(deb, "Description").split("\n")
    check(len(description) > 2 and description[1].strip(),
          f"no extended description: {description}")
    # Every dependency carries the lowest version that has what the
    # programs use (dpkg-shlibdeps), the C library among them: installed
    # on an older system, the package must be refused, not fail to start.
    depends = [item.strip() for item in deb_field(deb, "Depends").split(",")]
    check("libc6" in [item.split()[0] for item in depends], f"no libc6 in {depends}")
    for item in depends:
        check(re.fullmatch(r"[a-z0-9.+-]+ \(>= [0-9][^)]*\)", item),
              f"dependency without a version: {item!r} (Depends: {depends})")

    with tempfile.TemporaryDirectory() as scratch:
        root = pathlib.Path(scratch)
        expect_run(["dpkg-deb", "-x", str(deb), str(root)])
        source = pathlib.Path(args.source_dir)
        doc = root / "usr/share/doc/korvid"
        shipped = {
            root / "usr/share/man/man1/korvid.1.gz": source / "man/korvid.1",
            root / "usr/share/man/man1/korvid-cat.1.gz": source / "man/korvid-cat.1",
            doc / "README.md.gz": source / "README.md",
        }
        shipped.update({doc / "docs" / f"{name}.gz": source / "docs" / name for name in GUIDES})
        for packed, original in shipped.items():
            check(gzip.decompress(packed.read_bytes()) == original.read_bytes(),
                  f"{packed.relative_to(root)} is not {original.name}")
        for name in EXAMPLES:
            check((doc / "examples" / name).read_bytes()
                  == (source / "examples" / name).read_bytes(), f"example {name} differs")
        changelog = gzip.decompress((doc / "changelog.gz").read_bytes()).decode()
        check(changelog.startswith(f"korvid ({args.version}) "),
              f"changelog's newest entry is not {args.version}: {changelog[:60]!r}")
        check(f"\n -- {args.maintainer}  " in changelog, "changelog entry not signed by the maintainer")
        copyright_text = (doc / "copyright").read_text()
        check(copyright_text.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"),
            "copyright is not in the machine-readable format")
        licence = (source / "LICENSE").read_text()
        permission = licence[licence.index("Permission is hereby granted"):].strip()
        shipped_licence = "\n".join("" if line == " ." else line[1:] for line in
                                    copyright_text.split("License: Expat\n", 1)[1]
                                    .rstrip("\n").split("\n"))
        check(shipped_licence == permission, "copyright's licence text is not LICENSE's")


def deb_installed(args):
    deb = one_package(args.out_dir, "*.deb")
    with tempfile.TemporaryDirectory() as scratch:
        root = pathlib.Path(scratch) / "root"
        expect_run(["dpkg", "-x", str(deb), str(root)])
        bindir = root / "usr/bin"
        expect_run([bindir / VERSION_PROGRAM, "--version"],
                   stdout=f"{VERSION_PROGRAM} {args.version}\n".encode())

        work = pathlib.Path(scratch) / "work"
        shutil.copytree(root / "usr/share/doc/korvid/examples", work)
        expect_run([bindir / "korvid", "stations.bin", "-f", "inputs.txt"], cwd=work,
                   stdin=MERGE_ANSWERS, stdout=MERGE_STDOUT)
        expect_run([bindir / "korvid-cat", "stations.bin"], cwd=work, stdout=MERGED_LINES)


# ---------------------------------------------------------------- Windows

def windows_expected_files():
    return (["bin/korvid.exe", "bin/korvid-cat.exe", "README.txt", "LICENSE.txt",
             "doc/korvid.html", "doc/korvid-cat.html"]
            + [f"examples/{name}" for name in EXAMPLES])


# IMAGE_DLLCHARACTERISTICS_: a random base, 64-bit included; no code
# executed from data pages.
PE_HARDENING = {"HIGH_ENTROPY_VA": 0x0020, "DYNAMIC_BASE": 0x0040, "NX_COMPAT": 0x0100}


def pe_dll_characteristics(image):
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    check(image[pe:pe + 4] == b"PE\0\0", "not a PE image")
    optional = pe + 24
    check(struct.unpack_from("<H", image, optional)[0] == 0x20B, "not a PE32+ image")
    return struct.unpack_from("<H", image, optional + 70)[0]


def zip_contents(args):
    top = f"korvid-{args.version}-win64"
    archive = one_package(args.out_dir, "*.zip")
    check(archive.name == f"{top}.zip", f"unexpected zip name {archive.name}")
    source = pathlib.Path(args.source_dir)
    with zipfile.ZipFile(archive) as packed:
        names = [name for name in packed.namelist() if not name.endswith("/")]
        compare_sets(archive.name, names, [f"{top}/{name}" for name in windows_expected_files()])

        def read(name):
            return packed.read(f"{top}/{name}")

        # Text for Notepad: CR LF line ends; the README, which is not all
        # ASCII, begins with the UTF-8 byte order mark.
        readme = read("README.txt")
        check(readme.startswith(b"\xef\xbb\xbf"), "README.txt has no UTF-8 byte order mark")
        check(readme[3:] == to_crlf((source / "packaging/windows/README.txt").read_bytes()),
              "README.txt is not packaging/windows/README.txt with CR LF line ends")
        check(read("LICENSE.txt") == to_crlf((source / "LICENSE").read_bytes()),
              "LICENSE.txt is not LICENSE with CR LF line ends")
        for page, title in (("korvid", "KORVID(1)"), ("korvid-cat", "KORVID-CAT(1)")):
            html = read(f"doc/{page}.html").decode()
            check(html.startswith("<!DOCTYPE html>") and f"<title>{title}</title>" in html
                  and "</html>" in html, f"doc/{page}.html is not the HTML manual page")
            check(not re.search(r"^\.(TH|SH|TP|PP|B|I)\b", html, re.M),
                  f"doc/{page}.html holds troff requests")
            # The Windows build's page: nothing of POSIX signals, sticky
            # folders, FIFOs or devices.
            posix_words = re.findall(r"SIGINT|SIGTERM|sticky|FIFO|/dev/", html)
            check(not posix_words, f"doc/{page}.html tells of the POSIX build: {posix_words}")
        check("Ctrl-Break" in read("doc/korvid.html").decode(),
              "doc/korvid.html does not tell of the Windows build's interrupts")
        for name in EXAMPLES:
            check(read(f"examples/{name}") == (source / "examples" / name).read_bytes(),
                  f"example {name} differs")
        for program in ("korvid", "korvid-cat"):
            flags = pe_dll_characteristics(read(f"bin/{program}.exe"))
            lacking = [name for name, bit in PE_HARDENING.items() if not flags & bit]
            check(not lacking, f"bin/{program}.exe lacks {lacking}")


def without_menu_builder(overrides):
    """WINEDLLOVERRIDES (overrides, or None) with wine's menu builder
    disabled, as scripts/wine-env.sh sets it."""
    if overrides and "winemenubuilder" in overrides:
        return overrides
    return (overrides + ";" if overrides else "") + "winemenubuilder.exe=d"


def desktop_menu_entries():
    """What wine's menu builder makes of korvid's Start menu entries in the
    desktop's menus of the user's home (XDG folders), which no uninstall
    removes."""
    home = pathlib.Path.home()
    data = pathlib.Path(os.environ.get("XDG_DATA_HOME") or home / ".local/share")
    config = pathlib.Path(os.environ.get("XDG_CONFIG_HOME") or home / ".config")
    found = (list((data / "applications/wine/Programs").glob("korvid*")) +
             list((data / "desktop-directories").glob("wine-Programs-korvid*")) +
             list((config / "menus/applications-merged").glob("wine-Programs-korvid*")))
    return sorted(str(path) for path in found)


class Wine:
    """The wine prefix of $WINEPREFIX, as the installer test sees it."""

    UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\korvid"
    VENDOR_KEY = r"HKLM\Software\korvid developers"
    SYSTEM_ENV = r"HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
    USER_ENV = r"HKCU\Environment"
    INSTALL_DIR = r"C:\Program Files\korvid"

    def __init__(self, wine, version):
        prefix = os.environ.get("WINEPREFIX")
        check(prefix, "WINEPREFIX is not set: source scripts/wine-env.sh and run wine_start first")
        # Every wine program the test starts, and those they start, inherit it.
        os.environ["WINEDLLOVERRIDES"] = without_menu_builder(os.environ.get("WINEDLLOVERRIDES"))
        self.wine = wine
        self.drive_c = pathlib.Path(prefix) / "drive_c"
        self.install_dir = self.drive_c / "Program Files/korvid"
        self.start_menu = (self.drive_c / "ProgramData/Microsoft/Windows/Start Menu/Programs"
                           / f"korvid {version}")

    def run(self, command, **kwargs):
        return run([self.wine] + [str(part) for part in command], **kwargs)

    def reg_value(self, key, name):
        """The value's data, or None when the key or the value is missing."""
        result = self.run(["reg", "query", key, "/v", name])
        if result.returncode != 0:
            return None
        for line in result.stdout.decode(errors="replace").splitlines():
            fields = line.strip().split(None, 2)
            if len(fields) >= 2 and fields[0].lower() == name.lower() and fields[1].startswith("REG_"):
                return fields[2] if len(fields) == 3 else ""
        return None

    def key_exists(self, key):
        return self.run(["reg", "query", key]).returncode == 0

    def paths(self):
        return {key: self.reg_value(key, "PATH") for key in (self.SYSTEM_ENV, self.USER_ENV)}

    def clear_leftovers(self, uninstall_lines):
        """Removes what an earlier, failed run of this test left installed."""
        if (self.install_dir.exists() or self.start_menu.exists()
                or self.key_exists(self.UNINSTALL_KEY) or self.key_exists(self.VENDOR_KEY)):
            print("removing an installation left by an earlier run")
            # Run as docs/windows.md runs it, in its folder, the uninstaller leaves
            # no copy of itself in the temporary folder.
            if (self.install_dir / "Uninstall.exe").exists():
                self.uninstall_and_wait(uninstall_lines)
            shutil.rmtree(self.install_dir, ignore_errors=True)
            shutil.rmtree(self.start_menu, ignore_errors=True)
            for key in (self.UNINSTALL_KEY, self.VENDOR_KEY):
                self.run(["reg", "delete", key, "/f"])
        # Left by a run whose wine still had its menu builder.
        for entry in desktop_menu_entries():
            print(f"removing {entry}, left in the desktop's menus by an earlier run")
            if os.path.isdir(entry):
                shutil.rmtree(entry)
            else:
                os.remove(entry)

    def uninstall_and_wait(self, lines):
        """The silent uninstall for scripts of docs/windows.md, its lines run by cmd as
        a user's batch file runs them: the uninstaller in its folder, so that
        it returns when it is done (_?=), then its own file and the folder,
        which it cannot remove while it runs. (Given to cmd as arguments,
        wine would quote the parameter `_?=C:\\Program Files\\korvid`, and the
        uninstaller would not see it.)"""
        script = self.drive_c / "korvid-uninstall.bat"
        script.write_bytes(("\r\n".join(lines) + "\r\n").encode())
        try:
            expect_run([self.wine, "cmd", "/c", r"C:\korvid-uninstall.bat"])
        finally:
            script.unlink()

    def temporary_uninstallers(self):
        """The copies of itself an uninstaller leaves when it relaunches."""
        return sorted(str(path) for path in self.drive_c.glob("**/Temp/~nsu*.tmp"))


def readme_uninstall_lines(source_dir):
    """The silent uninstall that docs/windows.md gives: the lines of its
    `bat` block that installs and uninstalls, after the installer's own
    line. (The documents' test leaves that block to this one.)"""
    text = (pathlib.Path(source_dir) / "docs/windows.md").read_text()
    blocks = [block.split("\n", 1)[1].split("```", 1)[0]
              for block in text.split("```bat")[1:]]
    found = [block for block in blocks if "Uninstall.exe" in block]
    check(len(found) == 1, f"docs/windows.md has {len(found)} bat blocks with Uninstall.exe, not 1")
    lines = [line for line in found[0].splitlines() if line.strip()]
    check(len(lines) == 3 and "Uninstall.exe" in lines[1] and "_?=" in lines[1],
          f"the silent uninstall of docs/windows.md is not where the test looks for it: {lines}")
    return lines[1:]


def installer(args):
    setup = one_package(args.out_dir, "*.exe")
    check(setup.name == f"korvid-{args.version}-win64.exe", f"unexpected installer {setup.name}")
    wine = Wine(args.wine, args.version)
    uninstall_lines = readme_uninstall_lines(args.source_dir)
    wine.clear_leftovers(uninstall_lines)
    bin_dir = Wine.INSTALL_DIR + r"\bin"

    # An unknown PATH choice is refused before anything is installed.
    expect_run([args.wine, setup, "/S", "/PATH=everywhere"], status=2)
    check(not wine.install_dir.exists() and not wine.key_exists(Wine.UNINSTALL_KEY),
          "a refused install left files or its uninstall key")

    # (the PATH choices of installs in a row, the PATH key that bin is on
    # after the last, or None): an install over an installed korvid first
    # removes that one, its PATH entry included, and an upgrade without a
    # choice keeps the one it replaces. A refused option in between leaves
    # the installation as it was.
    for options, gaining in (([None], None), (["/PATH=all"], Wine.SYSTEM_ENV),
                             (["/PATH=user"], Wine.USER_ENV),
                             (["/PATH=all", "/PATH=all"], Wine.SYSTEM_ENV),
                             (["/PATH=user", None], Wine.USER_ENV),
                             (["/PATH=all", "/PATH=both"], Wine.SYSTEM_ENV),
                             (["/PATH=all", "/PATH=no"], None)):
        step = " then ".join(option or "no /PATH option" for option in options)
        paths_before = wine.paths()
        for option in options:
            refused = option == "/PATH=both"
            expect_run([args.wine, setup, "/S"] + ([option] if option else []),
                       status=2 if refused else 0)

        installed = [str(path.relative_to(wine.install_dir).as_posix())
                     for path in wine.install_dir.rglob("*") if path.is_file()]
        compare_sets(f"{step}: {wine.install_dir}", installed,
                     windows_expected_files() + ["Uninstall.exe"])
        check(wine.reg_value(Wine.UNINSTALL_KEY, "UninstallString")
              == f'"{Wine.INSTALL_DIR}\\Uninstall.exe"', f"{step}: no uninstaller registered")
        check(wine.reg_value(Wine.UNINSTALL_KEY, "DisplayName") == f"korvid {args.version}",
              f"{step}: registered under another name")
        check((wine.start_menu / "korvid README.lnk").exists(), f"{step}: no Start menu entries")

        for key, before in paths_before.items():
            after = wine.paths()[key]
            if key == gaining:
                check(after is not None and bin_dir in after.split(";"),
                      f"{step}: {bin_dir} not on the PATH of {key}: {after!r}")
            else:
                check(after == before, f"{step}: PATH of {key} changed to {after!r}")

        # The programs from the installed place: through the PATH when the
        # install put them there (cmd finds them as a user's prompt would).
        version_line = f"{VERSION_PROGRAM} {args.version}\r\n".encode()
        if gaining:
            expect_run([args.wine, "cmd", "/c", f"{VERSION_PROGRAM} --version"],
                       stdout=version_line)
        installed_bin = wine.install_dir / "bin"
        expect_run([args.wine, installed_bin / f"{VERSION_PROGRAM}.exe", "--version"],
                   stdout=version_line)
        with tempfile.TemporaryDirectory() as work:
            for name in EXAMPLES:
                shutil.copy(wine.install_dir / "examples" / name, work)
            expect_run([args.wine, installed_bin / "korvid.exe", "stations.bin", "-f", "inputs.txt"],
                       cwd=work, stdin=MERGE_ANSWERS, stdout=to_crlf(MERGE_STDOUT))
            expect_run([args.wine, installed_bin / "korvid-cat.exe", "stations.bin"],
                       cwd=work, stdout=to_crlf(MERGED_LINES))

        # Checked at once: the uninstall is done when its command returns.
        temporary_before = wine.temporary_uninstallers()
        wine.uninstall_and_wait(uninstall_lines)
        check(not wine.install_dir.exists(),
              f"{step}: {wine.install_dir} still there after the uninstall")
        check(wine.temporary_uninstallers() == temporary_before,
              f"{step}: the uninstall left {wine.temporary_uninstallers()}")
        check(not wine.start_menu.exists(), f"{step}: {wine.start_menu} left behind")
        for key in (Wine.UNINSTALL_KEY, Wine.VENDOR_KEY):
            check(not wine.key_exists(key), f"{step}: registry key {key} left behind")
        check(wine.paths() == paths_before,
              f"{step}: PATH not restored: {wine.paths()} against {paths_before}")
        check(not desktop_menu_entries(),
              f"{step}: wine's menu builder left {desktop_menu_entries()} in the user's home")


def main():
    steps = {"build": build, "deb-lintian": deb_lintian, "deb-contents": deb_contents,
             "deb-installed": deb_installed, "zip-contents": zip_contents,
             "installer": installer}
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("step", choices=steps)
    parser.add_argument("--build-dir")
    parser.add_argument("--out-dir", required=True)
    parser.add_argument("--source-dir")
    parser.add_argument("--version")
    parser.add_argument("--maintainer")
    parser.add_argument("--lintian")
    parser.add_argument("--wine")
    args = parser.parse_args()
    try:
        steps[args.step](args)
    except CheckFailed as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        return 1
    print(f"{args.step}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
