#!/usr/bin/python3
"""Binding-traits specialisations sit where every binding sees them.

Usage: qx_bindtraits_check.py <source root> [--pretend <file> <line>]

The script bindings read their arguments through qx_kesglue::argument and
the per-operation traits (qx_kes_bindchecked, qx_kes_bindscript, ...). A
specialisation that only some source files see gives the same template two
bodies in the program: every other file instantiates the general one for
the same type, and the linker keeps either body for all of them (a matrix
checked whole in one module and by one byte in the next, a skin taken as
any address by the world's bindings). The glue refuses to compile a record
bound where it is only declared (a binding sees the record whole, so it has
included the record's header); this check makes sure that header is where
the record's form is:

- no specialisation in a source file (.cpp);
- a record's form (qx_kesglue::argument<T*, ...>) in the header that
  declares T whole, or in qx_kestraits.h for the records marked
  qx_kes_binddeclared there, which are bound where only declared and so may
  have no form anywhere else;
- an operation's traits (qx_kes_bind...<fn>, and what it touches through
  its addresses, QX_KES_TOUCH(fn, ...) or a list expanded with it) in a
  header that names the operation (declares it or lists it for its
  ginstall), which the binding's source includes to bind it.

It reads every .cpp and .h of the engine, the headers' folder, the framework
and the game. --pretend adds a line to a file (real or not), to show a
refusal. Exit status 0 when everything is in place.
"""
import os
import re
import sys

sys.dont_write_bytecode = True  # nothing written into the checkout
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qx_sourcefiles import code, lines, readsources  # noqa: E402

FOLDERS = ["engine", "include", "brisolgameengine", "sources"]
TRAITS = "engine/core/qx_kestraits.h"
GLUE = "engine/kes/qx_kesbind.h"  # the general forms themselves

# A specialisation of the argument reader, or a trait variable template
# declared (not merely read) for an operation.
PATTERNS = [
    re.compile(r"\bstruct\s+argument\s*<"),
    re.compile(r"\bconstexpr\s+(?:auto|[\w:]+)\s+qx_kes_bind\w*\s*<"),
    re.compile(r"\bQX_KES_TOUCH\b"),
]
RECORDFORM = re.compile(r"\bstruct\s+argument\s*<\s*(?:const\s+)?(\w+)\s*\*")
DECLARED = re.compile(r"\bqx_kes_binddeclared\s*<\s*(\w+)\s*>\s*=")
OPTRAIT = re.compile(r"\bconstexpr\s+(?:auto|[\w:]+)\s+qx_kes_bind(?!declared)\w*\s*<\s*(\w+)\s*>"
                     r"|\bQX_KES_TOUCH\s*\(\s*(\w+)\s*,")
DEFINITION = re.compile(r"^\s*struct\s+(\w+)\s*(?:final\s*)?(?::[^{;]*)?\{", re.M)


def main():
    args = sys.argv[1:]
    root = args[0]
    files = readsources(root, FOLDERS, args[1:])

    # Where each record is declared whole, and which records are bound where
    # only declared.
    defined = {}
    declared = set()
    for name, text in files.items():
        if name.endswith(".cpp"):
            continue
        for match in DEFINITION.finditer(code(text)):
            defined.setdefault(match.group(1), set()).add(name)
        if name == TRAITS:
            declared.update(DECLARED.findall(code(text)))

    problems = []
    for name in sorted(files):
        if name == GLUE:
            continue
        text = files[name]
        header = not name.endswith(".cpp")
        body = code(text)
        for number, line in lines(text):
            if not any(p.search(line) for p in PATTERNS):
                if header and DECLARED.search(line) and name != TRAITS:
                    problems.append("%s:%d: a record marked bound where only declared outside %s" %
                                    (name, number, TRAITS))
                continue
            if not header:
                problems.append("%s:%d: a binding-traits specialisation in a source file: declare it in the header "
                                "of its type or operation" % (name, number))
                continue
            record = RECORDFORM.search(line)
            if record:
                t = record.group(1)
                home = {TRAITS} if t in declared else defined.get(t, set())
                if name not in home:
                    problems.append("%s:%d: the script form of %s away from its header (%s)" %
                                    (name, number, t, ", ".join(sorted(home)) or "none declares it whole"))
                continue
            op = OPTRAIT.search(line)
            fn = op and (op.group(1) or op.group(2))
            if fn and fn.startswith("qx_"):
                named = [l for l in body.split("\n") if re.search(r"\b%s\b" % re.escape(fn), l) and
                         not any(p.search(l) for p in PATTERNS)]
                if not named and "##" in body:
                    # Declared by a list it expands (the driver's operations):
                    # the operation's own word in a header it includes.
                    word = fn.split("_", 2)[-1]
                    for inc in re.findall(r'#include\s+"([\w.]+)"', text):
                        for other, t in files.items():
                            if os.path.basename(other) == inc and re.search(r"\b%s\b" % re.escape(word), code(t)):
                                named = [inc]
                if not named:
                    problems.append("%s:%d: the traits of %s away from the header that names it" %
                                    (name, number, fn))
    for problem in problems:
        print(problem)
    print("%d files read, %d specialisations out of place" % (len(files), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
