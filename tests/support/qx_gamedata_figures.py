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
- a thing that stands by its kind (not one that hangs, is fixed, floats,
  or is a place), drawn as such, whose foot is on no ground of the
  picture, on no top of a thing that bears others (a table, a shelf, a
  plinth), in no hand and not below the picture's bottom edge, or, in a
  picture laid over a scene, on none of these of that scene either (a
  thing cut off at a side edge may have its foot out of view: it is left);
- a picture a script slides over the screen, not itself a whole screen,
  drawn without a transparent surround: it carries a box around it;
- a person standing whole, or a thing standing, in a picture slid over
  the screen, whose feet or foot where the slide ends (for a zoom, where
  it is shown whole) are on no ground of the picture nor of the pictures
  under it;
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
import qx_gamedata_continuity as continuity  # noqa: E402
import qx_gamedata_layers as layers  # noqa: E402
import qx_gamedata_levelcode as levelcode  # noqa: E402
import qx_gamedata_levelplay as levelplay  # noqa: E402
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
    """{file: {"person": [...], "ground": [...], "thing": [...], "foot": [...], "top": [...], "hand": [...],
    "surround": colour}}."""
    drawn = {}
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        words = line.split()
        if not words:
            continue
        record = drawn.setdefault(words[1], {"person": [], "ground": [], "thing": [], "foot": [], "top": [],
                                             "hand": [], "surround": None})
        if words[0] == "person":
            record["person"].append((words[2], words[3], tuple(int(v) for v in words[4:8]), int(words[8]), words[9]))
        elif words[0] == "ground":
            record["ground"].append((tuple(int(v) for v in words[2:6]), words[6]))
        elif words[0] == "thing":
            record["thing"].append((words[2], tuple(int(v) for v in words[3:7])))
        elif words[0] in ("foot", "top", "hand"):
            record[words[0]].append((words[2], tuple(int(v) for v in words[3:7])))
        elif words[0] == "surround":
            record["surround"] = words[2]
    return drawn


def onground(x1, x2, feet, grounds, dx=0, dy=0):
    """True when the feet, across x1..x2, stand on one of the grounds
    (boxes moved by dx, dy)."""
    middle = (x1 + x2) // 2
    return any(g[0] + dx <= middle < g[2] + dx and g[1] + dy - SLACK <= feet <= g[3] + dy + SLACK for g, _ in grounds)


def standing(kind, box, record, dx=0, dy=0):
    """True when a thing's foot (its box's bottom, across its middle)
    stands on what the record lays out, moved by dx, dy: a ground, the top
    of another thing that bears others (its foot within that thing's box),
    or a hand (the thing's middle or its foot within the hand's box)."""
    middle, foot = (box[0] + box[2]) // 2, box[3]
    if onground(box[0], box[2], foot, record.get("ground", []), dx, dy):
        return True
    tops = [t for other, t in record.get("top", []) if (other, (t[0] + dx, t[1] + dy, t[2] + dx, t[3] + dy)) != (kind, box)]
    if any(t[0] + dx <= middle < t[2] + dx and t[1] + dy - SLACK <= foot <= t[3] + dy + SLACK for t in tops):
        return True
    return any(h[0] + dx - SLACK <= middle <= h[2] + dx + SLACK and
               any(h[1] + dy - SLACK <= y <= h[3] + dy + SLACK for y in ((box[1] + box[3]) // 2, foot))
               for _, h in record.get("hand", []))


def thingfaults(manifest, drawn, overlaid):
    """Every standing thing on a ground of its picture, or of the scene
    the picture is laid over."""
    faults = []
    for file, record in sorted(drawn.items()):
        if file not in manifest.pictures or file in manifest.portraits:
            continue
        w, h, alpha, _ = manifest.pictures[file]
        scene = overlaid.get(file)
        if scene is None and not (record["ground"] or not alpha):
            continue
        for kind, box in record["foot"]:
            if box[3] >= h - SLACK or box[0] <= 0 or box[2] >= w or standing(kind, box, record):
                continue
            if scene is not None:
                background, x, y = scene
                if standing(kind, (box[0] + x, box[1] + y, box[2] + x, box[3] + y), drawn.get(background, {})):
                    continue
                faults.append(f"{file} over {background}: {kind} stands with its foot at "
                              f"({(box[0] + box[2]) // 2 + x},{box[3] + y}), on no ground of the scene")
            else:
                faults.append(f"{file}: {kind} stands with its foot at ({(box[0] + box[2]) // 2},{box[3]}), "
                              f"on no ground")
    return faults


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
    overlaid = {}  # a picture laid over a scene: (the scene's picture, where it lies)
    for group in manifest.groups:
        pages = [manifest.pages[p] for p in group if p in manifest.pages]
        scenes = [p for p in pages if (p[1], p[2]) == SCREEN]
        for background, w, h, x, y in pages:
            if (w, h) == SCREEN or not scenes:
                continue
            overlaid.setdefault(background, (scenes[0][0], x, y))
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
    return faults + thingfaults(manifest, drawn, overlaid)


# ---- Slides and zooms ----

SLIDES = {"slide", "slidemode"}
ZOOMS = {"zoomin", "zoomout"}


class Script(linepictures.Script):
    """A source outside the levels read as a story script (as the overlay
    check reads it: qx_gamedata_lineboxes.py), keeping every slide and zoom
    with the pictures the drawing screen held under it."""

    def __init__(self, text, manifest, where):
        super().__init__(text, manifest)
        self.where = where
        self.bodies = lineboxes.calledonly(self.text)
        for name, helper in lineboxes.sharedhelpers().items():
            self.helpers.setdefault(name, helper)
        self.moved = []  # (where, call, args, pictures under it)

    def skips(self, position):
        return any(start <= position < end for start, end in self.bodies)

    def call(self, name, raw, args):
        helper = self.helpers.get(name)
        # A call of that name without arguments is a source's own (the
        # item bar's slide of itself), not the effects'.
        if name in layers.MOVES and any(raw) and not (helper and name not in self.expanding):
            s = self.screens
            self.moved.append((self.where, name, tuple(args), s.placed(s.draw)))
        return super().call(name, raw, args)


class Mover(levelplay.Listener):
    """Keeps every slide and zoom the level play meets, with the pictures
    the drawing screen held under it (a scene's pages where they stand)."""

    def __init__(self, manifest):
        self.manifest = manifest
        self.found = []

    def moved(self, env, where, call, args, under):
        placed = []
        for layer in under:
            if layer[0] == "pages":
                pages = levelplay.scenepages(env) if layer[1] is None else layer[1]
                placed += [self.manifest.pages[p][::4][:1] + self.manifest.pages[p][3:] for p in pages
                           if p in self.manifest.pages]
            elif layer[0] == "picture":
                placed.append(layer[1:4])
        self.found.append((where, call, args, placed))












def slidfeet(where, file, x, y, under, drawn, way="slid to"):
    """The people and things standing in a picture shown whole at (x, y)
    (where a slide ends: WAY says how it came there): on a ground of its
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
            faults.append(f"{where}: {file} {way} ({x},{y}) over {' + '.join(f for f, _, _ in under) or 'nothing'}: "
                          f"{person} stands with the feet at y {box[3] + y}, on no ground")
    for kind, box in record.get("foot", []):
        moved = (box[0] + x, box[1] + y, box[2] + x, box[3] + y)
        # A thing still off the screen where the slide ends is not seen.
        if standing(kind, box, record) or not (0 <= (moved[0] + moved[2]) // 2 < SCREEN[0] and 0 < moved[3] <= SCREEN[1] + SLACK):
            continue
        if not any(standing(kind, moved, drawn.get(f, {}), px, py) for f, px, py in under):
            faults.append(f"{where}: {file} {way} ({x},{y}) over {' + '.join(f for f, _, _ in under) or 'nothing'}: "
                          f"{kind} stands with its foot at ({(moved[0] + moved[2]) // 2},{moved[3]}), on no ground")
    return faults


# How each move is said.
MOVED = {"slide": "slid", "slidemode": "slid", "zoomin": "zoomed in", "zoomout": "zoomed out"}


def unknown(where, call, file, args, under):
    """What the code leaves to run time in a slide or a zoom (its picture,
    its way, the pictures under it): a fault, since the people's feet and
    box cannot be told there."""
    if not isinstance(file, str):
        return [f"{where}: a picture the code names at run time is {MOVED[call]} over the screen: the check cannot "
                f"tell which"]
    ints = all(isinstance(v, int) and not isinstance(v, bool) for v in args[1:7 if call in ZOOMS else 5])
    faults = [] if ints and len(args) >= (11 if call in ZOOMS else 5) else [
        f"{where}: {file} is {MOVED[call]} where the code computes at run time: the check cannot place it"]
    faults += [f"{where}: {f or 'a picture the code names at run time'} lies under {file} where the code computes at "
               f"run time: the check cannot place it" for f, x, y in under if not isinstance(f, str) or None in (x, y)]
    return faults


def movefaults(manifest, drawn, moved):
    faults = []
    for where, name, args, under in moved:
        file = args[0] if args else None
        wrong = unknown(where, name, file, args, under)
        if wrong:
            faults += wrong
            continue
        if file not in manifest.pictures:
            continue
        w, h, alpha, _ = manifest.pictures[file]
        under = [(f, x, y) for f, x, y in under if f != file]
        if name in SLIDES and (w, h) != SCREEN and not alpha:
            faults.append(f"{where}: {file} is slid over the screen without a transparent surround: a box "
                          f"around it")
        if name in SLIDES:
            faults += slidfeet(where, file, args[3], args[4], under, drawn)
        if name in ZOOMS:
            # Shown whole where a zoom in ends and where a zoom out starts.
            faults += slidfeet(where, file, *(args[3:5] if name == "zoomin" else args[1:3]), under, drawn,
                               "zoomed in to" if name == "zoomin" else "zoomed out from")
        if name in ZOOMS and alpha and drawn.get(file, {}).get("person") and args[-1] == 0:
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
                over = " + ".join(f for f, _, _ in under) or "nothing"
                faults.append(f"{where}: {file} is zoomed drawn whole over {over} from {lineboxes.describe(start)} to "
                              f"{lineboxes.describe(end)}: its surround ({surround}) is no ground under it, a box "
                              f"around it")
    return faults


def moves(manifest, linemanifest, manifestpath, root, sources):
    """Every slide and zoom: the levels and the flow's story played on
    every way through them, the rest outside them read in order; (moves,
    faults of a play that stops)."""
    found, faults = [], []
    _, zones = continuity.readpages(manifestpath)
    for where, _, program, entries in continuity.levels(root):
        mover = Mover(manifest)
        player = levelplay.Player(program, mover, lambda page: zones.get(page, set()), linemanifest.pictures, where)
        try:
            for entry in entries:
                player.play(entry)
        except (levelplay.Stop, levelcode.SourceError) as e:
            faults.append(f"{e}: the play stops there")
        found += mover.found
    told = set()
    for where, program, entries in lineboxes.story(root):
        mover = Mover(manifest)
        player = levelplay.Player(program, mover, lambda page: set(), linemanifest.pictures, where)
        try:
            for name, args in entries:
                player.play(name, args)
        except (levelplay.Stop, levelcode.SourceError) as e:
            faults.append(f"{e}: the play stops there")
        found += mover.found
        told |= set(lineboxes.STORY[1:])
    for where, text in sources:
        if lineboxes.LEVEL.search(where) or where.startswith(lineboxes.FRAMEWORK) or where in told:
            continue
        script = Script(text, linemanifest, where)
        script.captions()
        found += script.moved
    return found, faults


def main(argv):
    tool, manifestpath, root, drawnpath = argv[1:5]
    pretend = argv[6] if len(argv) > 6 and argv[5] == "--pretend" else None
    manifest = Manifest(manifestpath)
    with tempfile.TemporaryDirectory() as work:
        drawn = readdrawn(lineboxes.drawnrecord(tool, manifestpath, drawnpath, work))
    sources = [(where, linepictures.uncomment(text)) for where, text in qx_gamedata_names.readsources(root, pretend)]
    faults = usefaults(manifest, uses(sources, manifest))
    faults += peoplefaults(manifest, drawn)
    moved, stopped = moves(manifest, linepictures.Manifest(manifestpath), manifestpath, root, sources)
    faults += stopped + movefaults(manifest, drawn, moved)
    for fault in dict.fromkeys(faults):
        print(fault)
    people = sum(len(r["person"]) for r in drawn.values())
    things = sum(len(r["foot"]) for r in drawn.values())
    print(f"{len(manifest.pictures)} pictures, {people} people and {things} standing things drawn checked")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
