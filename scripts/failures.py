#!/usr/bin/env python3
"""The failed tests of a CTest log (Testing/Temporary/LastTest.log), each
with the lines that tell why: GoogleTest's failures and their messages,
sanitizer reports, fatal messages; the end of its output when none of these
is there. Printed again at the end of a test run, where a long run's log is
read first."""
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


def main():
    try:
        lines = open(sys.argv[1], errors="replace").read().splitlines()
    except OSError as error:
        print("no test log: %s" % error)
        return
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
        print("--- %s" % name)
        for line in text[:PER_TEST]:
            print("  " + line[:300])
        if len(text) > PER_TEST:
            print("  (%d more lines)" % (len(text) - PER_TEST))


if __name__ == "__main__":
    main()
