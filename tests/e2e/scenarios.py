"""The loop the end-to-end scripts share: every scenario in a scratch folder
of its own, each run even after one fails, a FAIL line for each that fails
and a count at the end."""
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
