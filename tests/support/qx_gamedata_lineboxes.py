#!/usr/bin/env python3
"""No line's box over a face, nor over what the line names.

Usage: qx_gamedata_lineboxes.py TOOL MANIFEST ROOT DRAWN [--pretend TEXT]

A line is read in a white box the game draws over its picture, and a
screen that waits for a click says so in a band (the click hint): neither
may cover the face of anyone in the picture, nor a thing the line names.

The lines are those the line check reads (qx_gamedata_linepictures.py):
every dialogue line of the sources, over its background, and every
caption typed over the story's and the levels' pictures, each over the
pictures the drawing screen holds, where the script drew or slid them.
The boxes are placed as the game places them, read from its code: a
dialogue line's box where the dialogue types it (ge_game::playdialogue),
a caption's where its call puts it (low captions stand on their last
line), each box as wide as its cells of font 0 and as high as the rows of
the line's longest language (the generator wraps every text with the
game's font metrics: TOOL --list, "text KEY FONT CELLS ROWS WIDTH"); the
click hint's band centred low on the screen, stepping above or below the
box where the box stands in its way (ge_clickhint), as wide as its
widest language.

Where each picture puts its faces and things is what the generator
records while it draws them (DRAWN, the record beside the archive,
morvatin.drawn.txt: "face FILE PERSON X1 Y1 X2 Y2 WITHIN", "thing FILE
THING X1 Y1 X2 Y2"; the faces of people painted in a painting or printed
in a photo belong to that thing, the faces counted are those of the
people in the place); what a line names comes from its says line in the
manifest (the things seen, not those aside or gone; a person it names is
seen by the face, which no box may cover anyway). DRAWN may be --draw:
the data set is drawn into a temporary folder first (for small
manifests). A dialogue line's speaker is drawn over the picture's corner
too (the portrait): it may cover neither.

Faults, one a line: a line whose box, band or portrait covers a face, or
hides more than a tenth of a thing it names (each place it is drawn);
a line drawn at another width than the manifest fits its text to.
--pretend adds TEXT as if a source held it. Exits 1 when there is a
fault.
"""
import pathlib
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import qx_gamedata_linepictures as linepictures  # noqa: E402
import qx_gamedata_names  # noqa: E402

# The game's own code, where the boxes' places are read.
GAME = pathlib.Path(__file__).resolve().parents[2]
# The click hint's text.
CLICKKEY = "dsclick1"


def read(path, pattern, what):
    """The groups of the pattern's first match in the game's source."""
    m = re.search(pattern, (GAME / path).read_text(encoding="utf-8"), re.S)
    if not m:
        sys.exit(f"qx_gamedata_lineboxes: cannot read {what} from {path}")
    return [int(g) for g in m.groups()]


class Game:
    """Where the game draws a line's box and its click hint, from its code."""

    def __init__(self, cellw, cellh):
        effect = "brisolgameengine/sources/ge_effect.cpp"
        self.cellw, self.cellh = cellw, cellh
        # The box: its cells of font 0 and a margin wide; its rows and a
        # margin high.
        (self.boxmargin,) = read(effect, r"boxwidth\(int32_t cells\) \{ return ge_font_getwidth\(0\) \* cells \+ "
                                         r"ge_scalex\((\d+)\)", "the box's width")
        (self.rowmargin,) = read(effect, r"ge_font_getheight\(0\) \* lines \+ ge_scaley\((\d+)\), picture",
                                 "the dialogue box's height")
        # A caption asked at one of two heights stands on its last line.
        low = read(effect, r"y == (\d+) \|\| y == (\d+) \? (\d+) : y", "the low captions' line")
        self.lowat, self.lowline = set(low[:2]), low[2]
        self.dialogue = read("sources/flow/ge_game_calls.cpp", r"textmonologue\(key, (\d+), (\d+), (\d+),",
                             "the dialogue's place")
        self.lowcaption = read("sources/levels/ge_levelkit.hpp",
                               r"ge_levelkit_lowcaption\(const char\* key\) \{\s*return ge_levelkit_caption\(key, "
                               r"(\d+), (\d+), (\d+)\)", "the low caption's place")
        self.briefing = read("sources/flow/ge_game_story.cpp",
                             r"progressivetext\(pairs\[i\]\[1\][^,]*, (\d+), (\d+), (\d+),", "the briefings' place")
        hint = "sources/screens/ge_clickhint.cpp"
        (self.clicky,) = read(hint, r"kClicky = (\d+);", "the click hint's height")
        (self.clickgap,) = read(hint, r"kGap = (\d+);", "the click hint's gap")
        (self.clickside,) = read(hint, r"2 \* ge_zerlan_scalex\((\d+)\)", "the click hint's sides")
        (self.clickrise,) = read(hint, r"ge_font_getheight\(0\) \+ ge_zerlan_scaley\((\d+)\)", "the click hint's rise")

    def box(self, x, y, cells, rows, rise):
        """A typed text's white box, (x1, y1, x2, y2); a caption rises from
        its last line, at y (or the low line)."""
        top = (self.lowline if y in self.lowat else y) - (rows - 1) * self.cellh if rise else y
        return (x, top, x + self.cellw * cells + self.boxmargin, top + self.cellh * rows + self.rowmargin)

    def band(self, width, boxes):
        """The click hint's band for a text that wide, clear of the boxes:
        at its place, else the nearest clear place above or below one."""
        w, h = width + 2 * self.clickside, self.cellh + self.clickrise
        x = (1024 - w) // 2
        usual = self.clicky - h // 2

        def clear(y):
            return 0 <= y and y + h <= 768 and not any(overlap((x, y, x + w, y + h), b) for b in boxes)
        if clear(usual):
            return (x, usual, x + w, usual + h)
        tried = [y for b in boxes for y in (b[1] - self.clickgap - h, b[3] + self.clickgap) if clear(y)]
        y = min(tried, key=lambda t: abs(t - usual)) if tried else usual
        return (x, y, x + w, y + h)


# The share of a thing a line names its boxes may hide: no more than a
# tenth, so that the thing stays in view.
SEEN = 0.1


def hidden(thing, boxes):
    """The share of the thing's box the boxes hide together: the cells
    between all their edges that lie under one of them."""
    xs = sorted({thing[0], thing[2]} | {min(max(v, thing[0]), thing[2]) for b in boxes for v in (b[0], b[2])})
    ys = sorted({thing[1], thing[3]} | {min(max(v, thing[1]), thing[3]) for b in boxes for v in (b[1], b[3])})
    covered = sum((x2 - x1) * (y2 - y1) for x1, x2 in zip(xs, xs[1:]) for y1, y2 in zip(ys, ys[1:])
                  if any(b[0] <= x1 and x2 <= b[2] and b[1] <= y1 and y2 <= b[3] for b in boxes))
    return covered / max(1, (thing[2] - thing[0]) * (thing[3] - thing[1]))


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def describe(b):
    return f"({b[0]},{b[1]})-({b[2]},{b[3]})"


# ---- Where the script puts its pictures ----

# The framework's calls that leave a picture on the drawing screen at a
# place: (the argument of the file, of x and of y; None: at 0,0).
PLACES = {"viewpicture": (0, None, None), "ge_levelkit_view": (1, None, None), "ge_levelkit_flat": (1, 2, 3),
          "drawflatsprite": (0, 1, 2), "drawalphasprite": (0, 1, 2), "zoomin": (0, 3, 4), "slide": (0, 3, 4),
          "ge_levelkit_slide": (0, 3, 4), "slidemode": (0, 3, 4), "strandin": (1, None, None),
          "strandinkeyed": (1, None, None), "strandinclosing": (0, None, None), "strandinkeyedclosing": (0, None, None)}
# The calls that type a caption: the arguments of its key, x, y and cells.
CAPTIONS = {"progressivetext": (0, 1, 2, 3), "ge_levelkit_caption": (0, 1, 2, 3)}
# The calls that wait for a click and show the click hint.
CLICKS = {"ge_clickhint_wait", "ge_levelkit_waitclick", "ge_levelkit_click", "waitforclick"}


class Script(linepictures.Script):
    """The line check's reading of a story script, keeping where each
    picture stands and where each caption is typed."""

    def __init__(self, text, manifest, game):
        super().__init__(text, manifest)
        self.game = game
        self.at = {}           # (screen, file): (x, y)
        self.typed = []        # (key, [(file, x, y)], (x, y, cells), rises, clicked)
        self.pending = None    # the caption typed last, until a click
        # The source's own functions without parameters that wait for a
        # click (the line check reads only those with parameters through).
        self.clicks = CLICKS | {name for name, body in re.findall(r"(\w+)\(\)\s*(?:const\s*)?\{([^{}]*)\}", self.text)
                                if any(re.search(r"\b" + c + r"\(", body) for c in CLICKS)}

    def call(self, name, raw, args):
        s = self.screens
        if name in self.clicks or (name in ("wait", "ge_levelkit_wait") and args[:2] == [0, 1]):
            if self.pending is not None:
                self.pending[4] = True
                self.pending = None
            return super().call(name, raw, args)
        helper = self.helpers.get(name)
        if helper and name not in self.expanding:
            return super().call(name, raw, args)
        if name in PLACES and args:
            f, xa, ya = PLACES[name]
            screen = args[0] if name in ("ge_levelkit_view", "ge_levelkit_flat") else s.draw
            file = args[f] if len(args) > f else None
            x = args[xa] if xa is not None and len(args) > xa else 0
            y = args[ya] if ya is not None and len(args) > ya else 0
            if isinstance(file, str) and isinstance(x, int) and isinstance(y, int):
                self.at[(screen, file)] = (x, y)
        key = None
        if name in CAPTIONS and len(args) > 3:
            k, xa, ya, ca = CAPTIONS[name]
            key, place = args[k], (args[xa], args[ya], args[ca])
        elif name == "ge_levelkit_lowcaption" and args:
            key, place = args[0], tuple(self.game.lowcaption)
        before = len(self.found)
        super().call(name, raw, args)
        if key is not None and len(self.found) > before and all(isinstance(v, int) for v in place):
            held = [(f, *self.at.get((s.draw, f), (0, 0))) for f in self.found[-1][1]]
            self.pending = [key, held, place, True, False]
            self.typed.append(self.pending)

    def captions(self):
        self.scan(self.text, {}, True)
        # A briefing's record: its two pictures, then their two captions,
        # each over its picture at the briefing's place, read on a click.
        for pictures, keys in re.findall(r'\{\s*("bitmaps/[^"]+"\s*,\s*"bitmaps/[^"]+")\s*\}\s*,\s*'
                                         r'\{\s*("\w{8}"\s*,\s*"\w{8}")\s*\}', self.text):
            for picture, key in zip(re.findall(linepictures.STRING, pictures), re.findall(linepictures.STRING, keys)):
                self.typed.append([key[1:-1], [(picture[1:-1], 0, 0)], tuple(self.game.briefing), True, True])
        return self.typed


# A dialogue line's portrait: the name after its key, in every form a
# source writes a line in (a record, a call, a helper's call).
PORTRAIT = re.compile(r'"([a-z0-9]{8})"\s*,\s*("[A-Za-z0-9_]+"|k\w+)')


def portraitsof(text):
    """{key: portrait file} of the dialogue lines of the source."""
    constants = {name: literal[1:-1] for name, literal in linepictures.CONSTANT.findall(text)}
    return {key: f"bitmaps/{constants.get(name, name.strip(chr(34)))}.lmd" for key, name in PORTRAIT.findall(text)}


# ---- The data ----

def readlisted(tool, manifest):
    """The rows and width of every key drawn in a place: {key: (font,
    cells, rows, width)}."""
    listed = subprocess.run([tool, "--list", manifest], check=True, capture_output=True, text=True).stdout
    texts = {}
    for line in listed.splitlines():
        words = line.split()
        if words and words[0] == "text":
            texts[words[1]] = tuple(int(w) for w in words[2:6])
    return texts


def readdrawn(path):
    """{file: [(what, name, (x1, y1, x2, y2))]} of the faces and things,
    and the things that are people, anywhere."""
    drawn, people = {}, set()
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        words = line.split()
        if words[:1] == ["thing"] or (words[:1] == ["face"] and words[7:8] == ["-"]):
            drawn.setdefault(words[1], []).append((words[0], words[2], tuple(int(v) for v in words[3:7])))
        if words[:1] == ["thing"] and words[7:8] == ["person"]:
            people.add(words[2].split(":")[0])
    return drawn, people


def drawnrecord(tool, manifest, drawn, work):
    """The record of where the pictures put what they show: DRAWN, or with
    --draw that of the data set drawn into the folder work first."""
    if drawn != "--draw":
        return drawn
    subprocess.run([tool, manifest, f"{work}/data", f"{work}/data.dat"], check=True, capture_output=True)
    return f"{work}/data.drawn.txt"


def fontcell(manifest):
    for raw in pathlib.Path(manifest).read_text(encoding="utf-8").splitlines():
        words = raw.split()
        if words[:1] == ["font"]:
            return int(words[2]), int(words[3])
    sys.exit("qx_gamedata_lineboxes: the manifest has no font")


def main(argv):
    tool, manifestpath, root, drawnpath = argv[1:5]
    pretend = argv[6] if len(argv) > 6 and argv[5] == "--pretend" else None
    manifest = linepictures.Manifest(manifestpath)
    game = Game(*fontcell(manifestpath))
    texts = readlisted(tool, manifestpath)
    with tempfile.TemporaryDirectory() as work:
        drawn, people = readdrawn(drawnrecord(tool, manifestpath, drawnpath, work))
    # Every line: (where, key, pictures with their places, (x, y, cells),
    # rises, clicked).
    lines = []
    for where, text in qx_gamedata_names.readsources(root, pretend):
        text = linepictures.uncomment(text)
        portraits = portraitsof(text)
        lines += [(where, key, [(f"bitmaps/{background}.lmd", 0, 0)], tuple(game.dialogue), False, True,
                   portraits.get(key)) for key, background in linepictures.dialoguelines(text)]
        lines += [(where, *typed, None) for typed in Script(text, manifest, game).captions()]
    click = texts.get(CLICKKEY)
    faults = []
    for where, key, pictures, (x, y, cells), rises, clicked, portrait in lines:
        font, fitcells, rows, _ = texts.get(key, (0, cells, 1, 0))
        if font != 0 or fitcells != cells:
            faults.append(f"{where}: line {key} is drawn {cells} cells wide; the manifest fits it to {fitcells}")
        box = game.box(x, y, cells, rows, rises)
        boxes = [("box", box)] + ([("click hint", game.band(click[3], [box]))] if clicked and click else [])
        if portrait in manifest.pictures:
            # The speaker's portrait, laid over the picture at its corner.
            boxes.append(("portrait", (0, 0, manifest.pictures[portrait][0], manifest.pictures[portrait][1])))
        seen = {thing for thing, state in manifest.says.get(key, ([], [], None))[0] if state != linepictures.GONE}
        for file, px, py in pictures:
            for what, name, (x1, y1, x2, y2) in drawn.get(file, []):
                shown = (x1 + px, y1 + py, x2 + px, y2 + py)
                if what == "face":
                    faults += [f"{where}: line {key} over {file}: its {label} {describe(b)} covers {name}'s face "
                               f"{describe(shown)}" for label, b in boxes if overlap(b, shown)]
                elif name.split(":")[0] in seen - people and hidden(shown, [b for _, b in boxes]) > SEEN:
                    share = round(100 * hidden(shown, [b for _, b in boxes]))
                    over = [label for label, b in boxes if overlap(b, shown)]
                    named = " and ".join(over) if len(over) < 3 else ", ".join(over[:-1]) + " and " + over[-1]
                    faults.append(f"{where}: line {key} over {file}: its {named} "
                                  f"hide{'s' if len(over) == 1 else ''} {share}% of {name.split(':')[0]} "
                                  f"{describe(shown)}")
    for fault in dict.fromkeys(faults):
        print(fault)
    print(f"{len(lines)} lines' boxes laid over their pictures")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
