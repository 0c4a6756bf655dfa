#!/usr/bin/env python3
"""The failed tests of a CTest log (Testing/Temporary/LastTest.log), each
with the lines that tell why: GoogleTest's failures and their messages,
sanitizer reports, fatal messages; the end of its output when none of these
is there. A test CTest ended because it passed its time limit is said to
have timed out, and after how long: the log does not tell that, CTest's own
output does, and its file is the second argument. Printed again at the end
of a test run, where a long run's log is read first.
Usage: failures.py LOG [CTEST-OUTPUT]"""
import re
import sys

SALIENT = re.compile(r"\[  FAILED  \]|: Failure$|^Expected|Which is|^Value of|^  Actual|^ERROR: |^SUMMARY: |"
                     r"runtime error|^FAILED:|[Ff]atal|Could not|Randomizing tests' orders|timed out|Timeout")
PER_TEST = 40


def blocks(lines):
    """(name, output lines) of each failed test of the log."""
    name, output, inside = None, [], False
    for line in lines:
        found = re.match(r"\d+/\d+ Test: (.*)$", line)
        if found:
            name, output, inside = found.group(1), [], False
        elif line.startswith("Output:"):
            inside = True
        elif line.startswith("<end of output>"):
            inside = False
        elif inside:
            if not line.startswith("-" * 58):
                output.append(line)
        elif name and line.startswith("Test ") and not line.startswith("Test time"):
            # "Test Passed.", "Test Pass Reason:", or one of the ways to fail.
            if not line.startswith("Test Pass"):
                yield name, output
            name = None


def timedout(path):
    """{test name: seconds} of the tests CTest's output says it ended for
    passing their time limit ("3/9 Test #4: name ....***Timeout 1800.04 sec")."""
    try:
        text = open(path, errors="replace").read()
    except OSError:
        return {}
    return dict(re.findall(r"Test +#\d+: (\S+) \.*\*\*\*Timeout +([\d.]+) sec", text))


def main():
    try:
        lines = open(sys.argv[1], errors="replace").read().splitlines()
    except OSError as error:
        print("no test log: %s" % error)
        return
    late = timedout(sys.argv[2]) if len(sys.argv) > 2 else {}
    for name, output in blocks(lines):
        picked = [i for i, line in enumerate(output) if SALIENT.search(line)]
        # A shard that ended without GoogleTest's verdict ended in the test
        # it was running.
        running = [i for i, line in enumerate(output) if line.startswith("[ RUN      ]")]
        if running and not any("[  FAILED  ]" in output[i] for i in picked):
            picked = sorted(set(picked) | {running[-1]})
        shown = []
        for i in picked:
            # A failure's message follows its line.
            for j in range(i, min(i + 3, len(output))):
                if j not in shown:
                    shown.append(j)
        text = [output[i] for i in shown] or output[-10:]
        if name in late:
            # What it was running when it was ended is the last test started.
            print("--- %s: timed out (ended by CTest after %s s)" % (name, late[name]))
        else:
            print("--- %s" % name)
        for line in text[:PER_TEST]:
            print("  " + line[:300])
        if len(text) > PER_TEST:
            print("  (%d more lines)" % (len(text) - PER_TEST))


if __name__ == "__main__":
    main()
