"""The loop the end-to-end scripts share: every scenario in a scratch folder
of its own, each run even after one fails, a FAIL line for each that fails
and a count at the end."""
import argparse
import os
import shutil
import tempfile


def run_scenarios(label, scenarios):
    """scenarios: (name, function of a scratch folder) pairs. A scenario
    fails by raising (an AssertionError, or anything unforeseen). Gives the
    exit status: 1 when one failed or none ran."""
    passed = failed = 0
    for name, scenario in scenarios:
        workdir = tempfile.mkdtemp(prefix="korvid-" + label.split()[0] + "-")
        try:
            scenario(workdir)
            passed += 1
        except Exception as error:  # report every scenario, then fail
            failed += 1
            print(f"FAIL {name}: {error}")
        finally:
            shutil.rmtree(workdir, ignore_errors=True)
    print(f"{label}: {passed} passed, {failed} failed")
    return 1 if failed or passed == 0 else 0


def program_pair():
    """The command line of a script that runs both programs: korvid and
    korvid-cat as absolute paths, and the emulator that runs them (a list,
    empty for none)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--cat-program", required=True)
    parser.add_argument("--emulator", default="")
    args = parser.parse_args()
    return (os.path.abspath(args.program), os.path.abspath(args.cat_program),
            [args.emulator] if args.emulator else [])


def run_seeded_cases(label, count, check_case, make_programs):
    """Runs check_case(programs, seed) for the seeds 0 to count - 1, each in
    a scratch folder, with make_programs(korvid, cat, emulator, workdir)."""
    korvid, cat, emulator = program_pair()

    def case(seed):
        return lambda workdir: check_case(make_programs(korvid, cat, emulator, workdir), seed)

    return run_scenarios(label, [(f"case {seed}", case(seed)) for seed in range(count)])
