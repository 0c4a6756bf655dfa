#!/usr/bin/python3
"""Every writer of a whole file goes through the one writer, qx_filereplace.

Usage: qx_replace_check.py <source root> [--pretend <file> <line>]

A writer that opens its replacement by hand (qx_file_openreplace) repeats
what the one writer does once (the owner of the handle, the close that puts
the file in place, the console lines that say which file was not written
and why) and drifts from it: one forgets the lines, another answers success
for a file it never wrote. Only the file layer (qx_file) and the writer
itself (qx_filereplace) may call it; this check reads every .cpp and .h of
the engine, the headers' folder, the framework, the game and the tools, and
names each other call.

--pretend adds a line to a file (real or not), to show a refusal. Exit
status 0 when no call stands outside those two modules.
"""
import os
import re
import sys

FOLDERS = ["engine", "include", "brisolgameengine", "sources", "tools"]
ALLOWED = {
    "engine/files/qx_file.cpp",
    "engine/files/qx_file.h",
    "engine/files/qx_filereplace.cpp",
    "engine/files/qx_filereplace.h",
}
CALL = re.compile(r"\bqx_file_openreplace\s*\(")


def code(text):
    """The text without its comments and string literals, lines kept."""
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    text = re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)
    return re.sub(r"//[^\n]*", "", text)


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    root = args[0]
    pretend = {}
    if len(args) >= 4 and args[1] == "--pretend":
        pretend[args[2]] = args[3]
    files = {}
    for folder in FOLDERS:
        for base, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                if name.endswith((".cpp", ".h", ".hpp")):
                    path = os.path.join(base, name)
                    with open(path, encoding="utf-8", errors="replace") as handle:
                        files[os.path.relpath(path, root)] = handle.read()
    for name, line in pretend.items():
        files[name] = files.get(name, "") + "\n" + line + "\n"
    refused = []
    for name in sorted(files):
        if name in ALLOWED:
            continue
        for number, line in enumerate(code(files[name]).split("\n"), 1):
            if CALL.search(line):
                refused.append("%s:%d: qx_file_openreplace called outside qx_file and qx_filereplace: "
                               "write through qx_filereplace_write (or its begin and end)" % (name, number))
    for line in refused:
        print(line)
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main())
