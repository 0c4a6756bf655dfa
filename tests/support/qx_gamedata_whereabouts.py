#!/usr/bin/env python3
"""Where and how a line says things stand, its picture draws them.

Usage: qx_gamedata_whereabouts.py TOOL MANIFEST ROOT DRAWN

A line's says entry gives, beside the things it names, where they stand
when its words say it:

  held=THING>PERSON     the person holds the thing: it lies in one of the
                        person's hands
  hands=THING>PERSON    the person holds the thing in both hands, before
                        them: it lies in each of the two hands
  on=THING>OTHER        the thing stands or lies on the other, on its top
                        (a shrine on the summit, a statuette on a plinth)
  under=THING>OTHER     the thing lies partly under the other (a door half
                        under the water): it reaches across the other's top
                        edge
  arriving=PERSON       the person is on the way, not there yet: not drawn
  full=THING            the thing holds something: drawn full, or with
                        another thing lying in it (a showcase and its
                        statuette)
  empty=THING           the thing holds nothing: not drawn full, and no
                        other thing lies in it

The dialogue lines, captions, questions' answers and treasure pages of the sources under ROOT, each over the
pictures the names and line checks find for it (qx_gamedata_linepictures),
are held to it through the record of where the generator drew things,
people and hands (DRAWN, morvatin.drawn.txt; --draw: the data set is drawn
into a temporary folder first, for small manifests).

Faults, one a line: a thing not in the hands of the person said to hold
it, nor on or under what it is said to be on or under, or drawn nowhere;
a person said to be arriving drawn in the picture; a thing said full
holding nothing, or said empty holding something. A caption over several
pictures (one slid in over another) is held to what any of them draws.
Exits 1 when there is a fault.
"""
import pathlib
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import qx_gamedata_linepictures as linepictures  # noqa: E402
import qx_gamedata_names  # noqa: E402

RELATIONS = ("held", "hands", "on", "under")


def readrelations(path):
    """{key: [(relation, thing, other)]} of the says lines, and where each
    says line stands."""
    relations, where = {}, {}
    for number, raw in enumerate(pathlib.Path(path).read_text(encoding="utf-8").splitlines(), 1):
        words = shlex.split(raw, comments=True)
        if words[:1] != ["says"] or len(words) < 2:
            continue
        for word in words[2:]:
            name, _, value = word.partition("=")
            if name in RELATIONS:
                for pair in value.split(","):
                    thing, _, other = pair.partition(">")
                    relations.setdefault(words[1], []).append((name, thing, other))
            elif name in ("arriving", "full", "empty"):
                relations.setdefault(words[1], []).extend((name, thing, "") for thing in value.split(","))
        where[words[1]] = f"{path}:{number}"
    return relations, where


def readdrawn(path):
    """{file: {"thing": {name: [box]}, "hand": {person: [box]},
    "state": {name: {state}}, "objects": [box]}}: the objects are the boxes
    of the things drawn as things, not people."""
    drawn = {}
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        w = line.split()
        if w[0] in ("thing", "hand"):
            record = drawn.setdefault(w[1], {"thing": {}, "hand": {}, "state": {}, "objects": []})
            name, _, state = w[2].partition(":")
            box = tuple(int(v) for v in w[3:7])
            record[w[0]].setdefault(name, []).append(box)
            if w[0] == "thing":
                record["state"].setdefault(name, set()).add(state)
                if w[7:] != ["person"]:
                    record["objects"].append(box)
    return drawn


def overlap(a, b):
    return max(0, min(a[2], b[2]) - max(a[0], b[0])) * max(0, min(a[3], b[3]) - max(a[1], b[1]))


def held(thing, hand):
    """The thing in the hand: its middle within the hand's box, not
    merely touching it while it hangs in the air beside."""
    middle = ((thing[0] + thing[2]) / 2, (thing[1] + thing[3]) / 2)
    return hand[0] <= middle[0] <= hand[2] and hand[1] <= middle[1] <= hand[3]


def ontop(thing, other):
    """The thing's foot on the other's top: its middle over the middle
    three fifths of the other (a summit, a plinth's top, not a slope
    beside them), its bottom at the other's top edge."""
    width, height = other[2] - other[0], other[3] - other[1]
    middle = (thing[0] + thing[2]) / 2
    return (other[0] + width * 0.2 <= middle <= other[2] - width * 0.2 and
            other[1] - height * 0.05 <= thing[3] <= other[1] + height * 0.12)


def under(thing, other):
    """The thing reaches across the other's top edge, into it."""
    return overlap(thing, other) > 0 and thing[1] < other[1] < thing[3]


def inside(thing, other):
    """The thing lies in the other: at least half of it within the
    other's box."""
    area = (thing[2] - thing[0]) * (thing[3] - thing[1])
    return area > 0 and overlap(thing, other) * 2 >= area


def filled(thing, record):
    """Does the picture draw the thing holding something (drawn full, or
    another thing's drawing lying in it; what shares its box is part of
    its own drawing)? None when it does not draw the thing."""
    boxes = record["thing"].get(thing, [])
    if not boxes:
        return None
    if "full" in record["state"].get(thing, set()):
        return True
    return any(inside(o, b) and o not in boxes for o in record["objects"] for b in boxes)


def holds(relation, thing, other, records):
    """Does any of the pictures draw the relation? None when a thing it
    names is drawn in none of them."""
    found = False
    for record in records:
        boxes = record["thing"].get(thing, [])
        if relation in ("held", "hands"):
            targets = record["hand"].get(other, [])
            test = held
        else:
            targets = record["thing"].get(other, [])
            test = ontop if relation == "on" else under
        if boxes and targets:
            found = True
            # In both hands: two of the person's hands hold it.
            need = 2 if relation == "hands" else 1
            if any(sum(1 for b in targets if test(a, b)) >= need for a in boxes):
                return True
    return False if found else None


def faultsof(at, key, relations, records):
    faults = []
    for relation, thing, other in relations.get(key, []):
        if relation == "arriving":
            if any(thing in r["thing"] for r in records):
                faults.append(f"{at}: {thing} is said to be arriving, and is drawn")
            continue
        if relation in ("full", "empty"):
            found = [f for f in (filled(thing, r) for r in records) if f is not None]
            if not found:
                faults.append(f"{at}: {thing} is said to be {relation}; the picture does not draw it")
            elif (relation == "full") not in found:
                faults.append(f"{at}: {thing} is not {relation}")
            continue
        result = holds(relation, thing, other, records)
        words = {"held": f"in {other}'s hands", "hands": f"in both of {other}'s hands", "on": f"on {other}",
                 "under": f"under {other}"}[relation]
        if result is None:
            # A close-up shows no hands: what it is said to hold is not in them.
            both = f"{thing} and a hand of {other}" if relation in ("held", "hands") else f"{thing} and {other}"
            faults.append(f"{at}: {thing} is said to be {words}; the picture does not draw {both}")
        elif not result:
            faults.append(f"{at}: {thing} is not {words}")
    return faults


def main(argv):
    tool, manifestpath, root, drawnpath = argv[1:5]
    manifest = linepictures.Manifest(manifestpath)
    relations, _ = readrelations(manifestpath)
    with tempfile.TemporaryDirectory() as work:
        if drawnpath == "--draw":
            subprocess.run([tool, manifestpath, f"{work}/data", f"{work}/data.dat"], check=True, capture_output=True)
            drawnpath = f"{work}/data.drawn.txt"
        drawn = readdrawn(drawnpath)
    faults, count = [], 0
    nothing = {"thing": {}, "hand": {}, "state": {}, "objects": []}
    for where, text in qx_gamedata_names.readsources(root, None):
        text = linepictures.uncomment(text)
        lines = [(key, [f"bitmaps/{background}.lmd"]) for key, background in linepictures.dialoguelines(text)]
        lines += linepictures.captions(text, manifest)
        lines += [(key, [photo]) for key, photo in linepictures.treasurelines(text)]
        lines += [(key, [f"bitmaps/{background}.lmd"])
                  for key, background in linepictures.questionlines(text, manifest.answers)]
        for key, pictures in lines:
            if key not in relations:
                continue
            count += 1
            at = f"{where}: line {key} over {' + '.join(pictures)}"
            faults += faultsof(at, key, relations, [drawn.get(p, nothing) for p in pictures])
    for fault in dict.fromkeys(faults):
        print(fault)
    print(f"{count} lines held to where they say things stand")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
