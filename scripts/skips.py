#!/usr/bin/env python3
"""The tests a CTest log (Testing/Temporary/LastTest.log) shows skipped:
GoogleTest's "[  SKIPPED ]" with the reason the test gave, CTest's own
skips, and tests renamed DISABLED_, which run nowhere: each named by the
tests' main ("[ DISABLED ] suite.test"), or, from a program that does not
name them, counted by GoogleTest's "YOU HAVE n DISABLED TESTS" under the
CTest test that printed it, and the parts of scripted checks said
"SKIPPED: <why>". Each is printed with its reason; the status is
1 when a skip is not one of the few a setting of the machine or of the
build explains (the list below), since a skip counts as a pass and would
hide a test that no longer runs.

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
    # The checks that mount a read-only folder or a full disk do it in
    # namespaces of their own, which a system may refuse to users.
    (r"qx_program\.(console_writers_|editor_mode_short_of_memory)",
     "no mount namespace of its own: the system refuses unshare --user --map-root-user --mount"),
]


DISABLED = "renamed DISABLED_: it runs nowhere"


def skips(lines):
    """(test name, reason) of each skipped test of the log."""
    reason, name, named = "", "", False
    for i, line in enumerate(lines):
        if line.startswith("[ RUN      ]"):
            reason = ""
        elif line.endswith(": Skipped") and i + 1 < len(lines):
            reason = lines[i + 1].strip()
        found = re.match(r"\[  SKIPPED \] (\S+) \(\d+ ms\)$", line)
        if found:
            yield found.group(1), reason
            reason = ""
        found = re.match(r"\[ DISABLED \] (\S+)$", line)
        if found:
            yield found.group(1), DISABLED
            named = True
        found = re.match(r"\s*YOU HAVE (\d+) DISABLED TESTS?$", line)
        if found and not named:
            yield name, "%s disabled, not named: %s" % (found.group(1), DISABLED)
        # A scripted check's part that a setting of the machine keeps from
        # running: said "SKIPPED: <why>" (the check ends with CTest's skip
        # status).
        found = re.match(r"SKIPPED: (.*)$", line)
        if found:
            yield name, found.group(1)
        # CTest's own: a test whose skip code or expression matched.
        found = re.match(r"\d+/\d+ Test: (.*)$", line)
        if found:
            name, named = found.group(1), False
        elif line.startswith("Test Skipped") or line.startswith("Test Not Run"):
            yield name, line


def allowed(name, reason):
    return any(re.match(pattern, name) and (why.fullmatch(reason) if isinstance(why, re.Pattern) else reason == why)
               for pattern, why in ALLOWED)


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
