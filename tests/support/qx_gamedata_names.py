#!/usr/bin/env python3
"""Every data file and locale key the code names is in the data-set manifest.

Usage: qx_gamedata_names.py TOOL MANIFEST ROOT [--pretend TEXT]

Reads the string literals of the framework's and the game's sources under
ROOT: file names under bitmaps/, pages/, sounds/ and locales/ with their
extension, and locale keys (eight lower-case letters and digits, at least
one of each). Names the code builds at run time are covered too: a name
with a number or a text put in ("bitmaps/n00_fe%02d.lmd") needs a file of
that form; a stem the code completes ("bitmaps/n00_fm02_fe03", then "a.lmd")
needs a file that starts with it, and a stem ending in "_" a file for each
of the four languages; the bare page and picture names of a dialogue line
(playdialogue("page", "key", "portrait", "background")) need their
"pages/<page>.pge" and "bitmaps/<name>.lmd", and so do the levels' records of a line ({"page",
"key", "portrait", "background"}) and the pictures of a line a level's helper makes
(crypt("key", "portrait", "background")); a scene record's dialogue page
({"page", "pages/....pge", ...}), a page rendered by its bare name
(ge_levelkit_render("page")), a choice page (showchoicepage("zone",
"page")) and the pictures of a question (askquestion("background",
"portrait", ...)) need theirs too. The manifest's files and keys come from the generator itself
(TOOL --list MANIFEST). --pretend adds TEXT as if a source held it.
Prints each name the manifest misses and exits 1 when there is one.
"""
import pathlib
import re
import subprocess
import sys

FILE = re.compile(r'"((?:bitmaps|pages|sounds|locales)/[A-Za-z0-9_./-]+\.(?:lmd|pge|snd|txt))"')
KEY = re.compile(r'"([a-z0-9]{8})"')
BUILT = re.compile(r'"((?:bitmaps|pages|sounds)/[A-Za-z0-9_./%-]*)"')
DIALOGUE = re.compile(r'playdialogue\(\s*"([^"]*)"\s*,\s*"([^"]*)"\s*,\s*"([^"]*)"\s*,\s*"([^"]*)"\s*\)')
LINE = re.compile(r'\{\s*"([A-Za-z0-9_]+)"\s*,\s*"([a-z0-9]{8})"\s*,\s*"([A-Za-z0-9_]+)"\s*,\s*"([A-Za-z0-9_]+)"\s*\}')
# A level's helper that makes a line of its scene's dialogue page:
# crypt("key", "portrait", "background").
LINECALL = re.compile(r'\w+\(\s*"([a-z0-9]{8})"\s*,\s*"([A-Za-z0-9_]+)"\s*,\s*"([A-Za-z0-9_]+)"\s*\)')
BAREPAGE = re.compile(r'\{\s*"([A-Za-z0-9_]+)"\s*,\s*"pages/|ge_levelkit_render\(\s*"([^"]+)"|showchoicepage\(\s*"[^"]*"\s*,\s*"([^"]+)"')
QUESTION = re.compile(r'askquestion2?\(\s*"([^"]+)"\s*,\s*"([^"]+)"')
LANGUAGES = ("fr", "uk", "es", "de")
FORMAT = re.compile(r"%0?[0-9]*d|%s|%c")


def lines(text):
    """The dialogue lines of a source: (page, key, portrait, background),
    the page None where a level's helper supplies it."""
    found = DIALOGUE.findall(text) + LINE.findall(text)
    return found + [(None, key, portrait, background) for key, portrait, background in LINECALL.findall(text)]


def names(text):
    files = set(FILE.findall(text))
    keys = {k for k in KEY.findall(text) if re.search(r"[0-9]", k) and re.search(r"[a-z]", k)}
    for page, _, portrait, background in lines(text):
        files |= {f"bitmaps/{portrait}.lmd", f"bitmaps/{background}.lmd"}
        if page is not None:
            files.add(f"pages/{page}.pge")
    for groups in BAREPAGE.findall(text):
        files |= {f"pages/{g}.pge" for g in groups if g}
    for background, portrait in QUESTION.findall(text):
        files |= {f"bitmaps/{background}.lmd", f"bitmaps/{portrait}.lmd"}
    return files, keys


def built(text, have_files):
    """The run-time names of the text no file of the manifest can give."""
    missing = []
    for name in sorted(set(BUILT.findall(text))):
        if FILE.fullmatch(f'"{name}"') and "%" not in name:
            continue
        if "%" in name:
            parts = FORMAT.split(name)
            pattern = re.compile("[A-Za-z0-9_]+".join(re.escape(p) for p in parts) + r"(\.[a-z]+)?")
            if not any(pattern.fullmatch(f) for f in have_files):
                missing.append(name)
        elif name.endswith("_"):
            missing += [f"{name}{lang}" for lang in LANGUAGES if not any(f.startswith(name + lang) for f in have_files)]
        elif name not in have_files and not any(f.startswith(name) and f != name for f in have_files):
            missing.append(name)
    return missing


def readsources(root, pretend=None):
    """(name, text) of every source of the framework and the game under
    ROOT, and the pretended text last when there is one."""
    sources = []
    for folder in ("sources", "brisolgameengine/sources"):
        for path in sorted(pathlib.Path(root, folder).rglob("*")):
            if path.suffix in (".cpp", ".h", ".hpp"):
                sources.append((str(path.relative_to(root)), path.read_text(encoding="utf-8", errors="replace")))
    if pretend is not None:
        sources.append(("(pretended)", pretend))
    return sources


def main(argv):
    tool, manifest, root = argv[1:4]
    sources = readsources(root, argv[5] if len(argv) > 5 and argv[4] == "--pretend" else None)
    listed = subprocess.run([tool, "--list", manifest], check=True, capture_output=True, text=True).stdout.split("\n")
    have_files = {line[5:] for line in listed if line.startswith("file ")}
    have_keys = {line[4:] for line in listed if line.startswith("key ")}
    missing = []
    for where, text in sources:
        files, keys = names(text)
        missing += [f"{where}: file {f}" for f in sorted(files - have_files)]
        missing += [f"{where}: key {k}" for k in sorted(keys - have_keys)]
        missing += [f"{where}: built name {n}" for n in built(text, have_files)]
    for line in missing:
        print("not in the manifest:", line)
    print(f"{len(sources)} sources read, {len(have_files)} files and {len(have_keys)} keys in the manifest")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
