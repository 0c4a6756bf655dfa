#!/usr/bin/env python3
"""The failure summary of a test run (scripts/failures.py) against a CTest
run of three tests: one CTest ends when it passes its time limit, one that
fails, one that passes. The summary must say that the first timed out,
with the test it was running, list the second without saying so, and leave
out the third. Usage: qx_failures_check.py FAILURES"""
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the checkout

PROJECT = """cmake_minimum_required(VERSION 3.16)
project(failures NONE)
enable_testing()
add_test(NAME slow COMMAND sh -c "echo '[ RUN      ] slow.waits'; sleep 30")
set_tests_properties(slow PROPERTIES TIMEOUT 1)
add_test(NAME broken COMMAND sh -c "echo '[ RUN      ] broken.fails'; echo '[  FAILED  ] broken.fails'; exit 1")
add_test(NAME fine COMMAND sh -c "echo '[ RUN      ] fine.passes'")
"""


def main():
    summary = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "CMakeLists.txt"), "w") as f:
            f.write(PROJECT)
        build = os.path.join(folder, "build")
        subprocess.run(["cmake", "-S", folder, "-B", build], check=True, capture_output=True)
        run = subprocess.run(["ctest", "--test-dir", build, "-j", "3"], capture_output=True, text=True)
        if run.returncode == 0:
            sys.exit("the tests passed:\n" + run.stdout)
        console = os.path.join(folder, "console")
        with open(console, "w") as f:
            f.write(run.stdout + run.stderr)
        log = os.path.join(build, "Testing", "Temporary", "LastTest.log")
        out = subprocess.run([sys.executable, summary, log, console], capture_output=True, text=True,
                             check=True).stdout
        heads = [line for line in out.splitlines() if line.startswith("--- ")]
        slow = [h for h in heads if h.startswith("--- slow")]
        if len(slow) != 1 or "timed out" not in slow[0] or "[ RUN      ] slow.waits" not in out:
            sys.exit("the test that timed out is not said to have:\n" + out)
        if heads.count("--- broken") != 1:
            sys.exit("the failed test is not listed as failed, or is said to have timed out:\n" + out)
        if any("fine" in h for h in heads):
            sys.exit("the test that passed is listed:\n" + out)
        # Without CTest's output the summary still lists both, saying nothing it cannot know.
        out = subprocess.run([sys.executable, summary, log], capture_output=True, text=True, check=True).stdout
        if "timed out" in out or "--- slow" not in out or "--- broken" not in out:
            sys.exit("the summary of the log alone is wrong:\n" + out)


if __name__ == "__main__":
    main()
