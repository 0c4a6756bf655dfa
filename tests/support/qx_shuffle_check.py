#!/usr/bin/env python3
"""The shuffle sweep (scripts/shuffle.sh) against a test program one of
whose tests relies on what another left behind: a build folder of one shard
of it, swept over 12 seeds. Each seed's order is GoogleTest's own, so the
seeds that fail are known by running the program with each: the sweep must
name the failing test for exactly those seeds, its command must fail the
test again, and its status must say a test failed. Usage: qx_shuffle_check.py
SWEEP PROGRAM"""
import os
import re
import subprocess
import sys
import tempfile

SEEDS = range(101, 113)


def main():
    sweep, program = sys.argv[1], os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as folder:
        env = ["GTEST_FILTER=*", "GTEST_TOTAL_SHARDS=1", "GTEST_SHARD_INDEX=0"]
        with open(os.path.join(folder, "CTestTestfile.cmake"), "w") as f:
            f.write('add_test([=[qx_leftbehind.shard0]=] "%s")\n' % program)
            f.write('set_tests_properties([=[qx_leftbehind.shard0]=] PROPERTIES ENVIRONMENT "%s" '
                    'WORKING_DIRECTORY "%s" TIMEOUT 60)\n' % (";".join(env), folder))
        failing = set()
        for seed in SEEDS:
            run = subprocess.run([program], env=dict(os.environ, GTEST_SHUFFLE="1", GTEST_RANDOM_SEED=str(seed),
                                                      **dict(e.split("=", 1) for e in env)),
                                 capture_output=True, text=True)
            if run.returncode != 0:
                failing.add(seed)
        if not failing or len(failing) == len(SEEDS):
            sys.exit("the seeds do not tell the orders apart: %s fail" % sorted(failing))
        logs = os.path.join(folder, "logs")
        run = subprocess.run(["bash", sweep, "-j", "3", "-b", folder, "-s", str(SEEDS[0]), str(len(SEEDS))],
                             env=dict(os.environ, QX_SHUFFLE_LOGS=logs), capture_output=True, text=True)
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
        if "%d seeds, %d shard runs (%d failed)" % (len(SEEDS), len(SEEDS), len(failing)) not in out:
            sys.exit("the summary miscounts:\n" + out)
        again = subprocess.run(["bash", "-c", found[min(found)]], capture_output=True, text=True)
        if again.returncode == 0 or "[  FAILED  ] qx_leftbehind.reads" not in again.stdout:
            sys.exit("the command given does not fail the test again: " + found[min(found)])
        if len(os.listdir(logs)) != len(failing):
            sys.exit("a log is kept for each failed run, and only those: %s" % os.listdir(logs))
    print("the sweep found qx_leftbehind.reads for seeds %s" % sorted(failing))


if __name__ == "__main__":
    main()
