#!/usr/bin/python3
"""Every writer of a whole file goes through the one writer, qx_filereplace.

Usage: qx_replace_check.py <source root> [--pretend <file> <line>]
                           [--pretend-file <file> <fixture>]

A writer that opens its replacement by hand (qx_file_openreplace) repeats
what the one writer does once (the owner of the handle, the close that puts
the file in place, the console lines that say which file was not written
and why) and drifts from it: one forgets the lines, another answers success
for a file it never wrote. Only the file layer (qx_file) and the writer
itself (qx_filereplace) may call it; this check reads every .cpp and .h of
the engine, the headers' folder, the framework, the game and the tools, and
names each other call. It reads calls, not lines: the code of a file whole
(comments and string literals left out), so a call whose name and opening
parenthesis stand on different lines, or have a comment between them, is
found too; the line named is the one the name stands on.

--pretend adds a line to a file (real or not), --pretend-file the lines of
a fixture, to show a refusal. Exit status 0 when no call stands outside
those two modules.
"""
import os
import re
import sys

sys.dont_write_bytecode = True  # nothing written into the checkout
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qx_sourcefiles import code, linenumber, readsources  # noqa: E402

FOLDERS = ["engine", "include", "brisolgameengine", "sources", "tools"]
ALLOWED = {
    "engine/files/qx_file.cpp",
    "engine/files/qx_file.h",
    "engine/files/qx_filereplace.cpp",
    "engine/files/qx_filereplace.h",
}
CALL = re.compile(r"\bqx_file_openreplace\s*\(")


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    files = readsources(args[0], FOLDERS, args[1:])
    refused = []
    for name in sorted(files):
        if name in ALLOWED:
            continue
        text = code(files[name])
        for call in CALL.finditer(text):
            refused.append("%s:%d: qx_file_openreplace called outside qx_file and qx_filereplace: "
                           "write through qx_filereplace_write (or its begin and end)"
                           % (name, linenumber(text, call.start())))
    for line in refused:
        print(line)
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main())
