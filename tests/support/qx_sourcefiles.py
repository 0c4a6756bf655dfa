"""What the checks of the sources share: the C++ sources of some folders,
read as text, and their code without comments and string literals."""
import os
import re


# The pieces of C++ source that are not code, read left to right, so that
# whichever starts first wins: "/*" inside a text starts no comment, and a
# quote inside a comment starts no text. (The look-ahead lets the search
# pass over most characters at once.)
TOKENS = re.compile(r"""(?=[/"'RuUL])(?:
    (?P<line>//[^\n]*)
  | (?P<block>/\*.*?(?:\*/|\Z))
  | (?P<raw>\b(?:u8|[uUL])?R"(?P<delim>[^()\\\s"]{0,16})\(.*?\)(?P=delim)")
  | (?P<text>(?:\b(?:u8|[uUL]))?"(?:\\.|[^"\\\n])*")
  | (?P<char>(?<![\w'])(?:u8|[uUL])?'(?:\\.|[^'\\\n])+'))
""", re.S | re.X)


def code(text, keeptexts=False):
    """The text without its comments and string literals (each text left as
    "", unless keeptexts), lines kept."""
    def blank(found):
        kind = found.lastgroup if found.lastgroup != "delim" else "raw"
        piece = found.group(0)
        if kind in ("line", "block"):
            return "\n" * piece.count("\n")
        if keeptexts:
            return piece
        return '""' + "\n" * piece.count("\n") if kind in ("raw", "text") else "' '"
    return TOKENS.sub(blank, text)


def lines(text):
    """The code's lines, numbered from 1."""
    return enumerate(code(text).split("\n"), 1)


def linenumber(text, offset):
    """The line, from 1, of the text's character at offset."""
    return text.count("\n", 0, offset) + 1


def readsources(root, folders, args):
    """Every .cpp, .h and .hpp under the folders of the root, by path
    relative to it. args are the check's arguments after the root:
    "--pretend <file> <line>" adds the line to the file (real or not), to
    show a refusal; "--pretend-file <file> <fixture>" adds the fixture's
    lines, to show what a check refuses or takes over several lines."""
    files = {}
    for folder in folders:
        for base, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                if name.endswith((".cpp", ".h", ".hpp")):
                    path = os.path.join(base, name)
                    with open(path, encoding="utf-8", errors="replace") as handle:
                        files[os.path.relpath(path, root)] = handle.read()
    if len(args) >= 3 and args[0] in ("--pretend", "--pretend-file"):
        added = args[2]
        if args[0] == "--pretend-file":
            with open(added, encoding="utf-8") as handle:
                added = handle.read()
        files[args[1]] = files.get(args[1], "") + "\n" + added + "\n"
    return files
