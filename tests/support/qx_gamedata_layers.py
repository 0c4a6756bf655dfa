#!/usr/bin/env python3
"""What the framework's drawing calls leave on a screen.

Every reader of the story's code (the levels played by
qx_gamedata_levelplay.py, the story scripts read in order by the line
checks) follows the pictures and texts each screen holds through one
table: what each call of the framework's effects and of the engine leaves
on the drawing screen once it has run. A screen holds a stack of layers,
the first drawn lowest:

  ("picture", FILE, X, Y, HOW)  a picture whose top-left corner stands at
      X, Y (design units; a place the reader could not tell is None); HOW
      is COPY when its whole rectangle is drawn (its transparent surround
      as a dark box), KEYED when only its opaque pixels are (blended,
      keyed, or a picture without a surround, which is opaque anyway);
  ("text", KEY, X, Y, CELLS, RISES)  a text typed in a box, as its call
      asked for it (a caption rises from its last line);
  ("pages", PAGES)  the pages the modules drew (a dialogue page; None: a
      level's scene and the pages over it, as they stand), each background
      where the page stands.

An opaque picture that covers the screen starts the stack again; so does
a screen darkened to black (nothing left to see). A picture drawn again
leaves its earlier place; a picture slid off the screen, shrunk away or
zoomed out is gone.

The table is read against the framework's own header: a method of the
effects (ge_effect.hpp) the table does not class is an unknown drawing
call, which a reader must refuse rather than skip.
"""
import pathlib
import re

COPY, KEYED = "copy", "keyed"
# The screen in design units.
SCREEN = (1024, 768)
# The framework's drawing modes: copy (0), keyed (6, 7) and blended (8, 9).
MODES = {0: COPY, 6: KEYED, 7: KEYED, 8: KEYED, 9: KEYED}

# A call that lays a picture: the argument of its file, how its place is
# given (its corner, its centre, or the whole screen from 0, 0), the
# arguments of that place, and how it is drawn (a mode, or the argument
# holding the mode).
#   name: (file, anchor, x, y, how)
LAYS = {
    # The engine draws a picture as it is from the corner.
    "viewpicture": (0, "corner", None, None, COPY),
    "drawalphasprite": (0, "corner", 1, 2, KEYED),
    # Drawn "flat": blended when it has a transparent surround.
    "drawflatsprite": (0, "corner", 1, 2, KEYED),
    # Slid from (x0, y0) to (x1, y1): it ends at (x1, y1).
    "slide": (0, "corner", 3, 4, KEYED),
    "slidemode": (0, "corner", 3, 4, ("mode", 8)),
    # Grown to full size and drawn as a copy, about its centre or from
    # its corner.
    "slidealpha": (0, "centre", 1, 2, COPY),
    "slidealphacorner": (0, "corner", 1, 2, COPY),
    # Zoomed from a small box to full size at (x1, y1).
    "zoomin": (0, "corner", 3, 4, ("mode", 10)),
    # Faded in about its centre, then blended.
    "showsprite": (0, "centre", 1, 2, KEYED),
    # The curtains end on their picture drawn over the whole screen.
    "strandin": (1, "corner", None, None, COPY),
    "strandinkeyed": (1, "corner", None, None, KEYED),
    "strandinclosing": (0, "corner", None, None, COPY),
    "strandinkeyedclosing": (0, "corner", None, None, KEYED),
}
# A call that takes a picture away (shrunk, zoomed out), by the argument
# of its file: the screen shows again what was under it.
TAKES = {"slidealphashrink": 0, "slidealphashrinkcorner": 0, "zoomout": 0}
# Calls that darken the screen to black.
DARKENS = {"fadeout", "irisclose"}
# Calls that type a text in a box: the arguments of its key, x, y and
# cells, and whether it rises from its last line; drawtext types in a box
# in its four-argument form only.
TEXTS = {"progressivetext": (0, 1, 2, 3, True), "textmonologue": (0, 1, 2, 3, False),
         "drawtext": (0, 1, 2, 3, False)}
# The effects' calls that leave no picture of the story on the screen: the
# click that ended an effect, a close-up's modal page (pages of a modal
# level of their own, which the player looks at; a reader follows it as
# such: qx_gamedata_levelplay.nzoompage), a text given as words rather
# than a key (the language chooser's).
QUIET = {"getendingclick", "showzoompage", "drawstring"}
# The effects' calls that draw what the readers do not follow (a bitmap
# the code holds rather than a file, both screens at once): met in the
# story's code, they are unknown drawing calls.
UNREAD = {"slidebitmap", "doubleslide", "doublestrandin", "doublestrandout", "hidesprite"}

# The calls that move a picture over the screen, slid or zoomed from one
# place to another, whose way a reader may follow.
MOVES = {"slide", "slidemode", "zoomin", "zoomout"}

CLASSED = set(LAYS) | set(TAKES) | DARKENS | set(TEXTS) | QUIET | UNREAD
HEADER = pathlib.Path(__file__).resolve().parents[2] / "brisolgameengine/sources/ge_effect.hpp"


def effectcalls(header=HEADER):
    """The names of the effects' public methods, from the framework's
    header."""
    text = re.sub(r"//[^\n]*", " ", pathlib.Path(header).read_text(encoding="utf-8"))
    body = text[text.index("class ge_effect"):]
    body = body[:body.index("private:")] if "private:" in body else body
    names = set(re.findall(r"^\s*(?:[\w:<>*&]+\s+)+\**(\w+)\s*\(", body, re.M))
    return names - {"ge_effect"}


# The effects' calls no row of the table classes: unknown drawing calls.
UNKNOWN = effectcalls() - CLASSED


def how(laying, args):
    """How a call draws its picture: COPY or KEYED (a mode the table does
    not know is None)."""
    if isinstance(laying, tuple):
        mode = args[laying[1]] if len(args) > laying[1] else None
        return MODES.get(mode) if isinstance(mode, int) and not isinstance(mode, bool) else None
    return laying


def layout(name, args, size):
    """The picture a call lays, as (file, x, y, how), or None when the call
    lays none. size(file) gives a picture's (width, height), or None; a
    file, place or mode the arguments do not give is None."""
    if name not in LAYS:
        return None
    f, anchor, xa, ya, laying = LAYS[name]
    file = args[f] if len(args) > f else None
    file = file if isinstance(file, str) else None
    x, y = (0, 0) if xa is None else (number(args, xa), number(args, ya))
    if anchor == "centre" and x is not None and y is not None:
        wh = size(file) if file else None
        x, y = (x - wh[0] // 2, y - wh[1] // 2) if wh else (None, None)
    return file, x, y, how(laying, args)


def taken(name, args):
    """The file a call takes away, or None."""
    if name not in TAKES or len(args) <= TAKES[name]:
        return None
    file = args[TAKES[name]]
    return file if isinstance(file, str) else None


def typed(name, args):
    """The text a call types in a box, as (key, x, y, cells, rises), or
    None."""
    if name not in TEXTS or (name == "drawtext" and len(args) != 4):
        return None
    k, xa, ya, ca, rises = TEXTS[name]
    if len(args) <= ca:
        return None
    return args[k], number(args, xa), number(args, ya), number(args, ca), rises


# The level kit's cut-scene steps (ge_levelkit_<kind>(...) makes one), each
# played as ge_levelkit_cutscene plays it: the framework's call it makes,
# and the screen it draws on first (the index of the argument giving it);
# the wait it makes; or nothing drawn (the screen shown or presented).
#   kind: ("draw", screen argument or None, call, call's arguments from the step's)
#         ("wait",) ("show",)
KITSTEPS = {
    "view": ("draw", 0, "viewpicture", lambda a: [a[1]]),
    "flat": ("draw", 0, "drawflatsprite", lambda a: [a[1], a[2], a[3]]),
    "caption": ("draw", None, "progressivetext", lambda a: [a[0], a[1], a[2], a[3], None, None, 1]),
    "slide": ("draw", None, "slide", lambda a: [a[0], a[1], a[2], a[3], a[4], a[5], a[6], None, a[7]]),
    "display": ("show",),
    "wait": ("wait",),
    "present": ("show",),
}


def kitwait(args):
    """A kit's wait step: 0 ms and skippable waits for a click (the click
    hint shown); any other is timed."""
    return len(args) >= 2 and args[0] == 0 and args[1] == 1


def number(args, i):
    v = args[i] if len(args) > i else None
    return v if isinstance(v, int) and not isinstance(v, bool) else None


# ---- A screen's stack of layers (tuples, so that runs compare) ----

def lay(stack, layer, pictures):
    """The stack with the picture layer laid on top: alone when it hides the
    whole screen, left out when it ends off the screen; its earlier place
    left. pictures: {file: (width, height, alpha, ...)}."""
    _, file, x, y, drawn = layer
    kept = take(stack, file)
    entry = pictures.get(file)
    if entry and x is not None and y is not None:
        w, h = entry[:2]
        if x >= SCREEN[0] or y >= SCREEN[1] or x + w <= 0 or y + h <= 0:
            return kept
        if whole(layer, pictures):
            return (layer,)
    return kept + (layer,)


def whole(layer, pictures):
    """Whether the picture layer hides the whole screen: opaque (or copied
    without its alpha) over all of it."""
    _, file, x, y, drawn = layer
    entry = pictures.get(file)
    if not entry or x is None or y is None:
        return False
    w, h, alpha = entry[:3]
    return (drawn == COPY or not alpha) and x <= 0 and y <= 0 and x + w >= SCREEN[0] and y + h >= SCREEN[1]


def take(stack, file):
    return tuple(l for l in stack if not (l[0] == "picture" and l[1] == file))


def files(stack):
    """The pictures of the stack, lowest first."""
    return [l[1] for l in stack if l[0] == "picture"]
