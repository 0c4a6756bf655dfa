#!/usr/bin/env python3
"""Whoever says a line is the one in the picture behind it.

Usage: qx_gamedata_speakers.py MANIFEST ROOT [--pretend TEXT]

Reads the dialogue lines of the game's sources under ROOT as the names
check finds them (qx_gamedata_names.py), a level's records of a line
whose page is one of its constants ({kPage, "key", "portrait",
"background"}) and the calls of a level's helper of a key and a portrait
that gives the background itself (the last text of its body), and the
pictures of the manifest.
A line's portrait names its speaker (the portrait's shape=, a person of the
generator's table of people, or the robot); the people who speak in the
game are those the portraits name. The picture behind a line shows the
speakers its shape names (a story picture's PERSON@..., a level picture's
PERSON, and, for a page's background, the people of the page's zones;
several joined by '+', a framing or pose after a colon; a view of a page's
place, the people of that page and of the pages it lays over it, but
those it leaves out). Whoever speaks in
a place is drawn in the picture behind the line, standing there or as the
close-up the picture is: a line over a picture of someone else, or of
nobody, contradicts it. The player and the two companions who travel with
the player (the leader, who is also the second voice of the question
screen, and the professor) speak from beside the player, never in the
picture; a caller speaks through the phone, a portrait of the phone's (its
file named _vc_), and is not in the place either. --pretend adds TEXT as
if a source held it.
Prints each such line and exits 1 when there is one.
"""
import pathlib
import re
import shlex
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import qx_gamedata_names  # noqa: E402

# The people who speak from beside the player, never drawn with the scene.
BESIDE = {"agent", "max", "otto"}
# The portraits of a voice on the phone: the caller is elsewhere.
CALL = "_vc_"
# A level's record of a line whose page is one of its constants.
NAMEDPAGE = re.compile(r'\{\s*k\w+\s*,\s*"([a-z0-9]{8})"\s*,\s*"([A-Za-z0-9_]+)"\s*,\s*"([A-Za-z0-9_]+)"\s*\}')
# A level's helper of a key and a portrait, and its body.
HELPER = re.compile(r"ge_levelkit_line\s+(\w+)\s*\(\s*const char\*\s*\w+\s*,\s*const char\*\s*\w+\s*\)\s*\{(.*?)\}",
                    re.S)


def kindpeople(kind, people):
    """The speakers of a kind: its members joined by '+', each without the
    word after its colon, who speak (a couple may hold one who does not)."""
    return {member.split(":")[0] for member in kind.split("+")} & people


def speakerlines(text):
    """The dialogue lines of a source: (page, key, portrait, background),
    the page None where a level's helper or constant gives it."""
    found = qx_gamedata_names.lines(text) + [(None, *line) for line in NAMEDPAGE.findall(text)]
    for name, body in HELPER.findall(text):
        background = re.findall(r'"([A-Za-z0-9_]+)"', body)
        if background:
            calls = re.findall(r"\b" + name + r'\(\s*"([a-z0-9]{8})"\s*,\s*"([A-Za-z0-9_]+)"\s*\)', text)
            found += [(None, key, portrait, background[-1]) for key, portrait in calls]
    return found


def readmanifest(manifest):
    """The speaker of each portrait picture, and the speakers each picture
    shows (by file under bitmaps/)."""
    speakers, shapes, pages, names, views = {}, {}, [], {}, []
    for raw in pathlib.Path(manifest).read_text(encoding="utf-8").splitlines():
        words = shlex.split(raw, comments=True)
        if len(words) < 2:
            continue
        options = dict(w.split("=", 1) for w in words if "=" in w)
        if words[0] == "picture":
            if options.get("role") == "portrait":
                speakers[words[1]] = options.get("shape", "")
            if options.get("role") == "view":
                views.append((words[1], options.get("shape", "")))
            else:
                shapes[words[1]] = (options.get("role"), options.get("shape", ""))
        elif words[0] == "page" and len(words) >= 4:
            names[words[2]] = "bitmaps/" + words[3]
            if "view" in options:
                views.append(("bitmaps/" + words[3], options["view"]))
            pages.append(["bitmaps/" + words[3], options.get("shape", "")])
        elif words[0] == "zone" and pages and "object" in options:
            pages[-1].append(options["object"])
    # The speakers: whoever a portrait shows; a kind shows those of its
    # members who are speakers, and whatever else a picture names is not
    # one of them.
    people = {s for s in speakers.values() if s}
    shown = {}
    for file, (role, shape) in shapes.items():
        kinds = [w.split("@")[0] for w in shape.split()[1:]] if role == "story" else shape.split()
        shown[file] = set()
        for kind in kinds:
            shown[file] |= kindpeople(kind, people)
    for file, shape, *zones in pages:
        shown.setdefault(file, set())
        for kind in shape.split() + zones:
            shown[file] |= kindpeople(kind, people)
    # A view: its page's people and those of the pages it lays over it,
    # with the ones it brings in, but the ones it leaves out.
    for file, words in views:
        page, *changes = words.split()
        found = set(shown.get(names.get(page), set()))
        for word in changes:
            if word.startswith("+"):
                found |= shown.get(names.get(word[1:]), set())
            elif word.startswith("-"):
                found -= kindpeople(word[1:], people)
            elif "@" in word:
                found |= kindpeople(word.split("@")[0], people)
        shown[file] = shown.get(file, set()) | found
    return speakers, shown


def main(argv):
    manifest, root = argv[1:3]
    sources = qx_gamedata_names.readsources(root, argv[4] if len(argv) > 4 and argv[3] == "--pretend" else None)
    speakers, shown = readmanifest(manifest)
    faults, count = [], 0
    for where, text in sources:
        for _, key, portrait, background in speakerlines(text):
            count += 1
            speaker = speakers.get(f"bitmaps/{portrait}.lmd", "")
            people = shown.get(f"bitmaps/{background}.lmd", set())
            if not speaker or speaker in BESIDE or CALL in portrait or speaker in people:
                continue
            faults.append(f"{where}: line {key} of {speaker} stands over bitmaps/{background}.lmd, "
                          f"which shows {', '.join(sorted(people)) or 'nobody'}")
    for fault in faults:
        print(fault)
    print(f"{count} lines read, {len(speakers)} portraits in the manifest")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
