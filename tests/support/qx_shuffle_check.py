#!/usr/bin/env python3
"""The shuffle sweep (scripts/shuffle.sh) against a test program one of
whose tests relies on what another left behind: a build folder of three
shards, swept over 12 seeds. Each seed's order is GoogleTest's own, so the
seeds that fail are known by running the program with each: the sweep must
name the failing test for exactly those seeds, its command must fail the
test again, and its status must say a test failed. The first shard holds a
test that reads its standard input: the sweep hands it none, so the shards
after it still run for every seed (one run at a time: a shard run handed
the list of runs would read the rest of it while the sweep waits for it).
Usage: qx_shuffle_check.py SWEEP PROGRAM"""
import os
import re
import subprocess
import sys
import tempfile

SEEDS = range(101, 113)


def main():
    sweep, program = sys.argv[1], os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as folder:
        reader = ["GTEST_FILTER=qx_leftbehind.reads_no_input", "GTEST_TOTAL_SHARDS=1", "GTEST_SHARD_INDEX=0"]
        env = ["GTEST_FILTER=-qx_leftbehind.reads_no_input", "GTEST_TOTAL_SHARDS=1", "GTEST_SHARD_INDEX=0"]
        alone = ["GTEST_FILTER=qx_leftbehind.stands_alone", "GTEST_TOTAL_SHARDS=1", "GTEST_SHARD_INDEX=0"]
        with open(os.path.join(folder, "CTestTestfile.cmake"), "w") as f:
            for name, assignments in (("qx_leftbehind.input", reader), ("qx_leftbehind.shard0", env),
                                      ("qx_leftbehind.alone", alone)):
                f.write('add_test([=[%s]=] "%s")\n' % (name, program))
                f.write('set_tests_properties([=[%s]=] PROPERTIES ENVIRONMENT "%s" '
                        'WORKING_DIRECTORY "%s" TIMEOUT 60)\n' % (name, ";".join(assignments), folder))
        failing = set()
        for seed in SEEDS:
            run = subprocess.run([program], env=dict(os.environ, GTEST_SHUFFLE="1", GTEST_RANDOM_SEED=str(seed),
                                                      **dict(e.split("=", 1) for e in env)),
                                 stdin=subprocess.DEVNULL, capture_output=True, text=True)
            if run.returncode != 0:
                failing.add(seed)
        if not failing or len(failing) == len(SEEDS):
            sys.exit("the seeds do not tell the orders apart: %s fail" % sorted(failing))
        logs = os.path.join(folder, "logs")
        run = subprocess.run(["bash", sweep, "-j", "1", "-b", folder, "-s", str(SEEDS[0]), str(len(SEEDS))],
                             env=dict(os.environ, QX_SHUFFLE_LOGS=logs), stdin=subprocess.DEVNULL,
                             capture_output=True, text=True)
        out = run.stdout
        if run.returncode == 0:
            sys.exit("the sweep passed with failures to find:\n" + out)
        found = {}
        for test, again in re.findall(r"^FAILED (\S+)\n  again: (.*)$", out, re.M):
            if test != "qx_leftbehind.reads":
                sys.exit("the sweep named %s:\n%s" % (test, out))
            found[int(re.search(r"GTEST_RANDOM_SEED=(\d+)", again).group(1))] = again
        if set(found) != failing:
            sys.exit("the sweep found seeds %s, the program fails for %s:\n%s" % (sorted(found), sorted(failing), out))
        if "%d seeds, %d shard runs (%d failed)" % (len(SEEDS), 3 * len(SEEDS), len(failing)) not in out:
            sys.exit("the summary miscounts:\n" + out)
        again = subprocess.run(["bash", "-c", found[min(found)]], stdin=subprocess.DEVNULL, capture_output=True,
                               text=True)
        if again.returncode == 0 or "[  FAILED  ] qx_leftbehind.reads" not in again.stdout:
            sys.exit("the command given does not fail the test again: " + found[min(found)])
        if len(os.listdir(logs)) != len(failing):
            sys.exit("a log is kept for each failed run, and only those: %s" % os.listdir(logs))
    print("the sweep found qx_leftbehind.reads for seeds %s" % sorted(failing))


if __name__ == "__main__":
    main()
