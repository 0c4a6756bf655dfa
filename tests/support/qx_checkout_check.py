#!/usr/bin/env python3
"""CI's check that the tests left the checkout as they found it
(scripts/checkout.sh), on a checkout of its own with the project's
.gitignore: a developer's files there before the snapshot (changes,
untracked and ignored files, a folder of bytecode, builds) and, between the
snapshot and the comparison, each case's writes. A file written anywhere
but under build/, ignored or not, fails the comparison, which names it;
writes under build/ and no writes pass. Usage: qx_checkout_check.py
CHECKOUT-SCRIPT GITIGNORE"""
import os
import shutil
import subprocess
import sys
import tempfile

# What a developer had before the run: (path, bytes); tracked.txt is
# committed first and then changed.
BEFORE = [("tracked.txt", "changed by hand"), ("notes.txt", "a developer's notes"), ("old.pyc", "bytecode"),
          ("tools/__pycache__/gen.cpython-311.pyc", "bytecode"), ("draft.kes~", "a backup"),
          ("editor.kes.swp", "a swap file"), ("build/normal/a.o", "an object")]

# (what, files written between the snapshots, folders made, the comparison
# passes). A failing one names each file written.
CASES = [
    ("nothing written", [], [], True),
    ("builds written to", ["build/normal/b.o", "build/asan/tests/x.log"], ["build/tsan"], True),
    ("bytecode beside a test script", ["tests/display/qx_models.cpython-311.pyc"], [], False),
    ("bytecode in a folder of bytecode already there", ["tools/__pycache__/more.cpython-311.pyc"], [], False),
    ("a new folder of bytecode", ["tests/__pycache__/check.cpython-311.pyc"], [], False),
    ("an empty folder of bytecode", [], ["scripts/__pycache__"], False),
    ("an editor's backup", ["tracked.txt~"], [], False),
    ("an editor's swap file", [".notes.txt.swp"], [], False),
    ("an ignored file there before, rewritten", ["old.pyc"], [], False),
    ("a tracked file rewritten", ["tracked.txt"], [], False),
    ("an untracked file", ["left.txt"], [], False),
]

failures = []


def git(folder, *arguments):
    subprocess.run(["git", "-c", "user.name=test", "-c", "user.email=test@localhost", "-c", "init.defaultBranch=main"]
                   + list(arguments), cwd=folder, check=True, capture_output=True)


def write(folder, path, text):
    full = os.path.join(folder, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.write(text)


def case(script, ignore, what, files, folders, passes):
    with tempfile.TemporaryDirectory() as folder:
        git(folder, "init", "-q")
        shutil.copy(ignore, os.path.join(folder, ".gitignore"))
        write(folder, "tracked.txt", "as committed")
        git(folder, "add", ".gitignore", "tracked.txt")
        git(folder, "commit", "-q", "-m", "start")
        for path, text in BEFORE:
            write(folder, path, text)
        before = os.path.join(folder, "build", "checkout.before")
        with open(before, "w") as f:
            subprocess.run(["bash", script, "snapshot"], cwd=folder, stdout=f, check=True)
        for path in files:
            write(folder, path, "written by " + what)
        for path in folders:
            os.makedirs(os.path.join(folder, path))
        done = subprocess.run(["bash", script, "compare", before], cwd=folder, capture_output=True, text=True)
        if (done.returncode == 0) != passes:
            failures.append("%s: status %d\n%s" % (what, done.returncode, done.stdout + done.stderr))
        elif not passes:
            for path in files + folders:
                if path not in done.stdout:
                    failures.append("%s: %s not named\n%s" % (what, path, done.stdout))


def main():
    script, ignore = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    for what, files, folders, passes in CASES:
        case(script, ignore, what, files, folders, passes)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
