#!/usr/bin/env python3
"""Nothing laid over a picture hides a face, what the line names, or a
caption's words.

Usage: qx_gamedata_lineboxes.py TOOL MANIFEST ROOT DRAWN [--pretend TEXT]

Over the picture a player looks at, the game lays a line's white box, the
click hint's band (on a screen that waits for a click), the speaker's
portrait in the corner, and other pictures: slid in, zoomed, grown, a
card, a portrait, a ticket, a treasure. None of them may cover the face
of anyone in a picture under it, nor the words of a caption typed before
it (a picture laid over a line still on the screen), nor more than a
tenth of a thing a line on the screen names (unless the layer over it
shows that thing itself: a close-up of it), in every place and language
it is shown.

What each screen holds is followed as a stack of layers, drawn by the
game's own code through one table of the framework's drawing calls
(qx_gamedata_layers.py): the pictures at the places the calls give, and
the texts typed over them. The levels (ROOT/sources/levels/ge_zerlan*.cpp)
are played on every way a player can go through them
(qx_gamedata_levelplay.py), so that a place the code takes from a table
or a loop is known; the story outside them (the opening, the minigames'
portrait cards, and every other source: sources and
brisolgameengine/sources) is read in order as scripts, their helpers and
the level kit's and the minigames' shared helpers read through their
bodies where they are called (a function with parameters is read only
there, a declaration never); the briefings' records pair their two
pictures with their two captions, a minigame's card kept in a table is
drawn by the shared helper from its record. A source function that types
no line is no story script, and is left out. The player looks at a screen when a
text is typed on it, and through each wait (timed, or for a click: then
with the click hint): the whole stack is judged then.

The boxes are placed as the game places them, read from its code: a
dialogue line's box where the dialogue types it (ge_game::playdialogue,
with the speaker's portrait at the corner), a caption's where its call
puts it (low captions stand on their last line), each box as wide as its
cells of font 0 and as high as the rows of the line's longest language
(the generator wraps every text with the game's font metrics: TOOL
--list, "text KEY FONT CELLS ROWS WIDTH"); the click hint's band centred
low on the screen, stepping above or below the boxes where they stand in
its way (ge_clickhint), as wide as its widest language. A picture drawn as
a copy hides its whole rectangle; blended or keyed, what its opaque
pixels cover.

Where each picture puts its faces and things, and what its opaque pixels
cover, is what the generator records while it draws them (DRAWN, the
record beside the archive, morvatin.drawn.txt: "face FILE PERSON X1 Y1 X2
Y2 WITHIN", "thing FILE THING X1 Y1 X2 Y2", "cover FILE X1 Y1 X2 Y2"; the
faces of people painted in a painting or printed in a photo belong to
that thing, the faces counted are those of the people in the place); what
a line names comes from its says line in the manifest (the things seen,
not those aside or gone; a person it names is seen by the face, which
nothing may cover anyway). DRAWN may be --draw: the data set is drawn
into a temporary folder first (for small manifests).

Faults, one a line:
- a box, band, portrait or picture over a face, over a caption's words,
  or hiding (with the layers over it) more than a tenth of a thing a line
  on the screen names;
- a picture laid whose file, place or drawing mode the code computes at
  run time, a drawing call the readers do not know (the play stops at
  it), a line the generator does not list, a line drawn at another width
  than the manifest fits its text to.
--pretend adds TEXT as if a source held it. Exits 1 when there is a
fault.
"""
import pathlib
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import qx_gamedata_continuity as continuity  # noqa: E402
import qx_gamedata_layers as layers  # noqa: E402
import qx_gamedata_levelcode as levelcode  # noqa: E402
import qx_gamedata_levelplay as levelplay  # noqa: E402
import qx_gamedata_linepictures as linepictures  # noqa: E402
import qx_gamedata_names  # noqa: E402
import qx_gamedata_screens as screens  # noqa: E402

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

    def __init__(self, fonts):
        effect = "brisolgameengine/sources/ge_effect.cpp"
        self.fonts = fonts
        self.cellw, self.cellh = fonts[0]
        # The box: its cells of font 0 and a margin wide; its rows and a
        # margin high.
        (self.boxmargin,) = read(effect, r"boxwidth\(int32_t cells\) \{ return ge_font_getwidth\(0\) \* cells \+ "
                                         r"ge_scalex\((\d+)\)", "the box's width")
        (self.rowmargin,) = read(effect, r"ge_font_getheight\(0\) \* lines \+ ge_scaley\((\d+)\), picture",
                                 "the dialogue box's height")
        # A caption asked at one of two heights stands on its last line.
        low = read(effect, r"y == (\d+) \|\| y == (\d+) \? (\d+) : y", "the low captions' line")
        self.lowat, self.lowline = set(low[:2]), low[2]
        # A dialogue line: its box, and the speaker's portrait at its place.
        self.dialogue = read("sources/flow/ge_game_calls.cpp",
                             r"textmonologue\(key, (\d+), (\d+), (\d+), portraitfile, (\d+), (\d+),",
                             "the dialogue's place")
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
    """The share of the thing's box the boxes hide together: across each
    slab of columns between their edges, the rows one of them covers."""
    clipped = [(max(b[0], thing[0]), max(b[1], thing[1]), min(b[2], thing[2]), min(b[3], thing[3])) for b in boxes]
    clipped = [b for b in clipped if b[0] < b[2] and b[1] < b[3]]
    xs = sorted({v for b in clipped for v in (b[0], b[2])})
    covered = 0
    for x1, x2 in zip(xs, xs[1:]):
        rows, end = 0, None
        for y1, y2 in sorted((b[1], b[3]) for b in clipped if b[0] <= x1 and x2 <= b[2]):
            if end is None or y1 >= end:
                rows, end = rows + y2 - y1, y2
            elif y2 > end:
                rows, end = rows + y2 - end, y2
        covered += (x2 - x1) * rows
    return covered / max(1, (thing[2] - thing[0]) * (thing[3] - thing[1]))


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def covers(layer, box):
    """Whether the layer's opaque pixels lie over the box."""
    return overlap(layer.cover, box) and any(overlap(part, box) for part in layer.parts)


def describe(b):
    return f"({b[0]},{b[1]})-({b[2]},{b[3]})"


def moved(box, x, y):
    return (box[0] + x, box[1] + y, box[2] + x, box[3] + y)


def joined(labels):
    return " and ".join(labels) if len(labels) < 3 else ", ".join(labels[:-1]) + " and " + labels[-1]


# ---- The rule ----

class Layer:
    """A layer of a screen as the player sees it: what it hides (the box
    of it all, and the boxes its opaque pixels fill), the faces and things
    of its picture where they stand (and the picture's file), or the box
    of a line's words with its key and what it names (boxed: in a white
    box the click hint steps aside for)."""

    def __init__(self, label, cover, faces=(), things=(), file=None, key=None, names=(), parts=None, boxed=False,
                 picture=None):
        self.label, self.cover, self.faces, self.things, self.file = label, cover, faces, things, file
        self.words, self.key, self.names = (cover if key else None), key, names
        self.parts = parts or [cover]
        self.wordparts = self.parts if key else []
        self.boxed = cover if boxed else None
        self.picture = bool(file) if picture is None else picture
        self.shows = {name.split(":")[0] for name, _ in things}


class Judge:
    """Holds each screen the player looks at to the rule."""

    def __init__(self, manifest, game, texts, drawn, people):
        self.manifest, self.game, self.texts = manifest, game, texts
        self.drawn, self.people = drawn, people
        self.faults = {}    # (where, what is hidden): (the fault, the share hidden)
        self.judged = set()
        self.looks = 0

    def fault(self, where, what, subject=None, share=0):
        """A fault at a place; of those hiding one subject (a face, a
        line's words, a thing) at one place, the one that hides the most."""
        key = (where, subject or what)
        if key not in self.faults or share > self.faults[key][1]:
            self.faults[key] = (what, share)

    def named(self, key):
        """The things the line of the key names in view (people left out:
        their faces are kept in view anyway)."""
        seen, _, _ = self.manifest.says.get(key, ([], [], None))
        return {thing for thing, state in seen if state != linepictures.GONE} - self.people

    def textbox(self, where, key, x, y, cells, rises):
        """The box of a text typed at the place its call asks for, as
        high as the rows of its longest language; None (a fault said) when
        the generator does not list the text or fits it otherwise."""
        if not isinstance(key, str) or not all(isinstance(v, int) for v in (x, y, cells)):
            self.fault(where, f"a line is typed where the code computes at run time ({key}, {x}, {y}, {cells})")
            return None
        if key not in self.texts:
            self.fault(where, f"line {key} is typed, and the generator lists no text {key} drawn in a place")
            return None
        font, fitcells, rows, _ = self.texts[key]
        if font != 0 or fitcells != cells:
            self.fault(where, f"line {key} is drawn {cells} cells wide; the manifest fits it to {fitcells}")
        return self.game.box(x, y, cells, rows, rises)

    def picture(self, where, file, x, y, drawn, view=None):
        """A picture layer where it stands (view: the part SX, SY, W, H of
        it drawn scaled to DW by DH); None (a fault said) when the code does
        not tell its file, place or mode."""
        if file is None:
            self.fault(where, "a picture the code names at run time is laid over the screen: "
                              "the check cannot tell which")
            return None
        entry = self.manifest.pictures.get(file)
        if entry is None:
            return None
        if x is None or y is None:
            self.fault(where, f"{file} is laid where the code computes at run time: the check cannot place it")
            return None
        if drawn is None:
            self.fault(where, f"{file} is drawn in a mode the check does not know")
            return None
        w, h = entry[0], entry[1]
        sx, sy, sw, sh, dw, dh = view or (0, 0, w, h, w, h)
        window = (x, y, x + dw, y + dh)

        def placed(box):
            """The box of the picture on the screen, within what is drawn
            of it; None when none of it is."""
            b = (x + (box[0] - sx) * dw / sw, y + (box[1] - sy) * dh / sh, x + (box[2] - sx) * dw / sw,
                 y + (box[3] - sy) * dh / sh)
            b = tuple(round(v) for v in (max(b[0], window[0]), max(b[1], window[1]), min(b[2], window[2]),
                                         min(b[3], window[3])))
            return b if b[0] < b[2] and b[1] < b[3] else None
        record = self.drawn.get(file, {})
        keyed = drawn == layers.KEYED and entry[2] and record.get("cover")
        parts = [b for b in (placed(p) for p in record.get("opaque", [record.get("cover")] if keyed else []))
                 if b] if keyed else [window]
        if not parts:
            return None
        cover = (min(b[0] for b in parts), min(b[1] for b in parts), max(b[2] for b in parts),
                 max(b[3] for b in parts))
        faces = [(name, b) for name, b in ((n, placed(box)) for n, box in record.get("face", [])) if b]
        things = [(name, b) for name, b in ((n, placed(box)) for n, box in record.get("thing", [])) if b]
        return Layer(f"{file} {describe(cover)}", cover, faces, things, file=file, parts=parts)

    def region(self, where, file, drawn, boxes, key):
        """A picture, or a text (its key), that the code places at run time
        somewhere within the boxes: held to the rule wherever it stands
        there (what it may cover, what may cover its words); a picture
        that shows faces or things cannot be placed, a fault."""
        cover = (min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes),
                 max(b[3] for b in boxes))
        if key is not None:
            return Layer(f"text {key} somewhere in {describe(cover)}", cover, key=key, names=self.named(key),
                         parts=list(boxes))
        record = self.drawn.get(file, {})
        if record.get("face") or record.get("thing"):
            self.fault(where, f"{file} stands where the code computes at run time, somewhere in {describe(cover)}: "
                              f"the check cannot place what it shows")
            return None
        return Layer(f"{file} somewhere in {describe(cover)}", cover, file=file, parts=list(boxes))

    def words(self, where, key, x, y, font, align, cells, clip):
        """A text drawn without a box, from x (align 0) or centred on it
        (1), wrapped to cells glyphs (0: on one line), shown at most clip
        wide: as wide as its widest language and as high as the rows of its
        longest; None (a fault said) when the generator does not list the
        text or fits it to another font, or to wider lines."""
        if not isinstance(key, str) or not all(isinstance(v, int) for v in (x, y, cells)):
            self.fault(where, f"a text is drawn where the code computes at run time ({key}, {x}, {y}, {cells})")
            return None
        if key not in self.texts:
            self.fault(where, f"text {key} is drawn, and the generator lists no text {key} drawn in a place")
            return None
        fitfont, fitcells, rows, width = self.texts[key]
        if fitfont != font or (cells and cells < fitcells):
            self.fault(where, f"text {key} is drawn in font {font}, {cells or 'any'} cells wide; the manifest fits it "
                              f"to font {fitfont}, {fitcells} cells")
        cellw, cellh = self.game.fonts[font]
        wide = min(width, cells * cellw) if cells else width
        high = (rows if cells else 1) * cellh
        wide = min(wide, clip) if clip is not None else wide
        left = x - wide // 2 if align == 1 else x
        box = (left, y, left + wide, y + high)
        return Layer(f"text {key} {describe(box)}", box, key=key, names=self.named(key))

    def stack(self, where, held):
        """The layers of a screen's stack (qx_gamedata_layers.py)."""
        found = []
        for layer in held:
            if layer[0] == "pages":
                for page in layer[1]:
                    if page not in self.manifest.backgrounds:
                        continue
                    file, (x, y) = self.manifest.backgrounds[page], self.manifest.pageplaces[page]
                    # An opaque page over the whole screen is all the
                    # player sees of the pages under it.
                    if self.manifest.full(file) and (x, y) == (0, 0):
                        found = []
                    found.append(self.picture(where, file, x, y, layers.KEYED))
                continue
            if layer[0] == "picture":
                item = self.picture(where, *layer[1:])
            elif layer[0] == "part":
                item = self.picture(where, *layer[1:5], view=layer[5:])
            elif layer[0] == "words":
                item = self.words(where, *layer[1:])
            elif layer[0] == "box":
                item = Layer(f"a box {describe(layer[1:])}", tuple(layer[1:]), picture=True)
            elif layer[0] == "region":
                item = self.region(where, *layer[1:])
            else:
                key, x, y, cells, rises = layer[1:]
                box = self.textbox(where, key, x, y, cells, rises)
                item = Layer(f"line {key}'s box {describe(box)}", box, key=key, names=self.named(key),
                             boxed=True) if box else None
            found.append(item)
        return [item for item in found if item is not None]

    def click(self, items):
        """The click hint's band, clear of the boxes on the screen."""
        band = self.texts.get(CLICKKEY)
        if not band:
            return []
        box = self.game.band(band[3], [i.boxed for i in items if i.boxed])
        return [Layer(f"the click hint {describe(box)}", box)]

    def look(self, where, held, clicked, portrait=None):
        """The player looks at a screen: its stack, the speaker's portrait
        of a dialogue line at its place, and the click hint on a screen
        waiting for a click, held to the rule."""
        self.looks += 1
        sign = (held, clicked, portrait)
        if sign in self.judged:
            return
        self.judged.add(sign)
        items = self.stack(where, held)
        if portrait is not None:
            item = self.picture(where, portrait[0], portrait[1], portrait[2], layers.KEYED)
            if item is not None:
                items.append(Layer(f"the speaker's portrait {describe(item.cover)}", item.cover))
        if clicked:
            items += self.click(items)
        self.rule(where, items)

    def rule(self, where, items):
        """Each layer over those under it, lowest first: a face it is the
        first to cover, a line's words a picture is the first to cover; then
        each thing a line on the screen names, hidden by all the layers over
        it together (unless one of them shows that thing itself)."""
        for j, over in enumerate(items):
            for i in range(j):
                under = items[i]
                between = items[i + 1:j]
                for name, face in under.faces:
                    if covers(over, face) and not any(covers(b, face) for b in between):
                        self.fault(where, f"{over.label} over {under.file} covers {name}'s face {describe(face)}",
                                   ("face", under.file, name, face))
                if under.words and over.picture and any(covers(over, w) and not any(covers(b, w) for b in between)
                                                        for w in under.wordparts):
                    self.fault(where, f"{over.label} covers the words of line {under.key} {describe(under.words)}",
                               ("words", under.key))
        names = set().union(*(i.names for i in items))
        for i, under in enumerate(items):
            for thing, box in under.things:
                name = thing.split(":")[0]
                above = items[i + 1:]
                if name not in names or any(name in a.shows for a in above):
                    continue
                over = [a for a in above if covers(a, box)]
                share = hidden(box, [part for a in over for part in a.parts])
                if share > SEEN:
                    labels = [a.label for a in over]
                    what = (f"{joined(labels)} over {under.file} hide{'s' if len(labels) == 1 else ''} "
                            f"{round(100 * share)}% of {name} {describe(box)}")
                    self.fault(where, what, ("thing", under.file, name, box), share)

    def dialogue(self, where, key, portrait, background):
        """A dialogue line: its background, the line's box and the
        speaker's portrait at its corner, then a click."""
        x, y, cells, px, py = self.game.dialogue
        if background in self.manifest.pictures and not layers.whole(("picture", background, 0, 0, layers.COPY),
                                                                     self.manifest.pictures):
            self.fault(where, f"line {key} is said over {background}, which does not fill the screen: the check "
                              f"cannot tell what lies under it")
        self.look(where, (("picture", background, 0, 0, layers.COPY), ("text", key, x, y, cells, False)), True,
                  (portrait, px, py) if portrait else None)


# ---- The levels, played ----

class Observer(levelplay.Listener):
    """Judges what the level play meets: each dialogue line, each screen
    a caption is typed on, each wait, each screen the player asks,
    calls or reads mail on, and the scene with the item bar over it."""

    def __init__(self, judge, modals):
        self.judge, self.modals = judge, modals
        self.player = None

    def at(self, where):
        """The place in the level, with the line of the call it is in (a
        level's helper is called from many)."""
        site = self.player.sites[-1] if self.player and self.player.sites else None
        return f"{where} (called at line {site})" if site and not where.endswith(f":{site}") else where

    def line(self, env, where, key, portrait, background):
        self.judge.dialogue(self.at(where), key, f"bitmaps/{portrait}.lmd", f"bitmaps/{background}.lmd")

    def held(self, env):
        """The drawing screen's stack, the scene's pages as they stand."""
        return tuple(("pages", levelplay.scenepages(env)) if layer == ("pages", None) else layer
                     for layer in env.held[env.draw])

    def caption(self, env, where, key, pictures):
        self.judge.look(self.at(where), self.held(env), False)

    def looked(self, env, where, clicked):
        self.judge.look(self.at(where), self.held(env), clicked)

    def shown(self, env, where):
        """The scene shown, the player free to open the item bar over it."""
        self.modals.itembar(self.judge, self.at(where), self.held(env), env.items)

    def zoomed(self, env, where, stack):
        """A close-up's modal page, which the player looks at until its way
        back is clicked, the item bar over it."""
        self.judge.look(self.at(where), stack, False)
        self.modals.itembar(self.judge, self.at(where), stack, env.items)

    def asked(self, env, where, background, speakers):
        self.modals.question(self.judge, self.at(where), background, speakers)

    def called(self, env, where, lines):
        for line in lines:
            fields = [line.field(n) if isinstance(line, levelplay.Record) else None
                      for n in ("key", "portrait", "captions")]
            self.modals.phone(self.judge, self.at(where), *fields)

    def mailed(self, env, where, mail):
        """A mail in the inbox: opened, and in the list with those before
        it in this run."""
        fields = (mail.field("picture"), mail.field("keys")) if isinstance(mail, levelplay.Record) else (None, None)
        mails = (env.world or ()) + (fields,)
        self.modals.inbox(self.judge, self.at(where), mails)
        return mails




def playlevels(judge, manifest, manifestpath, root, modals):
    """Every level played on every way through it; the count of levels."""
    _, zones = continuity.readpages(manifestpath)
    found = continuity.levels(root)
    for where, source, program, entries in found:
        observer = Observer(judge, modals)
        player = levelplay.Player(program, observer, lambda page: zones.get(page, set()), manifest.pictures, where)
        observer.player = player
        try:
            for entry in entries:
                player.play(entry)
        except (levelplay.Stop, levelcode.SourceError) as e:
            judge.fault(str(e), "the play stops there")
    return len(found)


# ---- The modal screens ----

def named(names):
    """Names as the code gives them, a ? for one it computes at run time."""
    return ", ".join(n if isinstance(n, str) else "?" for n in names)


class Modals:
    """The modal screens as their code draws them (qx_gamedata_screens.py):
    each look at them judged, what the levels and the flow put on them
    read from their code; every drawing call of their sources read, or a
    fault."""

    def __init__(self, root, manifest, game):
        self.manifest, self.game = manifest, game
        size = manifest.size
        self.faults = []
        self.readers = {}
        for name, make in (("question", lambda: screens.Question(root, size)), ("phone", lambda: screens.Phone(root)),
                           ("inbox", lambda: screens.Inbox(root)), ("pocket", lambda: screens.Pocket(root)),
                           ("dossier", lambda: screens.Dossier(root, size)),
                           ("treasures", lambda: screens.Treasures(root)),
                           ("worldmap", lambda: screens.Worldmap(root, size)),
                           ("itembar", lambda: screens.Itembar(root, size))):
            self.readers[name] = screens.read(make, self.faults)

    def unknown(self):
        """The faults of the screens' sources: pieces not read, drawing
        calls no reader reads."""
        return self.faults + [f for r in self.readers.values() if r for f in r.code.unknown()]

    def file(self, name):
        return f"bitmaps/{name}.lmd" if isinstance(name, str) and name else None

    def question(self, judge, where, background, speakers):
        q = self.readers["question"]
        names = [background] + [p for p, _ in speakers] + [k for _, keys in speakers for k in keys]
        if not q:
            return
        if not all(isinstance(n, str) for n in names):
            judge.fault(where, "a question the code asks with names it computes at run time: " + named(names))
            return
        def area(file):
            boxes = judge.drawn.get(file, {}).get("opaque") or [(0, 0) + (self.manifest.size(file) or (0, 0))]
            return sum((b[2] - b[0]) * (b[3] - b[1]) for b in boxes)
        frame = max(q.answerframes(), key=area)
        for stack in q.looks(self.file(background), [(self.file(p), [k for k in keys if k]) for p, keys in speakers],
                             self.game.fonts[0][0], frame):
            judge.look(where, stack, False)

    def phone(self, judge, where, key, portrait, captions):
        p = self.readers["phone"]
        if not p:
            return
        captions = list(captions) if isinstance(captions, (tuple, list)) else [captions]
        if not all(isinstance(n, str) for n in [key, portrait] + captions):
            judge.fault(where, "a phone's line the code fills with names it computes at run time: " +
                        named([key, portrait] + captions))
            return
        judge.look(where, p.look((key, portrait, captions), self.manifest.pictures), False)

    def inbox(self, judge, where, mails):
        i = self.readers["inbox"]
        if not i:
            return
        shown = []
        for picture, keys in mails:
            keys = list(keys) if isinstance(keys, tuple) else []
            if not isinstance(picture, str) or len(keys) != 5 or not all(isinstance(k, str) for k in keys):
                judge.fault(where, "a mail the code fills with names it computes at run time: " +
                            named([picture] + keys))
                return
            shown.append((picture, keys[0], keys[1:4], keys[4]))
        for stack in i.looks(shown, self.manifest.pictures):
            judge.look(where, stack, False)

    def itembar(self, judge, where, under, items):
        b = self.readers["itembar"]
        if not b:
            return
        held = [b.items[i] for i, there in sorted(items) if there and 0 <= i < len(b.items)]
        for layers_ in b.looks(held, self.manifest.pictures):
            judge.look(where, tuple(under) + layers_, False)

    def flow(self, judge, root):
        """The screens the flow shows, from the flow's own tables, where
        the folder read holds the flow's code."""
        pictures = self.manifest.pictures
        for name in ("pocket", "treasures", "worldmap"):
            r = self.readers[name]
            if r and pathlib.Path(root, r.code.path).exists():
                where = f"{r.code.path}: the screen"
                if name == "worldmap":
                    for stack in r.looks(pictures):
                        judge.look(where, stack, False)
                else:
                    judge.look(where, r.look(pictures), False)
        d, t = self.readers["dossier"], self.readers["treasures"]
        if d and t and pathlib.Path(root, t.code.path).exists():
            for picture, photo, title, text in t.table:
                for back, onward in t.styles:
                    for stack, clicked in d.looks(title, back, onward, t.page["first"], [(photo, [text])],
                                                  judge.texts.get, self.game.fonts[0][1]):
                        judge.look(f"{t.code.path}: the page of treasure {title}", stack, clicked)
        if not pathlib.Path(root, "sources/flow/ge_game_dossiers.cpp").exists():
            return
        flow = screens.read(lambda: screens.Flow(root), self.faults)
        if not flow:
            return
        if d:
            for where, title, back, onward, first, pages in list(flow.dossierruns()) + list(flow.briefingruns()):
                for stack, clicked in d.looks(title, back, onward, first, pages, judge.texts.get,
                                              self.game.fonts[0][1]):
                    judge.look(where, stack, clicked)
        for key, portrait, captions in flow.lines:
            self.phone(judge, f"{flow.calls.path}: the phone's line {key}", key, portrait, captions)


# ---- The flow's story, played ----

# The story the flow tells outside the levels, played as the levels are
# (qx_gamedata_levelplay.py): its sources, the flow's header first (its
# members), and what tells it, with the arguments the flow gives (the
# opening; the briefing of every level, any index).
STORY = ("sources/flow/ge_game.hpp", "sources/flow/ge_game_story.cpp", "sources/flow/ge_game_dossiers.cpp")
TELLS = (("openingsequence", ()), ("showbriefing", (levelplay.ANY,)))


def story(root):
    """(where, program, entries) of the flow's story under ROOT, when it
    holds its sources: each entry (function, arguments)."""
    if not all(pathlib.Path(root, path).exists() for path in STORY):
        return []
    program = levelcode.Program()
    for path in STORY:
        levelcode.read(program, pathlib.Path(root, path).read_text(encoding="utf-8"), path)
    return [(STORY[1], program, [(name, args) for name, args in TELLS if name in program.functions])]


def playstory(judge, manifest, root, modals):
    """The flow's story played on every way through it; the sources
    played."""
    played = story(root)
    for where, program, entries in played:
        observer = Observer(judge, modals)
        player = levelplay.Player(program, observer, lambda page: set(), manifest.pictures, where)
        observer.player = player
        try:
            for name, args in entries:
                player.play(name, args)
        except (levelplay.Stop, levelcode.SourceError) as e:
            judge.fault(str(e), "the play stops there")
    return set(STORY[1:]) if played else set()


# ---- The story outside the levels, read in order ----

# The calls that wait for a click and show the click hint.
CLICKS = {"ge_clickhint_wait", "waitforclick"}
# The shared helpers a story script calls from other sources: the
# minigames' cards (a card with the speaker's portrait and a line).
SHARED = ("sources/minigames/ge_minigame_helper.cpp",)
SHAREDHELPERS = []


def sharedhelpers():
    if not SHAREDHELPERS:
        found = {}
        for path in SHARED:
            found.update(linepictures.helpers(linepictures.uncomment((GAME / path).read_text(encoding="utf-8"))))
        SHAREDHELPERS.append(found)
    return SHAREDHELPERS[0]


# A record of a minigame's portrait card: its card, portrait and key.
CARD = re.compile(r'\{\s*"(bitmaps/[^"]+)"\s*,\s*"(bitmaps/[^"]+)"\s*,\s*"([a-z0-9]{8})"\s*\}')
# A function's definition: its name (qualified or not) and parameters.
FUNCTION = re.compile(r"(?<![\w:])(?:[\w:<>]+[\s*&]+)+([\w:~]+)\s*\(([^()]*)\)\s*(?:const\s*)?(?:override\s*)?\{")


# A function's declaration: its parameters.
DECLARATION = re.compile(r"(?<![\w:])(?!return\b|else\b|new\b|delete\b|case\b)[\w:<>]+[\s*&]+[\w:~]+\s*\(([^()]*)\)\s*"
                         r"(?:const\s*)?;")


def declared(params):
    """Whether the parameters are declared (each a type and a name)."""
    return all(len(re.findall(r"\w+", p)) >= 2 for p in params.split(",")) if params.strip() else False


def calledonly(text):
    """The spans of a source a story script's reading leaves out: its
    functions with parameters, from their heads to the end of their
    bodies (read where they are called, with what the call gives them),
    and the functions declared with their parameters named (a header's:
    no call)."""
    spans = [(m.start(), linepictures.bodyend(text, m.end() - 1)) for m in FUNCTION.finditer(text)
             if m.group(1).split("::")[-1] not in linepictures.KEYWORDS and m.group(2).strip() not in ("", "void")]
    return spans + [(m.start(), m.end()) for m in DECLARATION.finditer(text) if declared(m.group(1))]


class Script(linepictures.Script):
    """A source read as a story script: each function in order, its
    helpers read through their bodies where they are called (and not on
    their own), each screen judged where the player looks at it; the
    function's faults kept when it types a line. Each function starts
    from a screen the reading does not know: a line it types stands over
    a picture it drew over the whole screen first (or a screen it
    darkened), or what lies under it is unknown, a fault."""

    def __init__(self, text, manifest, game, judge, where):
        super().__init__(text, manifest)
        self.game, self.judge, self.where = game, judge, where
        for name, helper in sharedhelpers().items():
            self.helpers.setdefault(name, helper)
        # The source's own functions without parameters that wait for a
        # click.
        self.clicks = CLICKS | {name for name, body in re.findall(r"(\w+)\(\)\s*(?:const\s*)?\{([^{}]*)\}", self.text)
                                if any(re.search(r"\b" + c + r"\(", body) for c in CLICKS | {"ge_levelkit_click"})}
        self.clicks.add("ge_levelkit_click")
        self.bodies = calledonly(self.text)
        self.pending = Judge(manifest, game, judge.texts, judge.drawn, judge.people)
        self.typed = False
        self.darkened = False

    def skips(self, position):
        return any(start <= position < end for start, end in self.bodies)

    def newfunction(self):
        """A function's end: its faults count when it typed a line."""
        if self.typed:
            for (where, subject), (what, share) in self.pending.faults.items():
                self.judge.fault(where, what, subject, share)
            self.judge.looks += self.pending.looks
        self.pending.faults, self.pending.judged, self.pending.looks = {}, set(), 0
        self.typed = self.darkened = False
        super().newfunction()

    def look(self, clicked):
        held = self.screens.held[self.screens.draw]
        typed = [layer[1] for layer in held if layer[0] == "text"]
        if typed and not self.darkened and not (held[0][0] == "picture" and layers.whole(held[0],
                                                                                         self.manifest.pictures)):
            self.pending.fault(self.where, f"line {typed[-1]} is typed over a screen its code does not draw whole "
                                           f"first: the check cannot tell what lies under it")
        self.pending.look(self.where, held, clicked)

    def call(self, name, raw, args):
        helper = self.helpers.get(name)
        if helper and name not in self.expanding and name not in self.clicks:
            return super().call(name, raw, args)
        if name in self.clicks or (name in ("wait", "ge_levelkit_wait") and args[:2] == [0, 1]):
            return self.look(True)
        if name in ("wait", "ge_levelkit_wait"):
            return self.look(False)
        if name in layers.UNKNOWN or name in layers.UNREAD:
            self.pending.fault(self.where, f"a call of {name}, a drawing the check does not know")
        super().call(name, raw, args)

    def drawing(self, name, args):
        super().drawing(name, args)
        self.darkened |= name in layers.DARKENS
        if layers.typed(name, args) is not None:
            self.typed = True
            self.look(False)

    def captions(self):
        self.scan(self.text, {}, True)
        self.newfunction()
        # A minigame's portrait card kept in a table ({card, portrait,
        # key}): drawn by the shared helper, then read on a click. The
        # helper draws the card over the whole screen, its portrait and its
        # words over the card, and branches nowhere: the record alone makes
        # the screen, whenever the minigame shows it, so that the record
        # read with the helper is the card as the player sees it (a card
        # that leaves the screen under it in view is not, a fault).
        for record in CARD.findall(self.text):
            self.call("ge_minigame_portraitcard", list(record), list(record))
            self.look(True)
            self.newfunction()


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
    """{file: {"face": [(person, box)], "thing": [(thing, box)], "cover":
    box}} of the faces of the people in the place, the things and what
    the opaque pixels cover; and the things that are people, anywhere."""
    drawn, people = {}, set()
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        words = line.split()
        if words[:1] == ["thing"] or (words[:1] == ["face"] and words[7:8] == ["-"]):
            drawn.setdefault(words[1], {}).setdefault(words[0], []).append(
                (words[2], tuple(int(v) for v in words[3:7])))
        if words[:1] == ["cover"]:
            drawn.setdefault(words[1], {})["cover"] = tuple(int(v) for v in words[2:6])
        if words[:1] == ["opaque"]:
            drawn.setdefault(words[1], {}).setdefault("opaque", []).append(tuple(int(v) for v in words[2:6]))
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


def fonts(manifest):
    """The glyph cell (width, height) of each font of the manifest, by
    number."""
    found = [(int(words[2]), int(words[3])) for words in
             (raw.split() for raw in pathlib.Path(manifest).read_text(encoding="utf-8").splitlines())
             if words[:1] == ["font"]]
    if not found:
        sys.exit("qx_gamedata_lineboxes: the manifest has no font")
    return found


# A level's source, played rather than read; the framework's, which holds
# the drawing calls rather than a story.
LEVEL = re.compile(r"^sources/levels/ge_zerlan[^/]*\.cpp$")
FRAMEWORK = "brisolgameengine/"


def main(argv):
    tool, manifestpath, root, drawnpath = argv[1:5]
    pretend = argv[6] if len(argv) > 6 and argv[5] == "--pretend" else None
    manifest = linepictures.Manifest(manifestpath)
    game = Game(fonts(manifestpath))
    texts = readlisted(tool, manifestpath)
    with tempfile.TemporaryDirectory() as work:
        drawn, people = readdrawn(drawnrecord(tool, manifestpath, drawnpath, work))
    judge = Judge(manifest, game, texts, drawn, people)
    modals = Modals(root, manifest, game)
    modals.flow(judge, root)
    played = playlevels(judge, manifest, manifestpath, root, modals)
    told = playstory(judge, manifest, root, modals)
    read = 0
    for where, text in qx_gamedata_names.readsources(root, pretend):
        if LEVEL.search(where) or where.startswith(FRAMEWORK) or where in told:
            continue
        text = linepictures.uncomment(text)
        portraits = portraitsof(text)
        for key, background in linepictures.dialoguelines(text):
            judge.dialogue(where, key, portraits.get(key), f"bitmaps/{background}.lmd")
        Script(text, manifest, game, judge, where).captions()
        read += 1
    for fault in modals.unknown():
        judge.fault(fault.partition(": ")[0], fault.partition(": ")[2])
    for (where, _), (what, _) in judge.faults.items():
        print(f"{where}: {what}")
    print(f"{played} levels and {len(told)} story sources played and {read} sources read: {judge.looks} looks at a "
          f"screen judged")
    return 1 if judge.faults else 0



if __name__ == "__main__":
    sys.exit(main(sys.argv))
