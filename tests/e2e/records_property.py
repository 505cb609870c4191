#!/usr/bin/env python3
"""korvid-cat's records (--format csv|jsonl, --pack --from) against the
tools that read them and against korvid's own merges, on generated files:
an output (none, packed with or without constants, or written by korvid)
and inputs whose keys repeat within and across files (in other case too),
with identical repeats, other dates, dates of equal date numbers and odd
dates (korvid's date rule: three pieces between minus signs joined and read
as a leading integer), values of one to five fields, empty locations,
quotes and backslashes.

- The merge as a query: for standing choices 1 and 2, the records of the
  files korvid reads, imported by sqlite3 (.import --csv), run through
  examples/merge.sql and packed by `--pack --from csv` (and, turned into
  JSON Lines, by `--pack --from jsonl`), are the file korvid writes, byte
  for byte.
- Consumers: Python's csv and json modules, sqlite3 and jq read every
  record of printing, --check, --diff --all and --plan of those files, in
  both formats; CSV rows end in CR LF; the records say what the text forms
  say, with the text forms' exit statuses.
- Round trips: records exported and imported again give a file that prints
  the same and gives the same records; a file korvid wrote comes back byte
  for byte. A table of awkward lines and the legal rows of round_trip.py.

With --posix-cat (the Windows build's run), every record korvid-cat writes
is compared with what the POSIX build's korvid-cat writes, byte for byte.
"""
import argparse
import csv
import io
import json
import os
import random
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from round_trip import LEGAL, READ_AS_READERS  # noqa: E402
from run_e2e import pack_line  # noqa: E402  the suite's own encoder
from scenarios import run_scenarios  # noqa: E402

QUERY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples",
                     "merge.sql")
CHOICE_LINE = "SELECT 1 AS standing_choice"
CONST = "HAYSTACK_DEF_CONST,0.010000,0.010000,0.010000,0.010000,0.010000"
CASES = 24
TOOLS = {"sqlite3": "sqlite3", "jq": "jq"}

ODD_DATES = ["2001-03-02", "20010302", "2001-3-02", "03-02-2001", "2001-Mar-02", "", "  ",
             "+2001-01-01", " 2001-01-01", "2001 -01-01", "--2001--01--01", "2001-01-01-05",
             "99999999999-1-1", "2147483647", "2147483648", "0000002147483647", "-", "+", "++5",
             "x2001", "2001x-01-01", "20-01", "1999-12-31", "2030-01-01"]
LOCATIONS = ["Oslo", 'Tro"mso', "a\\b", "Bodo", "x y", ""]
TIMES = ["10:00", "", "23:59", "noon", "+5"]

AWKWARD = [
    ("quotes", ['k1,"quoted",2001-01-01,"x"', 'k"2,a,b,c', '"",a,b,c', 'k3,""""']),
    ("commas at the end of values", ["k1,a,b,", "k2,a,", "k3,a,b,c,", "k4,,,", "k5,,"]),
    ("backslashes", ["k1,\\,\\\\,\\n", "\\,x", "k2,a\\"]),
    ("every printable character",
     ["k" + "".join(chr(c) for c in range(32, 60) if chr(c) != ",") + ",x",
      "k2," + "".join(chr(c) for c in range(60, 123)) + ",y,z"]),
    ("empty and missing fields", ["k1,,2001-01-01,", "k2,a", "k3,a,b", "k4,a,b,c,d,e,f", "k5,"]),
    ("spaces inside and at the ends", ["k1, a , b , c", " k2,x", "k3,a  b,c  d,e", "k4,x,y,z "]),
    ("a constants line of its own", ["HAYSTACK_DEF_CONST,1,2,3,4,5", "k1,a,b,c"]),
    ("a constants line korvid has padded", [CONST + " ", "k1,x,2001-01-01,10:00   "]),
]


class Programs:
    def __init__(self, korvid, cat, emulator, posix_cat, workdir):
        self.korvid = emulator + [korvid]
        self.cat = emulator + [cat]
        self.posix_cat = [posix_cat] if posix_cat else None
        self.workdir = workdir

    def path(self, name):
        return os.path.join(self.workdir, name)

    def run(self, command, stdin=b""):
        result = subprocess.run(command, cwd=self.workdir, input=stdin, capture_output=True,
                                timeout=300)
        return result.returncode, result.stdout, result.stderr.decode("latin-1")

    def records(self, args):
        """korvid-cat's records: status and bytes, the same in both builds."""
        status, out, err = self.run(self.cat + args)
        if self.posix_cat:
            posix = self.run(self.posix_cat + args)
            assert (status, out) == posix[:2], (f"{args}: the builds differ: status {status} "
                                                f"{out!r} {err!r}, {posix[0]} {posix[1]!r}")
        return status, out, err

    def text(self, args):
        status, out, _ = self.run(self.cat + args)
        return status, out.decode("latin-1").replace("\r\n", "\n")

    def write(self, name, lines):
        with open(self.path(name), "wb") as out:
            out.write(b"".join(pack_line(line) for line in lines))

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def save(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)


# --- generated files ----------------------------------------------------

def value_of(rng):
    location, date, time = rng.choice(LOCATIONS), rng.choice(ODD_DATES), rng.choice(TIMES)
    return rng.choice([
        f"{location},{date},{time}", f"{location},{date},{time}", f",{date},{time}",
        f"{location},{date}", location or "z", f"{location},{date},{time},extra",
        f"{location},,{date}", f",,{date},{time}", f"{location},{date},{time},,",
    ])


def entries_of(rng, count, made):
    """Keys from a small pool, so that they repeat, in other case now and
    then; a repeat of an entry made before now and then, identical."""
    lines = []
    for _ in range(count):
        if made and rng.random() < 0.25:
            lines.append(rng.choice(made))
            continue
        key = f"k{rng.randint(0, 9)}"
        line = f"{key.upper() if rng.random() < 0.1 else key},{value_of(rng)}"
        # What the format cannot keep as written has no place in a file
        # that --pack would write.
        if not line.endswith(" ") and "    " not in line:
            lines.append(line)
            made.append(line)
    return lines


def generated_set(rng, programs):
    """Writes an output (or none) and inputs; gives korvid's command line
    (the output, then the inputs, some named twice or the output named
    again) and the distinct files, in reading order."""
    made = []
    inputs = [f"in{i}.bin" for i in range(rng.randint(1, 3))]
    for name in inputs:
        programs.write(name, entries_of(rng, rng.randint(0, 10), made))
    kind = rng.choice(["none", "constants", "no constants", "korvid"])
    if kind in ("constants", "no constants"):
        head = [CONST] if kind == "constants" else []
        programs.write("out.bin", head + entries_of(rng, rng.randint(0, 8), made))
    elif kind == "korvid":
        programs.write("seed.bin", ([CONST] if rng.random() < 0.5 else []) +
                       entries_of(rng, rng.randint(1, 8), made))
        status, _, _ = programs.run(programs.korvid + ["out.bin", "seed.bin"], b"1\n")
        assert status == 0, status
        os.remove(programs.path("seed.bin"))
    command = list(inputs)
    if rng.random() < 0.3:
        command.append(rng.choice(inputs + ["out.bin"]))
    return ["out.bin"] + command, ["out.bin"] + inputs


# --- the merge as a query -----------------------------------------------

def query_for(choice):
    with open(QUERY) as f:
        text = f.read()
    assert text.count(CHOICE_LINE) == 1, "the query names its standing choice once"
    return text.replace(CHOICE_LINE, f"SELECT {choice} AS standing_choice")


def sqlite(programs, options, database, commands=(), stdin=None):
    """The sqlite3 command-line tool, as its users run it."""
    result = subprocess.run([TOOLS["sqlite3"], *options, database, *commands],
                            cwd=programs.workdir, input=stdin, capture_output=True, timeout=300)
    assert result.returncode == 0 and not result.stderr, result.stderr
    return result.stdout


def merged_by_query(programs, command, records_csv, choice):
    """The query's result (CSV) of the records of the files in korvid's
    command line."""
    database = programs.path(f"merge{choice}.sqlite")
    if os.path.exists(database):
        os.remove(database)
    programs.save("entries.csv", records_csv)
    rows = ", ".join(f"({position}, '{name}')" for position, name in enumerate(command, 1))
    sqlite(programs, [], database, [f".import --csv {programs.path('entries.csv')} entries",
                                    "CREATE TABLE files (position INTEGER, file TEXT)",
                                    f"INSERT INTO files VALUES {rows}"])
    return sqlite(programs, ["-csv", "-header"], database, stdin=query_for(choice).encode())


def as_json_lines(result_csv):
    """The query's rows as the JSON records --pack --from jsonl takes."""
    lines = []
    for row in csv.DictReader(io.StringIO(result_csv.decode())):
        record = {name: value for name, value in row.items() if value != ""}
        lines.append(json.dumps(record) + "\n")
    return "".join(lines).encode()


def odd_date_pairs(programs):
    """Every odd date against every other, in both orders, each pair a key
    of its own, in the value forms whose date korvid finds in another field."""
    lines = []
    for i, first in enumerate(ODD_DATES):
        for j, second in enumerate(ODD_DATES):
            if i != j:
                forms = ["L{n},{date},t", ",{date},t", "L{n},,{date}"]
                form = forms[(i + j) % len(forms)]
                lines.append(f"p{i}_{j}," + form.format(n=i, date=first))
                lines.append(f"p{i}_{j}," + form.format(n=j, date=second))
    programs.write("pairs.bin", lines)
    return ["out.bin", "pairs.bin"], ["out.bin", "pairs.bin"]


def check_query(programs, seed):
    if seed is None:
        command, files = odd_date_pairs(programs)
    else:
        command, files = generated_set(random.Random(seed), programs)
    present = [name for name in files if os.path.exists(programs.path(name))]
    originals = {name: programs.read(name) for name in present}
    status, records_csv, _ = programs.records(["--format", "csv"] + present)
    assert status == 0, status
    for choice in (1, 2):
        for name in files:
            if name in originals:
                programs.save(name, originals[name])
            elif os.path.exists(programs.path(name)):
                os.remove(programs.path(name))
        status, _, _ = programs.run(programs.korvid + command, f"{choice}\n".encode())
        assert status == 0, status
        merged = programs.read("out.bin")
        result = merged_by_query(programs, command, records_csv, choice)
        for source, data in (("csv", result), ("jsonl", as_json_lines(result))):
            programs.save("result." + source, data)
            status, _, err = programs.records(["--pack", "--from", source, "result." + source,
                                               "-o", "query.bin"])
            assert status == 0, err
            if programs.read("query.bin") != merged:
                _, korvid_text = programs.text(["out.bin"])
                raise AssertionError(f"choice {choice}, via {source}: the query "
                                     f"gives\n{result.decode()}\nkorvid wrote\n{korvid_text}")


# --- consumers ----------------------------------------------------------

def csv_rows(data, header):
    """Python's csv module reads the records; every row ends in CR LF."""
    assert data.startswith(",".join(header).encode() + b"\r\n"), data[:200]
    rows = list(csv.reader(io.StringIO(data.decode("utf-8"), newline="")))
    assert rows[0] == header, rows[0]
    assert all(len(row) == len(header) for row in rows), rows
    ends = data.count(b"\r\n")
    assert ends >= len(rows) and data.endswith(b"\r\n"), data[-50:]
    return [dict(zip(header, row)) for row in rows[1:]]


def sqlite_rows(programs, data):
    """sqlite3 imports the CSV; its rows as Python's csv module reads them."""
    database = programs.path("consumer.sqlite")
    if os.path.exists(database):
        os.remove(database)
    programs.save("consumer.csv", data)
    out = sqlite(programs, ["-json"], database, [
        f".import --csv {programs.path('consumer.csv')} t", "SELECT * FROM t ORDER BY rowid"])
    return json.loads(out) if out.strip() else []


def json_records(programs, data):
    """Python's json module and jq read every line alike."""
    text = data.decode("utf-8")
    assert all(ord(c) >= 0x20 for c in text.replace("\n", "")), "a raw control character"
    records = [json.loads(line) for line in text.splitlines()]
    result = subprocess.run([TOOLS["jq"], "-c", "."], input=data, capture_output=True, timeout=300)
    assert result.returncode == 0, result.stderr
    assert [json.loads(line) for line in result.stdout.decode().splitlines()] == records
    return records


def both_formats(programs, args, header):
    """The records of args in CSV and JSON Lines, read by every consumer:
    the same records, status and text either way."""
    status, data, _ = programs.records(["--format", "csv"] + args)
    rows = csv_rows(data, header)
    assert sqlite_rows(programs, data) == rows
    json_status, json_data, _ = programs.records(["--format", "jsonl"] + args)
    assert json_status == status
    records = json_records(programs, json_data)
    assert [as_row(record, header) for record in records] == rows, (records, rows)
    return status, rows, records


def as_row(record, header):
    """A JSON record as the CSV row of the same record: a constants record's
    constants as the text of a line of the keyword."""
    if "constants" in record:
        record = dict(record, key="HAYSTACK_DEF_CONST", text=line_of(record))
        del record["constants"]
    return {name: "" if record.get(name) is None else str(record[name]) for name in header}


PRINT_HEADER = ["file", "line", "key", "location", "date", "time", "text"]
CHECK_HEADER = ["file", "offset", "reason"]
DIFF_HEADER = ["key", "change", "old", "new"]
PLAN_HEADER = ["side", "file", "line", "key", "action", "value", "held", "held_file", "latest",
               "earliest"]


def line_of(record):
    """The text of a printed line, as a print record gives it."""
    if "constants" in record:
        return "HAYSTACK_DEF_CONST," + ",".join(record["constants"])
    if "text" in record:
        return record["text"]
    return ",".join([record["key"], record["location"], record["date"], record["time"]])


def check_printing(programs, files):
    status, rows, records = both_formats(programs, files, PRINT_HEADER)
    text_status, text = programs.text(files)
    assert status == text_status
    assert [line_of(record).rstrip(" ") for record in records] == \
        [line.rstrip(" ") for line in text.splitlines()]
    assert [(record["file"], record["line"]) for record in records] == \
        [(row["file"], int(row["line"])) for row in rows]


def check_diff(programs, old, new):
    status, _, records = both_formats(programs, ["--diff", "--all", old, new], DIFF_HEADER)
    text_status, text = programs.text(["--diff", old, new])
    assert status == text_status
    expected = []
    for record in records:
        if record["change"] in ("only_in_old", "changed"):
            expected.append(f"- {record['key']},{record['old']}")
        if record["change"] in ("only_in_new", "changed"):
            expected.append(f"+ {record['key']},{record['new']}")
    assert expected == text.splitlines(), (expected, text)


ENTRY_ACTIONS = ("held", "added", "identical", "asked")


def check_plan(programs, command):
    status, _, records = both_formats(programs, ["--plan"] + command, PLAN_HEADER)
    text_status, text = programs.text(["--plan"] + command)
    assert status == text_status == 0
    lines = [line for line in text.splitlines() if line[:2] in ("  ", "+ ", "= ", "? ")]
    entries = [record for record in records if record["action"] in ENTRY_ACTIONS]
    assert len(lines) == len(entries), (lines, entries)
    for record, line in zip(entries, lines):
        key, value = record["key"], record["value"]
        if record["action"] in ("held", "added"):
            mark = "  " if record["action"] == "held" else "+ "
            assert line == f"{mark}{key},{value}", (line, record)
        elif record["action"] == "identical":
            assert line.startswith(f"= {key},{value}") and record["held"] == value, (line, record)
        else:
            assert line == (f"? {key}: held {record['held']} from {record['held_file']}; new "
                            f"{value} from {record['file']}; latest keeps {record['latest']}; "
                            f"earliest keeps {record['earliest']}"), (line, record)
    # The constants: the output's kept, or the defaults; no input's used.
    kept = "plan: constants: " + command[0] + "'s own are kept; the inputs' constants are not used"
    constants = [record["action"] for record in records if record["action"] not in ENTRY_ACTIONS
                 and record["action"] != "new"]
    assert ("constants_kept" in constants) == (kept in text.splitlines()), (constants, text)
    assert constants.count("constants_kept") + constants.count("constants_default") == 1, constants
    made_new = f"{command[0]}, the output, does not exist: korvid makes it new"
    assert (made_new in text.splitlines()) == any(r["action"] == "new" for r in records)


def check_consumers(programs, seed):
    rng = random.Random(1000 + seed)
    command, files = generated_set(rng, programs)
    present = [name for name in files if os.path.exists(programs.path(name))]
    # A damaged file among them: its problems are records of --check.
    damaged = [pack_line("k1,x") + pack_line("no comma") + pack_line(",lead") + b"\x01\x02"]
    programs.save("damaged.bin", damaged[0])
    check_printing(programs, present + ["damaged.bin"])
    status, _, records = both_formats(programs, ["--check"] + present + ["damaged.bin"],
                                      CHECK_HEADER)
    assert status == 1
    _, text = programs.text(["--check", "damaged.bin"])
    problems = [line for line in text.splitlines() if ": byte " in line]
    assert [f"{r['file']}: byte {r['offset']}: {r['reason']}" for r in records] == problems
    for name in present[1:]:
        check_diff(programs, present[0], name)
    check_plan(programs, command)


# --- round trips --------------------------------------------------------

def round_trip(programs, name, via):
    """Records of name, imported again: the same print and the same records."""
    status, exported, _ = programs.records(["--format", via, name])
    assert status == 0, name
    programs.save("records." + via, exported)
    status, _, err = programs.records(["--pack", "--from", via, "records." + via, "-o",
                                       "back.bin"])
    assert status == 0, err
    assert programs.text(["back.bin"]) == programs.text([name]), via
    _, again, _ = programs.records(["--format", via, "back.bin"])
    assert again == exported.replace(name.encode(), b"back.bin"), (again, exported)


def check_round_trips(programs, label, lines):
    programs.write("packed.bin", lines)
    for via in ("csv", "jsonl"):
        round_trip(programs, "packed.bin", via)
    # What korvid writes comes back byte for byte.
    if os.path.exists(programs.path("merged.bin")):
        os.remove(programs.path("merged.bin"))
    status, _, _ = programs.run(programs.korvid + ["merged.bin", "packed.bin"], b"1\n")
    assert status == 0, label
    for via in ("csv", "jsonl"):
        round_trip(programs, "merged.bin", via)
        assert programs.read("back.bin") == programs.read("merged.bin"), (label, via)


def check_later_constants(programs):
    """A constants line after the first, which no reader takes, is refused
    with the line of its record, as --pack refuses it."""
    programs.write("later.bin", ["k,v", CONST])
    for via, line in (("csv", 3), ("jsonl", 2)):
        _, exported, _ = programs.records(["--format", via, "later.bin"])
        programs.save("records." + via, exported)
        status, _, err = programs.records(["--pack", "--from", via, "records." + via, "-o",
                                           "back.bin"])
        assert status == 1 and f"records.{via}:{line}:1: a constants line after" in err, err
        assert not os.path.exists(programs.path("back.bin"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--cat-program", required=True)
    parser.add_argument("--emulator", default="")
    parser.add_argument("--sqlite3", default="sqlite3")
    parser.add_argument("--jq", default="jq")
    parser.add_argument("--posix-cat", default="",
                        help="the POSIX build's korvid-cat, whose records must be the same bytes")
    args = parser.parse_args()
    emulator = [args.emulator] if args.emulator else []
    TOOLS.update(sqlite3=args.sqlite3, jq=args.jq)

    def with_programs(check, *check_args):
        def scenario(workdir):
            check(Programs(os.path.abspath(args.program), os.path.abspath(args.cat_program),
                           emulator, args.posix_cat and os.path.abspath(args.posix_cat), workdir),
                  *check_args)
        return scenario

    scenarios = [("merge query, every pair of odd dates", with_programs(check_query, None))]
    scenarios += [(f"merge query, case {seed}", with_programs(check_query, seed))
                  for seed in range(CASES)]
    scenarios += [(f"consumers, case {seed}", with_programs(check_consumers, seed))
                  for seed in range(CASES // 3)]
    rows = AWKWARD + LEGAL + [row for row in READ_AS_READERS if "after the first" not in row[0]
                              and "one after the other" not in row[0]]
    scenarios += [(f"round trip: {label}", with_programs(check_round_trips, label, lines))
                  for label, lines in rows]
    scenarios.append(("round trip: a constants line after the first line",
                      with_programs(check_later_constants)))
    return run_scenarios("records property", scenarios)


if __name__ == "__main__":
    sys.exit(main())
