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

A whole file written by hand is the same fault made of the system's own
calls: a stream opened for writing (fopen, freopen or fdopen with a mode
that writes, std::ofstream or std::fstream), a descriptor opened to write
(O_WRONLY, O_RDWR, O_CREAT, O_TRUNC, O_APPEND, creat, mkstemp), or a name
changed (rename, renameat, renameat2). Outside the file layer and the one
writer, only the back end that implements the driver's file slots
(qx_lowdriver_posix: its temporaries, their put in place, the appends) may
make them; another back end writes a whole file through those slots. The
build's own tools (tools/), which run while the program is built and write
into the build folder, are not the program: they are read for the first
fault only.

--pretend adds a line to a file (real or not), --pretend-file the lines of
a fixture, to show a refusal. Exit status 0 when no call stands outside
those modules.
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

# The modules that write files by the system's own calls: the file layer,
# the one writer and the back end that implements the driver's file slots.
# The rule holds in the program's folders.
BYHAND = ALLOWED | {"engine/platform/qx_lowdriver_posix.cpp"}
PROGRAM = ("engine/", "include/", "brisolgameengine/", "sources/")
# A stream opened with its mode among the arguments (the mode is the last
# text of the call): it writes when the mode has w, a or +, or is no text.
STREAMOPEN = re.compile(r"\b(?:f|fre|fd)open\s*\(")
STREAMTYPE = re.compile(r"\b(?:o|basic_o|basic_)?fstream\b")
FLAGS = re.compile(r"\bO_(?:WRONLY|RDWR|CREAT|TRUNC|APPEND)\b|\b(?:creat|mkstemps?|mkostemps?)\s*\(")
# A rename, not a member's (x.rename, x->rename) nor a function of another
# scope's (a::rename): the system's, the standard library's or a plain one.
RENAME = re.compile(r"(?<![\w.>:])(?:std::filesystem::|std::|filesystem::|::)?rename(?:at2?)?\s*\(")
TEXT = re.compile(r'"((?:\\.|[^"\\\n])*)"')


def arguments(text, start):
    """The text of a call's arguments, from its opening parenthesis at start
    to the one that closes it; a parenthesis inside a text is no code's."""
    depth, i = 0, start
    while i < len(text):
        if text[i] == '"':
            end = TEXT.match(text, i)
            i = end.end() if end else i + 1
            continue
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                return text[start + 1:i]
        i += 1
    return text[start + 1:]


def writes(kept, call):
    """Whether the stream opened by the call found in kept (code with its
    texts) is opened to write."""
    modes = TEXT.findall(arguments(kept, kept.index("(", call.start())))
    return not modes or any(c in modes[-1] for c in "wa+")


def byhand(text, body):
    """The lines of the file where a whole file is written by hand: (line,
    what). body is its code (code(text))."""
    found = []
    if "open" in body and STREAMOPEN.search(body):
        kept = code(text, keeptexts=True)
        found = [(linenumber(kept, m.start()), "a stream opened to write")
                 for m in STREAMOPEN.finditer(kept) if writes(kept, m)]
    # The header that declares the streams names them: no stream is made there.
    body = re.sub(r"^[ \t]*#[ \t]*include[^\n]*", "", body, flags=re.M)
    # Each pattern is searched for only where a word it needs stands.
    for pattern, words, what in ((STREAMTYPE, ("fstream",), "a file stream"),
                                 (FLAGS, ("O_", "creat", "mkstemp", "mkostemp"), "a descriptor opened to write"),
                                 (RENAME, ("rename",), "a file renamed")):
        if any(word in body for word in words):
            found += [(linenumber(body, m.start()), what) for m in pattern.finditer(body)]
    return sorted(set(found))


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
        calls = CALL.finditer(text) if "qx_file_openreplace" in text else []
        found = [(linenumber(text, call.start()), "qx_file_openreplace called outside qx_file and qx_filereplace: "
                  "write through qx_filereplace_write (or its begin and end)") for call in calls]
        if name not in BYHAND and name.startswith(PROGRAM):
            found += [(line, "a whole file written by hand (%s): write through qx_filereplace_write, or in a back "
                       "end through the driver's filecreatetemporary and filereplace slots" % what)
                      for line, what in byhand(files[name], text)]
        refused += ["%s:%d: %s" % (name, line, what) for line, what in sorted(found)]
    for line in refused:
        print(line)
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main())
