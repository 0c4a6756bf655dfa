#!/usr/bin/env python3
"""The tests a CTest log (Testing/Temporary/LastTest.log) shows skipped:
GoogleTest's "[  SKIPPED ]" with the reason the test gave, and CTest's own
skips. Each is printed with its reason; the status is 1 when a skip is not
one of the few a setting of the machine or of the build explains (the list
below), since a skip counts as a pass and would hide a test that no longer
runs.

Usage: skips.py <LastTest.log> [label printed before each line]
"""
import re
import sys

# (test name pattern, reason the test gives): the skips explained. Keep it
# short: a test sets up the state it needs rather than skipping.
ALLOWED = [
    # The wide span fillers need AVX2, which not every processor has.
    (r"qx_rendertex\.", "the processor has no AVX2"),
    # The address and thread sanitizers map their shadow memory past any
    # limit of the address space a test sets.
    (r"qx_driver\.", "a sanitizer's own mappings ignore the address-space limit"),
]


def skips(lines):
    """(test name, reason) of each skipped test of the log."""
    reason, name = "", ""
    for i, line in enumerate(lines):
        if line.startswith("[ RUN      ]"):
            reason = ""
        elif line.endswith(": Skipped") and i + 1 < len(lines):
            reason = lines[i + 1].strip()
        found = re.match(r"\[  SKIPPED \] (\S+) \(\d+ ms\)$", line)
        if found:
            yield found.group(1), reason
            reason = ""
        # CTest's own: a test whose skip code or expression matched.
        found = re.match(r"\d+/\d+ Test: (.*)$", line)
        if found:
            name = found.group(1)
        elif line.startswith("Test Skipped") or line.startswith("Test Not Run"):
            yield name, line


def allowed(name, reason):
    return any(re.match(pattern, name) and reason == why for pattern, why in ALLOWED)


def main():
    label = sys.argv[2] + ": " if len(sys.argv) > 2 else ""
    try:
        lines = open(sys.argv[1], errors="replace").read().splitlines()
    except OSError as error:
        print("%sno test log: %s" % (label, error))
        return 1
    unexplained = 0
    for name, reason in sorted(set(skips(lines))):
        ok = allowed(name, reason)
        unexplained += 0 if ok else 1
        print("%sskipped %s: %s%s" % (label, name, reason or "(no reason given)",
                                      "" if ok else " -- NOT EXPLAINED: the test must set up what it needs"))
    return 1 if unexplained else 0


if __name__ == "__main__":
    sys.exit(main())
