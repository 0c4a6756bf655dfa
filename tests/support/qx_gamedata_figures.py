#!/usr/bin/env python3
"""A picture fits every place it is shown; people are drawn whole and
standing, or framed.

Usage: qx_gamedata_figures.py TOOL MANIFEST ROOT DRAWN [--pretend TEXT]

Where a picture is shown comes from the sources under ROOT: every file a
level's source names (sources/levels/ge_zerlanNN*: level NN), and the
background of every page it names. What a picture draws comes from the
manifest (a story picture's layout, a level picture's objects, a page's
shape and the objects of its zones, a portrait's person: each drawing by
its kind, people by their key). Where a picture puts its people and
grounds is what the generator records while it draws it (DRAWN, the
record beside the archive, morvatin.drawn.txt; --draw: the data set is
drawn into a temporary folder first, for small manifests).

Faults, one a line:
- a picture several levels show draws something that one level alone
  shows in its other pictures (that level's people, places or things);
  what several levels, or the shared screens, show fits any of them;
- a person drawn from the waist up or close, whose framing ends inside the
  picture rather than at its edge, not within a frame drawn under it (a
  portrait's frame, a sheet, a screen; a portrait's card frames its
  person above the name) nor behind a thing drawn in front that hides
  the cut (a desk, a counter): a person cut off in mid-air;
- a person standing whole (not climbing) whose feet are on no ground of
  the picture (a floor, sand, grass, snow, a road) nor below its bottom
  edge (a close-up of a place cuts people off there), or, in a picture laid
  over a scene (the pages a level loads together), on no ground of that
  scene; a person who is part of another drawing (a photo, a crowd)
  stands on that drawing and is left to it;
- a picture a script slides over the screen, not itself a whole screen,
  drawn without a transparent surround: it carries a box around it;
- a person standing whole in a picture slid over the screen, whose feet
  where the slide ends are on no ground of the slid picture nor of the
  pictures under it;
- a picture of people with a transparent surround that a script zooms in
  or out drawn whole (mode 0, its alpha ignored), whose surround is not
  the colour of one ground of the picture under it that holds the zoom's
  whole way: the people move inside a box.
--pretend adds TEXT as if a source held it. Exits 1 when there is a fault.
"""
import pathlib
import re
import shlex
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import qx_gamedata_lineboxes as lineboxes  # noqa: E402
import qx_gamedata_linepictures as linepictures  # noqa: E402
import qx_gamedata_names  # noqa: E402

SCREEN = (1024, 768)
LEVEL = re.compile(r"ge_zerlan(\d\d)")
TOGETHER = re.compile(r"^#\s*loaded together:\s*(.+)$")
# How far a framing's end or a foot may stand from the edge or the ground
# it belongs to, in pixels (the antialiased edge of a drawing).
SLACK = 2


# ---- The manifest ----

class Manifest:
    def __init__(self, path):
        self.pictures = {}  # file: (w, h, alpha, kinds)
        self.pages = {}     # page file: (background file, w, h, x, y)
        self.groups = []    # the pages a level loads together
        self.portraits = set()  # a person's card: the person framed above the name
        current = None      # the background of the page the zones follow
        for raw in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
            together = TOGETHER.match(raw.strip())
            if together:
                self.groups.append(together.group(1).split())
                continue
            words = shlex.split(raw, comments=True)
            if not words:
                continue
            options = dict(w.split("=", 1) for w in words[1:] if "=" in w)
            shape = options.get("shape", "").split()
            if words[0] == "picture":
                role = options.get("role")
                kinds = [w.split("@")[0] for w in shape[1:]] if role == "story" else (
                    shape if role in ("levelobject", "portrait") else [])
                kinds += self.pictures.get(words[1], (0, 0, False, []))[3]
                self.pictures[words[1]] = (int(words[2]), int(words[3]), "alpha" in words[4:], kinds)
                if role == "portrait":
                    self.portraits.add(words[1])
            elif words[0] == "page":
                w, h = int(words[4]), int(words[5])
                dx, dy = (int(v) for v in options.get("offset", "0,0").split(","))
                background = "bitmaps/" + words[3]
                self.pages[words[1]] = (background, w, h, (SCREEN[0] - w) // 2 + dx, (SCREEN[1] - h) // 2 + dy)
                self.pictures.setdefault(background, (w, h, False, []))[3].extend(shape)
                current = background
            elif words[0] == "zone" and "object" in options and current:
                self.pictures[current][3].append(options["object"])


def drawings(kinds):
    """Each drawing a picture's kinds name: people by their key, each of
    people drawn together, anything else by its kind."""
    return {member.split(":")[0] for kind in kinds for member in kind.split("+")}


# ---- Where pictures are shown ----

def uses(sources, manifest):
    """{picture: {level}} of the pictures the sources show: a level's
    number for a level's source, 0 for any other (the opening, the
    screens and minigames every level shares)."""
    shown = {}
    for where, text in sources:
        level = LEVEL.search(where)
        files, _ = qx_gamedata_names.names(text)
        for f in files:
            if f.startswith("pages/") and f in manifest.pages:
                f = manifest.pages[f][0]
            shown.setdefault(f, set()).add(int(level.group(1)) if level else 0)
    return shown


def usefaults(manifest, shown):
    """A picture several levels show draws nothing one level alone shows
    in its other pictures (shared pictures belong to no level)."""
    homes = {}  # drawing: {picture: the levels showing it}
    for file, levels in shown.items():
        for d in drawings(manifest.pictures.get(file, (0, 0, False, []))[3]):
            homes.setdefault(d, {})[file] = levels
    faults = []
    for file, levels in sorted(shown.items()):
        if len(levels - {0}) < 2 or file not in manifest.pictures:
            continue
        for d in sorted(drawings(manifest.pictures[file][3])):
            home = set().union(*[v for f, v in homes[d].items() if f != file])
            if len(home) == 1 and 0 not in home:
                faults.append(f"{file} is shown in levels {', '.join(map(str, sorted(levels - {0})))}; it draws {d}, "
                              f"which only level {home.pop()} shows elsewhere")
    return faults


# ---- People and grounds ----

def readdrawn(path):
    """{file: {"person": [...], "ground": [...], "thing": [...], "surround": colour}}."""
    drawn = {}
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        words = line.split()
        if not words:
            continue
        record = drawn.setdefault(words[1], {"person": [], "ground": [], "thing": [], "surround": None})
        if words[0] == "person":
            record["person"].append((words[2], words[3], tuple(int(v) for v in words[4:8]), int(words[8]), words[9]))
        elif words[0] == "ground":
            record["ground"].append((tuple(int(v) for v in words[2:6]), words[6]))
        elif words[0] == "thing":
            record["thing"].append((words[2], tuple(int(v) for v in words[3:7])))
        elif words[0] == "surround":
            record["surround"] = words[2]
    return drawn


def onground(x1, x2, feet, grounds, dx=0, dy=0):
    """True when the feet, across x1..x2, stand on one of the grounds
    (boxes moved by dx, dy)."""
    middle = (x1 + x2) // 2
    return any(g[0] + dx <= middle < g[2] + dx and g[1] + dy - SLACK <= feet <= g[3] + dy + SLACK for g, _ in grounds)


def framed(box, things, person):
    """True when a thing other than the person holds the box, drawn before
    it (a frame, a sheet, a screen; a place the person stands in is no
    frame), or hides the edge the person is cut at, drawn after it (a
    desk, a counter in front)."""
    before = True
    for name, t in things:
        if name.split(":")[0] == person:
            before = False
            continue
        inside = t[0] - SLACK <= box[0] and t[1] - SLACK <= box[1] and box[2] <= t[2] + SLACK and box[3] <= t[3] + SLACK
        hides = t[0] - SLACK <= box[0] and box[2] <= t[2] + SLACK and t[1] <= box[3] - SLACK and box[3] <= t[3]
        if (before and inside) or (not before and hides):
            return True
    return False


def peoplefaults(manifest, drawn):
    faults = []
    overlaid = set()
    for group in manifest.groups:
        pages = [manifest.pages[p] for p in group if p in manifest.pages]
        scenes = [p for p in pages if (p[1], p[2]) == SCREEN]
        for background, w, h, x, y in pages:
            if (w, h) == SCREEN or not scenes:
                continue
            overlaid.add(background)
            grounds = drawn.get(scenes[0][0], {}).get("ground", [])
            for person, framing, box, _, within in drawn.get(background, {}).get("person", []):
                if framing not in ("bust", "closeup", "climbing") and within == "-" and not onground(box[0], box[2], box[3], grounds, -x, -y):
                    faults.append(f"{background} over {scenes[0][0]}: {person} stands with the feet at "
                                  f"y {box[3] + y}, on no ground of the scene")
    for file, record in sorted(drawn.items()):
        if file not in manifest.pictures:
            continue
        w, h, alpha, _ = manifest.pictures[file]
        for person, framing, box, bottom, within in record["person"]:
            if within != "-" or file in manifest.portraits:
                continue
            if framing in ("bust", "closeup"):
                if box[3] < h - SLACK and not framed(box, record["thing"], person):
                    faults.append(f"{file}: {person} drawn {'from the waist up' if framing == 'bust' else 'close'} "
                                  f"ends at y {box[3]}, inside the picture ({h} high) and in no frame")
            elif framing != "climbing" and file not in overlaid and (record["ground"] or not alpha):
                if bottom < h - SLACK and not onground(box[0], box[2], box[3], record["ground"]):
                    faults.append(f"{file}: {person} stands with the feet at y {box[3]}, on no ground")
    return faults


# ---- Slides and zooms ----

SLIDES = {"slide", "ge_levelkit_slide", "slidemode"}
ZOOMS = {"zoomin", "zoomout"}


class Script(linepictures.Script):
    """The sources read as scripts, keeping every slide and zoom with the
    pictures the drawing screen held under it."""

    def __init__(self, text, manifest):
        super().__init__(text, manifest)
        self.moved = []  # (call, file, args, pictures under it)

    def call(self, name, raw, args):
        helper = self.helpers.get(name)
        if (name in SLIDES or name in ZOOMS) and not (helper and name not in self.expanding) and args:
            s = self.screens
            under = [(f, x, y) for f, x, y in s.placed(s.draw) if f and f != args[0] and None not in (x, y)]
            self.moved.append((name, args[0], args, under))
        return super().call(name, raw, args)


def slidfeet(where, file, x, y, under, drawn):
    """The people standing in a picture slid to (x, y): on a ground of its
    own or of a picture under it."""
    faults, record = [], drawn.get(file, {})
    if x >= SCREEN[0] or y >= SCREEN[1] or x + 1 <= -SCREEN[0]:
        return faults
    for person, framing, box, _, within in record.get("person", []):
        if framing in ("bust", "closeup", "climbing") or within != "-":
            continue
        if onground(box[0], box[2], box[3], record.get("ground", [])):
            continue
        if not any(onground(box[0] + x, box[2] + x, box[3] + y, drawn.get(f, {}).get("ground", []), px, py)
                   for f, px, py in under):
            faults.append(f"{where}: {file} slid to ({x},{y}) over {' + '.join(f for f, _, _ in under) or 'nothing'}: "
                          f"{person} stands with the feet at y {box[3] + y}, on no ground")
    return faults


def movefaults(manifest, drawn, sources, linemanifest):
    faults = []
    for where, text in sources:
        script = Script(linepictures.uncomment(text), linemanifest)
        script.captions()
        for name, file, args, under in script.moved:
            if not isinstance(file, str) or file not in manifest.pictures:
                continue
            w, h, alpha, _ = manifest.pictures[file]
            if name in SLIDES and (w, h) != SCREEN and not alpha:
                faults.append(f"{where}: {file} is slid over the screen without a transparent surround: a box "
                              f"around it")
            if name in SLIDES and len(args) >= 5 and all(isinstance(v, int) for v in args[3:5]):
                faults += slidfeet(where, file, args[3], args[4], under, drawn)
            if name in ZOOMS and alpha and drawn.get(file, {}).get("person") and len(args) >= 11 and \
                    args[-1] == 0 and all(isinstance(v, int) for v in args[1:7]):
                x0, y0, x1, y1, a, b = args[1:7]
                # zoomin grows from (x0, y0) a by b to (x1, y1) whole;
                # zoomout shrinks from (x0, y0) whole to (x1, y1) a by b.
                start, end = ((x0, y0, x0 + a, y0 + b), (x1, y1, x1 + w, y1 + h)) if name == "zoomin" else (
                    (x0, y0, x0 + w, y0 + h), (x1, y1, x1 + a, y1 + b))
                way = (min(start[0], end[0]), min(start[1], end[1]), max(start[2], end[2]), max(start[3], end[3]))
                surround = drawn.get(file, {}).get("surround")
                grounds = [(g, colour) for f, px, py in under for g, colour in drawn.get(f, {}).get("ground", [])
                           if colour == surround and g[0] + px <= way[0] and g[1] + py <= way[1] and
                           way[2] <= g[2] + px and way[3] <= g[3] + py]
                if not grounds:
                    faults.append(f"{where}: {file} is zoomed drawn whole over {' + '.join(f for f, _, _ in under) or 'nothing'} "
                                  f"from {lineboxes.describe(start)} to {lineboxes.describe(end)}: its surround "
                                  f"({surround}) is no ground under it, a box around it")
    return faults


def main(argv):
    tool, manifestpath, root, drawnpath = argv[1:5]
    pretend = argv[6] if len(argv) > 6 and argv[5] == "--pretend" else None
    manifest = Manifest(manifestpath)
    with tempfile.TemporaryDirectory() as work:
        drawn = readdrawn(lineboxes.drawnrecord(tool, manifestpath, drawnpath, work))
    sources = [(where, linepictures.uncomment(text)) for where, text in qx_gamedata_names.readsources(root, pretend)]
    faults = usefaults(manifest, uses(sources, manifest))
    faults += peoplefaults(manifest, drawn)
    faults += movefaults(manifest, drawn, sources, linepictures.Manifest(manifestpath))
    for fault in dict.fromkeys(faults):
        print(fault)
    people = sum(len(r["person"]) for r in drawn.values())
    print(f"{len(manifest.pictures)} pictures and {people} people drawn checked")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
