#!/usr/bin/python3
"""No binding-traits specialisation in a source file.

Usage: qx_bindtraits_check.py <source root> [--pretend <file.cpp> <line>]

The script bindings read their arguments through qx_kesglue::argument and
the per-operation traits (qx_kes_bindchecked, qx_kes_bindscript, ...). A
specialisation of them that only one source file sees gives the same
template two bodies in the program: every other file instantiates the
general one for the same type, and the linker keeps either body for all of
them (a matrix checked whole in one module and by one byte in the next).
So every specialisation is declared in a header, next to its type or its
operation. This check reads every .cpp of the engine, the headers' folder,
the framework and the game, and names each specialisation it finds there.
--pretend adds a line to a file (real or not), to show a refusal.
Exit status 0 when there is none.
"""
import os
import re
import sys

FOLDERS = ["engine", "include", "brisolgameengine", "sources"]

# A specialisation of the argument reader, or a trait variable template
# declared (not merely read) for an operation.
PATTERNS = [
    re.compile(r"\bstruct\s+argument\s*<"),
    re.compile(r"\bconstexpr\s+(?:auto|[\w:]+)\s+qx_kes_bind\w*\s*<"),
]


def code(text):
    """The text without its comments and string literals."""
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    text = re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)
    return re.sub(r"//[^\n]*", "", text)


def findings(name, text):
    found = []
    for number, line in enumerate(code(text).split("\n"), 1):
        if any(p.search(line) for p in PATTERNS):
            found.append("%s:%d: a binding-traits specialisation in a source file: declare it in the header of "
                         "its type or operation" % (name, number))
    return found


def main():
    args = sys.argv[1:]
    root = args[0]
    pretend = {}
    if len(args) >= 4 and args[1] == "--pretend":
        pretend[args[2]] = args[3]
    sources = {}
    for folder in FOLDERS:
        for base, _, files in os.walk(os.path.join(root, folder)):
            for f in files:
                if f.endswith(".cpp"):
                    path = os.path.join(base, f)
                    with open(path, encoding="utf-8", errors="replace") as handle:
                        sources[os.path.relpath(path, root)] = handle.read()
    for name, line in pretend.items():
        sources[name] = sources.get(name, "") + "\n" + line + "\n"
    problems = []
    for name in sorted(sources):
        problems += findings(name, sources[name])
    for problem in problems:
        print(problem)
    print("%d source files read, %d specialisations outside headers" % (len(sources), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
