#!/usr/bin/env python3
"""Every dialogue line stands over a picture of its place.

Usage: qx_gamedata_linepictures.py MANIFEST ROOT [--pretend TEXT]

Reads the dialogue lines of the game's sources under ROOT as the names
check finds them (qx_gamedata_names.py: playdialogue calls, the levels'
records of a line and their helpers' calls) and the pictures of the
manifest. A line's background is what the player looks at while the line
is said: a backdrop with nothing drawn on it (role=backdrop without show=,
the plain ground an intro card's texts are typed on) shows no place, and
fails. --pretend adds TEXT as if a source held it.
Prints each such line and exits 1 when there is one.
"""
import pathlib
import shlex
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import qx_gamedata_names  # noqa: E402


def blankbackdrops(manifest):
    """The pictures of the manifest drawn as a bare backdrop."""
    blank = set()
    for raw in pathlib.Path(manifest).read_text(encoding="utf-8").splitlines():
        words = shlex.split(raw, comments=True)
        if len(words) < 2 or words[0] != "picture":
            continue
        options = dict(w.split("=", 1) for w in words[4:] if "=" in w)
        if options.get("role") == "backdrop" and not options.get("show"):
            blank.add(words[1])
    return blank


def main(argv):
    manifest, root = argv[1:3]
    sources = qx_gamedata_names.readsources(root, argv[4] if len(argv) > 4 and argv[3] == "--pretend" else None)
    blank = blankbackdrops(manifest)
    faults, count = [], 0
    for where, text in sources:
        for _, key, _, background in qx_gamedata_names.lines(text):
            count += 1
            if f"bitmaps/{background}.lmd" in blank:
                faults.append(f"{where}: line {key} stands over bitmaps/{background}.lmd, a backdrop with nothing on it")
    for fault in faults:
        print(fault)
    print(f"{count} lines read, {len(blank)} bare backdrops in the manifest")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
