#!/usr/bin/env python3
"""The skips' summary (scripts/skips.py) against a CTest run of six tests:
a test program with a test renamed DISABLED_ (which its main names), a
program that only counts its disabled tests, a test's skip the list
explains and one it does not, and a scripted check's part said skipped
for a reason the list explains and for one it does not. The summary must
list each with its reason, fail for the four unexplained, and pass a run
whose only skips are explained.
Usage: qx_skips_check.py SKIPS PROGRAM"""
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the checkout


def skipped(name, reason):
    """A shell command printing GoogleTest's lines of a skipped test."""
    return "printf '[ RUN      ] %s\\nx.cpp:1: Skipped\\n%s\\n\\n[  SKIPPED ] %s (0 ms)\\n'" % (name, reason, name)


PROJECT = """cmake_minimum_required(VERSION 3.16)
project(skips NONE)
enable_testing()
add_test(NAME named COMMAND "{program}" --gtest_filter=qx_leftbehind.stands_alone)
add_test(NAME counted COMMAND sh -c "echo '  YOU HAVE 2 DISABLED TESTS'")
add_test(NAME explained COMMAND sh -c "{explained}")
add_test(NAME unexplained COMMAND sh -c "{unexplained}")
add_test(NAME qx_program.console_writers_mounted COMMAND sh -c "echo 'SKIPPED: {nomounts}'")
add_test(NAME scripted COMMAND sh -c "echo 'SKIPPED: no network'")
"""
NOMOUNTS = "no mount namespace of its own: the system refuses unshare --user --map-root-user --mount"


def summary(skips, build, *only):
    subprocess.run(["ctest", "--test-dir", build] + list(only), check=True, capture_output=True)
    log = os.path.join(build, "Testing", "Temporary", "LastTest.log")
    return subprocess.run([sys.executable, skips, log], capture_output=True, text=True)


def main():
    skips, program = sys.argv[1], os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "CMakeLists.txt"), "w") as f:
            f.write(PROJECT.format(program=program,
                                   explained=skipped("qx_rendertex.wide_spans", "the processor has no AVX2"),
                                   unexplained=skipped("qx_other.needs_a_file", "no file"), nomounts=NOMOUNTS))
        build = os.path.join(folder, "build")
        subprocess.run(["cmake", "-S", folder, "-B", build], check=True, capture_output=True)
        run = summary(skips, build)
        lines = sorted(run.stdout.splitlines())
        unexplained = " -- NOT EXPLAINED: the test must set up what it needs"
        explained = ["skipped qx_program.console_writers_mounted: " + NOMOUNTS,
                     "skipped qx_rendertex.wide_spans: the processor has no AVX2"]
        expected = sorted(explained + [
            "skipped qx_leftbehind.DISABLED_runs_nowhere: renamed DISABLED_: it runs nowhere" + unexplained,
            "skipped counted: 2 disabled, not named: renamed DISABLED_: it runs nowhere" + unexplained,
            "skipped qx_other.needs_a_file: no file" + unexplained,
            "skipped scripted: no network" + unexplained,
        ])
        if run.returncode != 1 or lines != expected:
            sys.exit("status %d, the summary:\n%s\nexpected:\n%s" % (run.returncode, run.stdout, "\n".join(expected)))
        run = summary(skips, build, "-R", "^(explained|qx_program.console_writers_mounted)$")
        if run.returncode != 0 or sorted(run.stdout.splitlines()) != explained:
            sys.exit("a run whose only skip is explained: status %d\n%s" % (run.returncode, run.stdout))


if __name__ == "__main__":
    main()
