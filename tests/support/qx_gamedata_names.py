#!/usr/bin/env python3
"""Every data file and locale key the code names is in the data-set manifest.

Usage: qx_gamedata_names.py TOOL MANIFEST ROOT [--pretend TEXT]

Reads the string literals of the framework's and the game's sources under
ROOT: file names under bitmaps/, pages/, sounds/ and locales/ with their
extension, and locale keys (eight lower-case letters and digits, at least
one of each). The manifest's files and keys come from the generator itself
(TOOL --list MANIFEST). --pretend adds TEXT as if a source held it.
Prints each name the manifest misses and exits 1 when there is one.
"""
import pathlib
import re
import subprocess
import sys

FILE = re.compile(r'"((?:bitmaps|pages|sounds|locales)/[A-Za-z0-9_./-]+\.(?:lmd|pge|snd|txt))"')
KEY = re.compile(r'"([a-z0-9]{8})"')


def names(text):
    files = set(FILE.findall(text))
    keys = {k for k in KEY.findall(text) if re.search(r"[0-9]", k) and re.search(r"[a-z]", k)}
    return files, keys


def main(argv):
    tool, manifest, root = argv[1:4]
    sources = []
    for folder in ("sources", "brisolgameengine/sources"):
        for path in sorted(pathlib.Path(root, folder).rglob("*")):
            if path.suffix in (".cpp", ".h", ".hpp"):
                sources.append((str(path.relative_to(root)), path.read_text(encoding="utf-8", errors="replace")))
    if len(argv) > 5 and argv[4] == "--pretend":
        sources.append(("(pretended)", argv[5]))
    listed = subprocess.run([tool, "--list", manifest], check=True, capture_output=True, text=True).stdout.split("\n")
    have_files = {line[5:] for line in listed if line.startswith("file ")}
    have_keys = {line[4:] for line in listed if line.startswith("key ")}
    missing = []
    for where, text in sources:
        files, keys = names(text)
        missing += [f"{where}: file {f}" for f in sorted(files - have_files)]
        missing += [f"{where}: key {k}" for k in sorted(keys - have_keys)]
    for line in missing:
        print("not in the manifest:", line)
    print(f"{len(sources)} sources read, {len(have_files)} files and {len(have_keys)} keys in the manifest")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
