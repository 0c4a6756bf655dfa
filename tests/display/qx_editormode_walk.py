#!/usr/bin/env python3
"""A designer's whole walk through the editor mode in a real X window (run
under xvfb-run), started by the README's command, "zerlan --editor", from a
fresh folder holding the program, its editor start script, an OBJ cube and
a BMP picture. By mouse and keys only, as a person does it:

1. File > Print status picked, then Edit's list closed, each by a click
   over a section header of the project tree: the tree unchanged (the
   click was the menu's). Project > Create (the name typed); File > New
   base; Edit > Model > Insert; Scene > Import of the cube (the type list
   turned to obj, the path typed), Scene > Save as "cube" into the
   project's models;
   Edit > Model > Insert skin of it; Edit > Actor > Insert, its "Move"
   dragged with the middle button along x, Escape; Edit > Light, Path and
   Eventbox > Insert; Project > Save, the level named in levels/. The saved
   level holds every object where it was put (the actor moved along x).
2. File > Exit, Ok, Ok (status 0); started again, Project > Load of the
   project from workspaces/, its level chosen; File > Save as base: the
   level saved again holds the same objects at the same places.
3. Project > World builder: File > New (an 8 x 8 grid), a cell's floor
   typed and shown, File > Generate, File > Save as; File > Close, File >
   Load: the grid shown as it was, and saved again byte for byte the same.
4. Tools > Limnar: File > Load of the BMP (the type list turned to bmp), a
   palette colour, a filled box drawn with two picks, Save: the BMP holds
   the box and nothing else changed (read with Pillow); another picture
   opened, then the saved one again: the editor shows the saved pixels.

5. What used to do nothing and say nothing: on the fresh start, Project >
   World builder and File > Test base each show a request box saying what
   they need; Project > Load of a project's name typed in workspaces/
   loads it from its own folder, a name that is nowhere is said; the new
   project lists no level before one is saved; the world builder's
   Generate says what it made; a test run's screen says how it ends, and
   while it runs the Super keys are taken from the whole desktop.
6. The image editor's typed names: Save as of "crate_drawn.bmp" with the
   type row at lmd writes that BMP (no .lmd); Load of a typed
   "picture.png" names picture.png and says why it does not open.
7. Names typed with their folders, in every tool's selector: File > Save
   as base of "<folder>/mine/mylevel" writes mine/mylevel.bse, and of a
   ".txt" name a request box refuses it; Scene > Import of
   "<folder>/mine/crate.obj" with the type row at axa reads the OBJ (Scene
   > Save as "<folder>/mine/crate" then writes mine/crate.scn); the ground
   generator's Generate with no height picture says what it needs, its
   Height bitmap of a typed .bmp with the row at lmd shows the picture, and
   its Save of "<folder>/files/hills3" writes files/hills3.gnd.
Then, under a window manager, in a fourth run:
8. Another program's window clicked: the editor's window stays where it
   is, not minimised, showing what it showed; a click brings it back.
   In full screen (QX_FULLSCREEN=1) the focus given to another window
   minimises it.
9. Project > Ground generator on a 64 x 64 height map (a BMP): Generate
   shows its progress window, which goes once the ground is made (the
   seconds printed; the window's cost against headless is the progress
   bench's).
10. The window manager's close: with nothing unsaved the program ends at
   once; with a light added it asks "Do you want to quit Morvatin?",
   Cancel stays, Ok then "Do you want to save your project and level?"
   Ok, the level named: the saved level holds the light.
10. What loses no work: the world builder's close with a new grid unsaved
   asks (Cancel stays); the script editor's Load F8 with typing unsaved
   asks (Cancel keeps it); after a plain Project > Load the close ends at
   once; with no project, a light added, the close asks whether to save
   the level and writes it where named; the image editor's colour dialog
   labels its sliders A, R, G, B. Under the window manager, a close or a
   SIGTERM while another window has the focus is acted on at once: the
   program ends with nothing unsaved, and with a light unsaved its window
   comes to the front and asks.

11. Names as a designer types them (in runs of their own before the fourth):
   a new level with a light saved by Project > Save as "level one" writes
   levels/level one.bse and the project lists it whole; File > Exit right
   after asks nothing. Started again, Project > Load offers it, two clicks
   load it, and leaving asks nothing. The project's first level rewritten
   as an earlier build wrote it (frame bits in its objects' flags): loaded
   and left, File > Exit asks nothing and the file stays as it was. In the
   fourth run, File > Save as base of names no file can be made of ("dir/",
   ".", "..") is refused in the box that says why, and the selector stays
   open with the name as typed, mended there ("dir/" and "trail." writes
   trail.bse). A name in letters past ASCII typed by key events, "salle
   élevée", saved as base: written in UTF-8 on disk, listed by the selector
   as typed (its row the same letters as the name typed into its line,
   each é with its accent), loaded by two clicks on its row.
12. The project names the file its level was last written to: level one
   saved as base outside the project, then Project > Save writes it where
   the project lists it (a box says so); saved as base under another name
   in the project, Project > Save lists that name in its row; each time
   the program started again and the row loaded gives the level last
   saved.

13. A refused Project > Create (a name that exists) and File > Load base
   of an empty and of a text file each show a box with the reason and keep
   the loaded level, its unsaved light saved by the File > Exit after.

Names and paths are typed at a person's pace (60 to 200 ms a key) and at
20 ms a key; each typed name is found as the file it named, nothing lost.
Prints one line per check and "N passed, N failed".

The walk is three runs from fresh folders of their own, each a CTest test,
which run side by side (a walk mostly waits on the window):
  project  steps 1 to 5 and 11 to 13: the project made, loaded, saved under
           names with blanks, its levels listed where last written, the
           refusals that keep the work;
  names    the project made as in step 1, then steps 5 to 7 and the names of
           step 11 typed in every tool's selector;
  aside    steps 8 to 10 under a window manager, with the failed save.
Usage: qx_editormode_walk.py program editor-script [project|names|aside]
(all three, one after the other, when no part is named)
"""
import contextlib
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

from PIL import Image

from qx_display_common import (check, closebutton, differing, findwindow, finish, point, rootkeyheld, screenshot,
                                windowmanager, xdo)
from qx_editormode_menus import (MODE, NAME_FIELD, NAME_OK, REQUEST_OK, centred, child, click, create, editor, ended,
                                 freshcopy, item, named, settle,
                                 title, typed, waitfor)

# The file selector (centred at 1024 x 768): its rows, the name line and
# Select, its close box; the list selector of file types.
LINE, SELECT, SELECTOR_CLOSE = (480, 582), (803, 583), (830, 177)
TYPES = (232, 236)  # the selector's third row: the type


def row(i):
    return 234, 212 + 12 * i


def listrow(i):
    return 357, 309 + 12 * i


# Close boxes of the property dialogs (centred).
MODEL_CLOSE, ACTOR_CLOSE, LIGHT_CLOSE = (811, 327), (811, 288), (811, 311)
PATH_CLOSE, EVENTBOX_CLOSE = (713, 333), (816, 315)
ACTOR_MOVE = (240, 474)
# The world builder's window: its File menu and items, the block view's
# cells, the floor field and the "Disp floor" box, the grid dialogs.
WB_FILE, WB_CLOSEBOX = (233, 175), (828, 155)
WB_NEW, WB_LOAD, WB_SAVEAS, WB_GENERATE, WB_CLOSE = ((232, 197 + 12 * i) for i in (0, 1, 3, 5, 7))
WB_GRID = (204, 188, 272, 256)
WB_FLOOR, WB_DISPFLOOR = (520, 212), (505, 260)
ASK_FIELD, ASK_OK = (600, 379), (398, 404)
# The image editor: Load, Save, the filled box tool, a palette swatch.
LM_LOAD, LM_SAVE, LM_BOX, LM_SWATCH, LM_QUIT = (215, 252), (241, 252), (215, 382), (330, 604), (215, 200)
LM_OK = (246, 450)
LM_FILE, LM_SAVEAS = (235, 178), (234, 272)  # the window's File and its Save as
LM_BRUSHCOLOR = (709, 393)
LM_BRUSHSWATCH = (698, 389, 718, 399)  # inside the "Brush color" swatch
BASIC_CLOSE = (1014, 20)  # the script editor's close box (its window the screen's size)
# The colour dialog (centred): the places of its sliders' labels, its close box.
COLOUR_LABELS = [(570, 452 + 40 * i, 592, 472 + 40 * i) for i in range(4)]
COLOUR_CLOSE = (862, 168)
PICTURE = (64, 48)
BOX = ((10, 10), (30, 20))

rng = random.Random(87)


def human(text):
    """Types the text a key at a time, 60 to 200 ms apart."""
    for ch in text:
        xdo("type", "--delay", "0", ch)
        time.sleep(rng.uniform(0.06, 0.2))
    time.sleep(0.3)


def menu(window, t, i, sub=None):
    """Title t's item i, and item sub of the child list it opens."""
    click(window, title(t))
    click(window, item(t, i))
    if sub is not None:
        click(window, child(t, i, sub))


def choose(window, place):
    """A selector's row chosen: two clicks."""
    click(window, place)
    click(window, place)


def nameinline(window, text, pace):
    """A name typed into the selector's line and Select."""
    click(window, LINE)
    if pace == "human":
        human(text)
    else:
        typed(text, 20)
    click(window, SELECT)


def filetype(window, index):
    """The selector's type list turned to its row index."""
    choose(window, TYPES)
    choose(window, listrow(index))


def chunks(data, tag):
    """The chunks of that tag (tag, size with the header, content)."""
    found, at = [], data.find(tag)
    while at >= 0:
        if at + 8 <= len(data):
            size = struct.unpack_from("<I", data, at + 4)[0]
            if 8 <= size <= len(data) - at:
                found.append(data[at:at + size])
        at = data.find(tag, at + 1)
    return found


def placed(path):
    """(name, position) of every named object of a level file that has a
    position: the first POS_ after its NAME, before the next NAME."""
    with open(path, "rb") as f:
        data = f.read()
    out, at = [], data.find(b"NAME")
    while at >= 0:
        following = data.find(b"NAME", at + 4)
        size = struct.unpack_from("<I", data, at + 4)[0] if at + 8 <= len(data) else 0
        name = data[at + 8:at + max(8, size)].split(b"\0")[0].decode("latin-1")
        pos = data.find(b"POS_", at, following if following >= 0 else len(data))
        if pos >= 0 and pos + 20 <= len(data):
            out.append((name, tuple(round(v, 2) for v in struct.unpack_from("<3f", data, pos + 8))))
        at = following
    return out, [c for c in chunks(data, b"PT3D")], data


def away(window):
    """The pointer off the pictures compared."""
    point(window, 1000, 760, MODE)
    time.sleep(0.2)


def crop(window, box):
    return screenshot(window).crop(box)


def level(window, folder, project):
    """Step 1: the level made and saved."""
    levels = os.path.join(project, "levels")
    menu(window, 0, 0)  # File > New base
    menu(window, 1, 0, 0)  # Edit > Model > Insert
    click(window, MODEL_CLOSE)
    menu(window, 4, 4)  # Scene > Import
    filetype(window, 1)  # obj
    nameinline(window, os.path.join(folder, "cube.obj"), "fast")
    settle(window, 8)
    menu(window, 4, 2)  # Scene > Save as
    nameinline(window, "cube", "human")
    scene = os.path.join(project, "resources", "models", "cube.scn")
    check(waitfor(lambda: os.path.exists(scene), 20), "the imported cube saved as the typed name: resources/models/cube.scn")
    menu(window, 1, 0, 4)  # Edit > Model > Insert skin
    choose(window, row(0))  # the model
    choose(window, row(3))  # cube.scn
    menu(window, 1, 1, 0)  # Edit > Actor > Insert
    choose(window, row(0))  # of the model
    click(window, ACTOR_MOVE)
    point(window, 400, 300, MODE)
    time.sleep(0.2)
    xdo("mousedown", "2")
    for k in range(1, 11):
        point(window, 400 + 10 * k, 300, MODE)
        time.sleep(0.05)
    time.sleep(0.3)
    xdo("mouseup", "2")
    time.sleep(0.3)
    xdo("key", "Escape")
    settle(window)
    click(window, ACTOR_CLOSE)
    menu(window, 1, 2, 0)  # Edit > Light > Insert
    click(window, LIGHT_CLOSE)
    menu(window, 1, 7, 0)  # Edit > Path > Insert
    click(window, PATH_CLOSE)
    menu(window, 1, 5, 0)  # Edit > Eventbox > Insert
    click(window, EVENTBOX_CLOSE)
    menu(window, 2, 1)  # Project > Save: the level named first
    nameinline(window, "level01", "fast")
    saved = os.path.join(levels, "level01.bse")
    check(waitfor(lambda: os.path.exists(saved), 20), "Project > Save wrote the typed name: levels/level01.bse")
    if not os.path.exists(saved):
        return None
    objects, paths, data = placed(saved)
    print("saved objects: %s" % objects)
    names = [n for n, _ in objects]
    actor = [p for n, p in objects if n == "New_model0"]
    check(len(actor) == 1 and actor[0][0] > 0 and actor[0][1:] == (-1000.0, 1744.0),
          "the actor saved where the mouse moved it (along x from 0): %s" % actor)
    check(names.count("No_name") == 2, "a light and an event box saved with their places: %s" % names)
    check(b"New path" in data and len(paths) >= 1, "the path saved")
    skins = chunks(data, b"SKIN")
    check(bool(skins) and max(len(s) for s in skins) > 64, "the model's skin saved in the level")
    return objects, paths


def reload(window, project, first):
    """Step 2 (in the second run): the project and its level loaded, the
    level saved again under a typed name."""
    menu(window, 2, 0)  # Project > Load
    choose(window, row(3))  # the project's folder
    choose(window, row(3))  # its .prj
    choose(window, row(0))  # its level
    settle(window, 8)
    menu(window, 0, 5)  # File > Save as base
    nameinline(window, "reloaded", "human")
    again = os.path.join(project, "levels", "reloaded.bse")
    check(waitfor(lambda: os.path.exists(again), 20), "the reloaded level saved as the typed name: reloaded.bse")
    if not os.path.exists(again) or first is None:
        return
    objects, paths, _ = placed(again)
    check(objects == first[0], "every object found where it was put after Project > Load: %s" % objects)
    check(paths == first[1], "the path's keys the same after Project > Load")


def worldbuilder(window, project, log):
    """Step 3: a grid painted, generated, saved and loaded again."""
    menu(window, 2, 15)  # Project > World builder
    click(window, WB_FILE)
    click(window, WB_NEW)
    for text in ("8", "8"):  # the grid's blocks across and down
        named(window, ASK_FIELD, text, 20)
        click(window, ASK_OK)
    click(window, ASK_OK)  # the block size as offered
    cell = (WB_GRID[0] + 2 + 8 * 2 + 4, WB_GRID[1] + 2 + 8 * 3 + 4)
    click(window, cell)
    named(window, WB_FLOOR, "9", 120)
    xdo("key", "Return")
    settle(window)
    click(window, WB_DISPFLOOR)
    click(window, (cell[0] + 8, cell[1]))
    away(window)
    painted = crop(window, WB_GRID)
    click(window, WB_FILE)
    click(window, WB_GENERATE)
    settle(window, 15)
    check(waitfor(lambda: said(log, "The world is generated from the grid:"), 10),
          "File > Generate: a request box says the world was made")
    click(window, REQUEST_OK)
    click(window, WB_FILE)
    click(window, WB_SAVEAS)
    nameinline(window, "grid", "fast")
    grid = os.path.join(project, "levels", "grid.wbr")
    check(waitfor(lambda: os.path.exists(grid), 20), "the generated grid saved as the typed name: grid.wbr")
    click(window, WB_FILE)
    click(window, WB_CLOSE)
    away(window)
    check(differing(crop(window, WB_GRID), painted) > 0.01, "File > Close: the grid gone from the block view")
    click(window, WB_FILE)
    click(window, WB_LOAD)
    choose(window, row(3))
    settle(window, 15)
    away(window)
    # The painted cell as it was, and no cursor where the click that chose
    # the file in the selector lay over the block view.
    box = (cell[0] - 2, cell[1] - 2, cell[0] + 2, cell[1] + 2)
    shift = (WB_GRID[0], WB_GRID[1]) * 2
    share = differing(crop(window, box), painted.crop(tuple(a - b for a, b in zip(box, shift))))
    check(share == 0, "File > Load: the painted cell shown as it was (%.4f differ)" % share)
    under = row(3)
    box = (under[0] - 2, under[1] - 2, under[0] + 2, under[1] + 2)
    share = differing(crop(window, box), painted.crop(tuple(a - b for a, b in zip(box, shift))))
    check(share == 0, "File > Load: the click that chose the file stays in the selector (%.4f differ)" % share)
    click(window, WB_FILE)
    click(window, WB_SAVEAS)
    nameinline(window, "grid2", "human")
    second = os.path.join(project, "levels", "grid2.wbr")
    check(waitfor(lambda: os.path.exists(second), 20), "the loaded grid saved again as grid2.wbr")
    if os.path.exists(grid) and os.path.exists(second):
        with open(grid, "rb") as a, open(second, "rb") as b:
            check(a.read() == b.read(), "the grid loaded and saved again is the same, byte for byte")
    click(window, WB_CLOSEBOX)


def corner(window):
    """The picture the image editor shows at the screen's corner, at zoom 1."""
    return crop(window, (0, 0) + PICTURE)


def imageeditor(window, folder):
    """Step 4: a BMP opened, drawn on, saved and opened again."""
    picture, other = os.path.join(folder, "pic.bmp"), os.path.join(folder, "other.bmp")
    original = Image.open(picture).convert("RGB")
    menu(window, 5, 6)  # Tools > Limnar
    click(window, LM_LOAD)
    filetype(window, 3)  # bmp
    nameinline(window, picture, "human")
    click(window, LM_SWATCH)
    click(window, LM_BOX)
    click(window, BOX[0])
    click(window, BOX[1])
    click(window, (500, 500), "3")  # the right button ends the tool
    before = os.path.getmtime(picture)
    click(window, LM_SAVE)
    check(waitfor(lambda: os.path.getmtime(picture) != before, 20), "Save wrote the BMP")
    drawn = Image.open(picture)
    check(drawn.format == "BMP" and drawn.size == PICTURE, "a BMP of the same size: %s %s" % (drawn.format, drawn.size))
    drawn = drawn.convert("RGB")
    (x1, y1), (x2, y2) = BOX
    inside = {drawn.getpixel((x, y)) for x in range(x1, x2 + 1) for y in range(y1, y2 + 1)}
    changed = [(x, y) for x in range(PICTURE[0]) for y in range(PICTURE[1])
               if drawn.getpixel((x, y)) != original.getpixel((x, y))]
    check(len(inside) == 1 and inside != {original.getpixel((x1, y1))},
          "the box drawn in one colour: %s" % sorted(inside)[:3])
    check(changed and min(changed) == (x1, y1) and max(changed) == (x2, y2) and
          len(changed) == (x2 - x1 + 1) * (y2 - y1 + 1), "nothing but the box changed (%d pixels)" % len(changed))
    click(window, LM_LOAD)
    filetype(window, 3)
    nameinline(window, other, "fast")
    away(window)
    check(differing(corner(window), drawn) > 0.5, "another picture opened")
    click(window, LM_LOAD)
    filetype(window, 3)
    nameinline(window, picture, "fast")
    away(window)
    share = differing(corner(window), drawn)
    check(share == 0, "the saved picture opened again shows the saved pixels (%.4f differ)" % share)
    click(window, LM_QUIT)
    click(window, LM_OK)


BOX_AREA = (centred(286, 72)[0] - 4, centred(286, 72)[1] - 20, centred(286, 72)[0] + 574, centred(286, 72)[1] + 146)


def saidtimes(log, text):
    """How many times the program's output holds the text (a request box
    prints its text to the console as it opens)."""
    with open(log.name, errors="replace") as f:
        return f.read().count(text)


def said(log, text):
    """Whether the program's output holds the text."""
    return saidtimes(log, text) > 0


def requested(window, log, action, text, what):
    """action() opens a request box with the text: the box is on the
    screen, its text in the output; Ok closes it and the screen is as it
    was."""
    away(window)
    before = crop(window, BOX_AREA)
    action()
    away(window)
    shown = differing(crop(window, BOX_AREA), before)
    check(shown > 0.05 and waitfor(lambda: said(log, text), 5),
          "%s: a request box says \"%s\" (%.2f of its place changed)" % (what, text.split("\n")[0], shown))
    click(window, REQUEST_OK)
    away(window)
    gone = differing(crop(window, BOX_AREA), before)
    check(gone == 0, "%s: Ok closes the box (%.4f differ)" % (what, gone))


def needs(window, log):
    """Step 5, on a fresh start: the world builder and the test run say
    that they need a level."""
    requested(window, log, lambda: menu(window, 2, 15), "There is no level for the world builder.",
              "Project > World builder with no level")
    requested(window, log, lambda: menu(window, 0, 20), "There is no level to test.", "File > Test base with no level")


def testrun(window):
    """Step 5: File > Test base on the level: a line across the bottom
    says that Escape ends the run; Escape brings the editor back."""
    strip = (0, MODE[1] - 16, MODE[0], MODE[1])
    away(window)
    before = crop(window, strip)
    menu(window, 0, 20)  # File > Test base
    time.sleep(1.5)
    shown = crop(window, strip).convert("RGB")
    colours = shown.getcolors(MODE[0] * 16) or []
    dark = sum(n for n, c in colours if max(c) < 40)
    light = sum(n for n, c in colours if min(c) > 200)
    check(differing(shown, before) > 0.05 and dark > 0.6 * MODE[0] * 16 and light > 200,
          "File > Test base: a line of light text on dark across the bottom (%d dark, %d light pixels)" % (dark, light))
    check(rootkeyheld("Super_L") and rootkeyheld("Super_R"),
          "the test run takes the Super keys from the whole desktop (held on the root window)")
    xdo("keydown", "Escape")
    time.sleep(0.4)
    xdo("keyup", "Escape")
    settle(window, 8)
    away(window)
    back = differing(crop(window, strip), before)
    check(back == 0, "Escape ends the test run: the editor's view back (%.4f differ)" % back)
    check(not rootkeyheld("Super_L"), "the test run's end gives the Super keys back")


def byname(window, log, folder):
    """Step 5, in a run of its own: Project > Load with the project's name
    typed in the selector that opens in workspaces/ loads the project from
    its own folder; a name that is nowhere is said."""
    workspaces = os.path.join(folder, "workspaces")
    menu(window, 2, 0)  # Project > Load
    nameinline(window, "nowhere.prj", "fast")
    check(waitfor(lambda: said(log, "The project is not found:"), 10) and said(log, "nowhere.prj"),
          "a project name that is nowhere is said")
    click(window, REQUEST_OK)
    menu(window, 2, 0)  # Project > Load
    nameinline(window, "walk.prj", "human")
    choose(window, row(0))  # its level
    settle(window, 8)
    menu(window, 0, 5)  # File > Save as base
    nameinline(window, "byname", "fast")
    again = os.path.join(workspaces, "walk", "levels", "byname.bse")
    check(waitfor(lambda: os.path.exists(again), 20),
          "the project loaded by its typed name: its level saved as levels/byname.bse in its own folder")


def typednames(window, log, folder):
    """Step 6: the image editor's typed names, the type row left at lmd."""
    bitmaps = os.path.join(folder, "workspaces", "walk", "bitmaps")
    Image.new("RGB", (8, 8), (20, 200, 60)).save(os.path.join(folder, "picture.png"))
    menu(window, 5, 6)  # Tools > Limnar
    click(window, LM_LOAD)
    filetype(window, 3)  # bmp
    nameinline(window, os.path.join(folder, "pic.bmp"), "fast")
    click(window, LM_FILE)
    click(window, LM_SAVEAS)  # the type row at lmd, its first type
    nameinline(window, os.path.join(bitmaps, "crate_drawn.bmp"), "human")
    drawn = os.path.join(bitmaps, "crate_drawn.bmp")
    written = waitfor(lambda: os.path.exists(drawn), 10)
    kind = Image.open(drawn).format if written else None
    check(written and kind == "BMP" and not os.path.exists(os.path.join(bitmaps, "crate_drawn.lmd")),
          "Save as of crate_drawn.bmp with the type at lmd: a BMP of that name (%s), no .lmd" % kind)
    click(window, LM_LOAD)
    nameinline(window, os.path.join(folder, "picture.png"), "fast")
    text = "The picture cannot be opened:\n" + os.path.join(folder, "picture.png")
    check(waitfor(lambda: said(log, text), 10) and said(log, "No reader takes pictures named .png."),
          "Load of picture.png: said under that name, with the reason")
    click(window, REQUEST_OK)
    click(window, LM_QUIT)
    click(window, LM_OK)


def typedfolders(window, log, folder):
    """Step 7: names typed with their folders keep them; a name of a type
    the command does not take is refused, with the reason in a box."""
    mine, files = os.path.join(folder, "mine"), os.path.join(folder, "files")
    menu(window, 0, 5)  # File > Save as base
    nameinline(window, os.path.join(mine, "mylevel"), "human")
    level = os.path.join(mine, "mylevel.bse")
    check(waitfor(lambda: os.path.exists(level), 20), "Save as base of <folder>/mine/mylevel: mine/mylevel.bse")
    refused = os.path.join(mine, "mylevel.txt")
    away(window)
    before = crop(window, BOX_AREA)
    menu(window, 0, 5)  # File > Save as base: the selector up
    settle(window)
    requested(window, log, lambda: nameinline(window, refused, "fast"),
              "The name cannot be used:\n%s\nSave base takes .bse files." % refused, "Save as base of a .txt name")
    click(window, SELECTOR_CLOSE)  # the selector stayed open: closed
    away(window)
    check(differing(crop(window, BOX_AREA), before) == 0, "the selector's close box: the editor as it was")
    check(not os.path.exists(refused), "nothing written under the refused name")
    menu(window, 4, 4)  # Scene > Import, the type row left at axa
    nameinline(window, os.path.join(mine, "crate.obj"), "fast")
    settle(window, 8)
    check(not said(log, "Could not read"), "Scene > Import of <folder>/mine/crate.obj with the row at axa: read")
    menu(window, 4, 2)  # Scene > Save as
    settle(window)  # the selector up before the name is typed
    nameinline(window, os.path.join(mine, "crate"), "fast")
    check(waitfor(lambda: os.path.exists(os.path.join(mine, "crate.scn")), 20),
          "the imported crate saved as <folder>/mine/crate: mine/crate.scn")
    menu(window, 2, 16)  # Project > Ground generator
    requested(window, log, lambda: click(window, GG_GENERATE), "There is no height bitmap to generate the ground from",
              "Generate with no height picture")
    click(window, GG_HEIGHT)  # the type row left at lmd
    nameinline(window, os.path.join(folder, "height.bmp"), "fast")
    away(window)
    check(crop(window, GG_THUMB).getbbox() is not None,
          "Height bitmap of a typed .bmp with the row at lmd: the picture shown in its box")
    click(window, GG_SAVE)
    nameinline(window, os.path.join(files, "hills3"), "human")
    check(waitfor(lambda: os.path.exists(os.path.join(files, "hills3.gnd")), 20),
          "the ground generator's Save of <folder>/files/hills3: files/hills3.gnd")
    click(window, GG_CLOSE)
    click(window, REQUEST_OK)  # "Close the ground generator? ..."


def picks(window):
    """Clicks that a menu takes over the project tree: an item picked and a
    list closed, each over a section header; the tree shows no section
    opened or shut."""
    tree = (0, 40, 176, 400)
    away(window)
    before = crop(window, tree)
    for t in (0, 1):  # File > Print status; Edit's list closed over the header
        click(window, title(t))
        click(window, item(0, 21))
        away(window)
        share = differing(crop(window, tree), before)
        check(share == 0, "%s over a tree header: the tree unchanged (%.4f differ)" %
              ("File > Print status" if t == 0 else "Edit's list closed", share))


# The ground generator's window: its height picture's box, the button
# that loads it, Generate, the close box; the area its progress window
# covers. The request box's Cancel.
GG_THUMB, GG_HEIGHT, GG_GENERATE, GG_CLOSE = (368, 261, 432, 323), (428, 342), (398, 532), (668, 229)
GG_SAVE = (664, 532)
PROGRESS = (228, 275, 805, 497)
REQUEST_CANCEL = (770, 450)


def heightmap(path, size=64, cell=32, seed=0):
    """Value noise of four octaves, the usual look of a height map (the
    progress bench's picture)."""
    mask = 0xFFFFFFFF

    def lattice(x, y, o):
        h = (x * 374761393 + y * 668265263 + o * 2246822519 + seed) & mask
        h = ((h ^ (h >> 13)) * 1274126177) & mask
        return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0
    values = []
    for y in range(size):
        for x in range(size):
            total, amp = 0.0, 0.5
            for o in range(4):
                step = cell >> o
                ix, iy = x // step, y // step
                u, w = x / step - ix, y / step - iy
                a = lattice(ix, iy, o) * (1 - u) + lattice(ix + 1, iy, o) * u
                c = lattice(ix, iy + 1, o) * (1 - u) + lattice(ix + 1, iy + 1, o) * u
                total += amp * (a * (1 - w) + c * w)
                amp *= 0.5
            v = int(total / 0.9375 * 255.0)
            values.append((v, v, v))
    picture = Image.new("RGB", (size, size))
    picture.putdata(values)
    picture.save(path)


def windowstate(window):
    """The window manager's state of the window (Normal, Iconic) and its
    place and size on the screen."""
    state = subprocess.run(["xprop", "-id", window, "WM_STATE"], capture_output=True, text=True).stdout
    where = xdo("getwindowgeometry", window).stdout.split()
    return ("Iconic" if "Iconic" in state else "Normal" if "Normal" in state else state.strip()), " ".join(where[2:])


def aside(window):
    """Another program's window clicked: the editor's stays, drawn as it
    was; clicks bring it back."""
    away(window)
    before, shown = windowstate(window), screenshot(window)
    other = subprocess.Popen(["xlogo", "-geometry", "120x120+0+0"])
    try:
        logo = findwindow("xlogo")
        check(logo is not None, "another program's window opened beside the editor")
        if logo is None:
            return
        time.sleep(0.5)
        xdo("mousemove", "--window", logo, "60", "60")
        xdo("click", "1")
        time.sleep(1.5)
        check(xdo("getwindowfocus").stdout.strip() == logo, "the other window took the focus")
        after = windowstate(window)
        check(after == before and before[0] == "Normal",
              "the editor's window stays where it was, not minimised: %s, was %s" % (after, before))
        share = differing(screenshot(window), shown)
        check(share == 0, "the editor's window shows what it showed (%.4f differ)" % share)
        click(window, (100, 600))  # the click that brings it back, on the tree's blank rows
        click(window, title(0))
        check(differing(screenshot(window), shown) > 0.01, "back in the editor, File's list opens")
        click(window, title(0))
    finally:
        other.kill()
        other.wait()


def fullscreen(folder, zerlan, log):
    """In full screen, the focus given to another window minimises the
    editor's, which gives the desktop back."""
    other = subprocess.Popen(["xlogo", "-geometry", "120x120+0+0"])
    logo = findwindow("xlogo")
    os.environ["QX_FULLSCREEN"] = "1"
    try:
        proc, window = editor(folder, zerlan, log)
    finally:
        del os.environ["QX_FULLSCREEN"]
    try:
        if window is None or logo is None:
            check(False, "full screen: the editor's window and another opened")
            return
        shown(window)
        check(windowstate(window)[0] == "Normal", "full screen: the editor's window shown")
        xdo("windowactivate", logo)
        check(waitfor(lambda: windowstate(window)[0] == "Iconic", 10),
              "full screen: the focus given to another window minimises the editor's: %s" % (windowstate(window),))
    finally:
        other.kill()
        other.wait()
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def groundgenerator(window, folder):
    """The ground generator on a 64 x 64 height map: the progress window
    shown, then gone once the ground is made."""
    menu(window, 2, 16)  # Project > Ground generator
    click(window, GG_HEIGHT)
    filetype(window, 4)  # bmp
    nameinline(window, os.path.join(folder, "height.bmp"), "fast")
    away(window)
    check(crop(window, GG_THUMB).getbbox() is not None, "the height map shown in its box")
    before = crop(window, PROGRESS)
    point(window, GG_GENERATE[0], GG_GENERATE[1], MODE)
    time.sleep(0.2)
    start = time.time()
    xdo("mousedown", "1")
    time.sleep(0.05)
    xdo("mouseup", "1")
    seen, last, still = False, None, time.time()
    while time.time() - still < 3 and time.time() - start < 300:
        shot = crop(window, PROGRESS)
        seen = seen or differing(shot, before) > 0.3
        data = shot.tobytes()
        if data != last:
            last, still = data, time.time()
        time.sleep(0.02)
    print("the 64 x 64 ground generated in the window in about %.1f s" % (still - start))
    check(seen, "Generate showed the progress window")
    share = differing(crop(window, PROGRESS), before)
    check(share < 0.05, "the progress window gone once the ground is made (%.4f differ)" % share)
    click(window, GG_CLOSE)
    click(window, REQUEST_OK)  # "Close the ground generator? ..."


def closing(folder, zerlan, log):
    """The window manager's close: at once with nothing unsaved; asked, and
    the level saved, with a light added."""
    proc, window = editor(folder, zerlan, log)
    try:
        if window is None:
            check(False, "the editor mode opened a window")
            return
        settle(window)
        menu(window, 0, 0)  # File > New base: nothing to lose yet
        closebutton(window)
        check(ended(proc, 20) == 0, "the close with nothing unsaved ends the program at once, status 0 (%s)" %
              proc.returncode)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    proc, window = editor(folder, zerlan, log)
    try:
        if window is None:
            check(False, "the editor mode opened a window again")
            return
        settle(window)
        create(window, "closing")
        menu(window, 0, 0)  # File > New base
        menu(window, 1, 2, 0)  # Edit > Light > Insert
        click(window, LIGHT_CLOSE)
        away(window)
        shown = screenshot(window)
        closebutton(window)
        settle(window, before=shown.tobytes())
        check(proc.poll() is None and differing(screenshot(window), shown) > 0.02,
              "the close with a light unsaved asks first (the program runs, a request shown)")
        click(window, REQUEST_CANCEL)
        away(window)
        share = differing(screenshot(window), shown)
        check(proc.poll() is None and share < 0.01, "Cancel: the editor stays as it was (%.4f differ)" % share)
        closebutton(window)
        settle(window, before=shown.tobytes())
        click(window, REQUEST_OK)  # "Do you want to quit Morvatin?"
        click(window, REQUEST_OK)  # "Do you want to save your project and level?"
        nameinline(window, "kept", "fast")  # the level named
        check(ended(proc) == 0, "Ok, Ok and the level named: the program ended with status 0 (%s)" % proc.returncode)
        saved = os.path.join(folder, "workspaces", "closing", "levels", "kept.bse")
        check(os.path.exists(saved), "the level saved as named: levels/kept.bse")
        if os.path.exists(saved):
            names = [n for n, _ in placed(saved)[0]]
            check(names.count("No_name") == 1, "the saved level holds the light: %s" % names)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def gridclose(window, log):
    """The world builder's close with a grid no file holds asks first:
    Cancel keeps the window, Ok closes it. The saved grid's close before
    asked nothing."""
    question = "The grid is not saved: File > Save keeps it in a .wbr file."
    check(not said(log, question), "the world builder's close with its grid saved asked nothing")
    menu(window, 2, 15)  # Project > World builder
    click(window, WB_FILE)
    click(window, WB_NEW)
    for text in ("8", "8"):
        named(window, ASK_FIELD, text, 20)
        click(window, ASK_OK)
    click(window, ASK_OK)
    away(window)
    shown = screenshot(window)
    click(window, WB_CLOSEBOX)
    check(waitfor(lambda: said(log, question), 10), "the close with a new grid unsaved asks first")
    click(window, REQUEST_CANCEL)
    away(window)
    share = differing(screenshot(window), shown)
    check(share == 0, "Cancel: the world builder stays as it was (%.4f differ)" % share)
    # A save that fails says so in a box; the close after it says so once
    # and stays open.
    missing = os.path.join(os.path.dirname(log.name), "missing", "grid")
    requested(window, log,
              lambda: (click(window, WB_FILE), click(window, WB_SAVEAS), nameinline(window, missing, "fast")),
              "The file could not be written:\n%s.wbr\nNo such file or directory." % missing,
              "the world builder's Save as into a missing folder")
    requested(window, log, lambda: click(window, WB_CLOSEBOX), "The grid was not saved: its save failed.",
              "the world builder's close after the failed save")
    away(window)
    share = differing(crop(window, WB_GRID), shown.crop(WB_GRID))
    check(share == 0, "the close after the failed save: the world builder stays open (%.4f differ)" % share)
    click(window, WB_CLOSEBOX)
    click(window, REQUEST_OK)
    away(window)
    check(differing(crop(window, WB_GRID), shown.crop(WB_GRID)) > 0.01, "Ok: the world builder closed")


def scriptload(window, log):
    """The script editor's Load F8 asks before it replaces typing no file
    holds: Cancel keeps the typing; the quit asks too, Ok leaves."""
    question = "The text was changed since it was opened or last saved to a file (File > Save F9).\n"
    menu(window, 5, 5)  # Tools > Basic editor
    settle(window)
    typed("say hello", 60)
    away(window)
    shown = screenshot(window)
    xdo("key", "F8")
    settle(window)
    check(waitfor(lambda: said(log, question + "Do you want to load another document?"), 10),
          "Load F8 with the typing unsaved asks first")
    click(window, REQUEST_CANCEL)
    away(window)
    share = differing(screenshot(window), shown)
    check(share < 0.001, "Cancel: no file selector, the typing shown as it was (%.4f differ)" % share)
    click(window, BASIC_CLOSE)
    check(waitfor(lambda: said(log, question + "Do you want to quit Basic editor?"), 10),
          "the quit says the typing is unsaved")
    click(window, REQUEST_OK)
    settle(window)


def colourdialog(window):
    """The image editor: a palette swatch, then the brush colour's dialog:
    its four sliders labelled A, R, G, B in the margin before them (each
    label's place shows more than the panel's one colour)."""
    menu(window, 5, 6)  # Tools > Limnar
    click(window, LM_SWATCH)
    away(window)
    swatch = set(crop(window, LM_BRUSHSWATCH).convert("RGB").getdata())
    check(len(swatch) == 1 and swatch != {(0, 0, 0)}, "the \"Brush color\" swatch shows the colour picked: %s" % swatch)
    click(window, LM_BRUSHCOLOR)
    away(window)
    shot = screenshot(window)
    inked = [len(set(shot.crop(box).convert("RGB").getdata())) > 1 for box in COLOUR_LABELS]
    check(all(inked), "the colour dialog's sliders labelled before them: %s" % inked)
    click(window, COLOUR_CLOSE)
    click(window, LM_QUIT)
    click(window, LM_OK)


def shown(window):
    """Waits until the window's first picture is there: its pixels readable
    and not all black, then still. The window is found as soon as it is
    mapped; on a busy machine the program may not have drawn into it yet,
    and a settle alone then returns at once (a picture that cannot be read
    is taken for a window gone): the first clicks came before the program
    showed anything."""
    waitfor(lambda: screenshot(window).getbbox() is not None)
    settle(window)


@contextlib.contextmanager
def running(folder, zerlan, log):
    """The editor mode started: its process and window (None when none came,
    said); the process killed at the end if it is still there."""
    proc, window = editor(folder, zerlan, log)
    try:
        check(window is not None, "the editor mode opened a window")
        if window is not None:
            shown(window)
        yield proc, window
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def lightadded(window):
    """File > New base and a light inserted: work to lose."""
    menu(window, 0, 0)  # File > New base
    menu(window, 1, 2, 0)  # Edit > Light > Insert
    click(window, LIGHT_CLOSE)


def looselevel(folder, zerlan, log):
    """No project open: File > New base and a light, then the window's
    close asks whether to quit and then whether to save the level; Ok and a
    typed name write it, the light in it."""
    with running(folder, zerlan, log) as (proc, window):
        if window is None:
            return
        lightadded(window)
        closebutton(window)
        settle(window)
        click(window, REQUEST_OK)  # "Do you want to quit Morvatin?"
        check(waitfor(lambda: said(log, "Do you want to save your level?"), 10),
              "no project: the close asks whether to save the level")
        click(window, REQUEST_OK)
        saved = os.path.join(folder, "loose.bse")
        nameinline(window, saved, "fast")
        check(ended(proc) == 0, "the level named: the program ended with status 0 (%s)" % proc.returncode)
        names = [n for n, _ in placed(saved)[0]] if os.path.exists(saved) else None
        check(names is not None and names.count("No_name") == 1, "the level saved as named, the light in it: %s" %
              names)


def firstlevel(folder):
    """The file of the project's first level key (the row Project > Load
    offers first, its level file before the grid): the level saved last in
    that row."""
    project = os.path.join(folder, "workspaces", "walk")
    prj = os.path.join(project, "walk.prj")
    rows = levelkeys(prj) if os.path.exists(prj) else []
    return os.path.join(project, rows[0].split(",")[0] if rows else os.path.join("levels", "level01.bse"))


def loadedunchanged(folder, zerlan, log):
    """Project > Load of the project and its level, nothing changed: the
    window's close ends the program at once, the level file untouched."""
    level01 = firstlevel(folder)
    before = open(level01, "rb").read() if os.path.exists(level01) else None
    with running(folder, zerlan, log) as (proc, window):
        if window is None:
            return
        menu(window, 2, 0)  # Project > Load
        choose(window, row(3))  # the project's folder
        choose(window, row(3))  # its .prj
        choose(window, row(0))  # its level
        settle(window, 8)
        closebutton(window)
        check(ended(proc, 20) == 0, "after Project > Load, nothing changed, the close ends the program at once (%s)" %
              proc.returncode)
        after = open(level01, "rb").read() if os.path.exists(level01) else None
        check(before is not None and after == before, "the level file untouched")


def failedsave(folder, zerlan, log):
    """A save that fails is seen and loses no level: in a new project, a
    level with a light, Project > Save naming the level with 300
    characters shows a box with the file and why, and the project saved
    names no such level; File > Save as base into a missing folder shows
    its box too. File > Exit, Ok, Ok, the missing folder again: the box
    says nothing was closed and the editor stays. Exit once more, a good name:
    the program ends, the level read back with its light, the project
    naming it."""
    project = os.path.join(folder, "workspaces", "failing")
    long = "n" * 300
    with running(folder, zerlan, log) as (proc, window):
        if window is None:
            return
        create(window, "failing")
        lightadded(window)
        requested(window, log, lambda: (menu(window, 2, 1), nameinline(window, long, "fast")),
                  # The console's echo of the box cuts so long a line: its start.
                  "The file could not be written:\n%s/levels/%s" % (project, long[:40]),
                  "Project > Save naming the level with 300 characters")
        prj = os.path.join(project, "failing.prj")
        check(os.path.exists(prj) and long.encode() not in open(prj, "rb").read(),
              "the project saved names no level that was not written")
        missing = os.path.join(folder, "missing", "level")
        requested(window, log, lambda: (menu(window, 0, 5), nameinline(window, missing, "fast")),
                  "The file could not be written:\n%s.bse\nNo such file or directory." % missing,
                  "File > Save as base into a missing folder")
        stays = "Nothing was closed: save under another name (File > Save as base), or try again."
        menu(window, 0, 23)  # File > Exit
        click(window, REQUEST_OK)  # "Do you want to quit Morvatin?"
        click(window, REQUEST_OK)  # "Do you want to save your project and level?"
        nameinline(window, missing, "fast")  # the level named where it cannot be written
        check(waitfor(lambda: said(log, stays), 10) and proc.poll() is None,
              "File > Exit, Ok, Ok, the save failing again: a box says nothing was closed, the editor runs")
        click(window, REQUEST_OK)
        check(proc.poll() is None, "Ok: the editor stays open")
        menu(window, 0, 23)
        click(window, REQUEST_OK)
        click(window, REQUEST_OK)
        nameinline(window, "kept", "fast")
        # Saves failed on the way: the run ends with status 1, as every run after an error.
        check(ended(proc) == 1, "Exit, Ok, Ok and a good name: the program ended with status 1 (%s)" % proc.returncode)
        saved = os.path.join(project, "levels", "kept.bse")
        names = [n for n, _ in placed(saved)[0]] if os.path.exists(saved) else None
        check(names is not None and names.count("No_name") == 1, "the level read back, its light in it: %s" % names)
        check(os.path.exists(prj) and b"levels/kept.bse" in open(prj, "rb").read(), "the project names the level")


@contextlib.contextmanager
def otherwindow():
    """Another program's window at the screen's corner: its id (None when
    it did not open, said), the program ended at the end."""
    other = subprocess.Popen(["xlogo", "-geometry", "120x120+0+0"])
    try:
        logo = findwindow("xlogo")
        check(logo is not None, "another program's window opened")
        yield logo
    finally:
        other.kill()
        other.wait()


def closeaside(folder, zerlan, log):
    """A close while another program's window has the focus is acted on at
    once: with nothing unsaved the program ends; with a light unsaved the
    editor's window comes to the front and asks. SIGTERM ends the program
    as the close does."""
    with otherwindow() as logo:
        if logo is None:
            return
        for how in ("close", "signal"):
            with running(folder, zerlan, log) as (proc, window):
                if window is None:
                    return
                menu(window, 0, 0)  # File > New base: nothing to lose
                xdo("windowactivate", "--sync", logo)
                time.sleep(1)
                start = time.time()
                if how == "close":
                    closebutton(window)
                else:
                    proc.send_signal(signal.SIGTERM)
                status = ended(proc, 20)
                check(status == 0, "the %s with another window focused and nothing unsaved ends the program, "
                      "status 0 (%s, in %.1f s)" % (how, status, time.time() - start))
        with running(folder, zerlan, log) as (proc, window):
            if window is None:
                return
            lightadded(window)
            away(window)
            before = crop(window, BOX_AREA)
            xdo("windowactivate", "--sync", logo)
            time.sleep(1)
            question = "Do you want to quit Morvatin?"
            asked = saidtimes(log, question)
            closebutton(window)
            check(waitfor(lambda: saidtimes(log, question) > asked and
                          xdo("getwindowfocus").stdout.strip() == window, 10),
                  "the close of unsaved work while another window has the focus asks at once, its window to the front")
            settle(window)
            away(window)
            shown = differing(crop(window, BOX_AREA), before)
            check(shown > 0.05, "the question drawn in the window (%.2f of its place changed)" % shown)
            click(window, REQUEST_OK)  # quit
            click(window, REQUEST_CANCEL)  # "Do you want to save your level?": not saved
            check(ended(proc) == 0, "Ok, then Cancel: the program ended with nothing saved (%s)" % proc.returncode)


SAVE_QUESTION = "Do you want to save your project and level?"
NO_FILE_FOLDER = "It ends in a folder separator: the file's name comes after it."
NO_FILE_DOTS = "A name of dots only names no file."


def projectload(window, level):
    """Project > Load from workspaces/ (the project's folder, then its .prj
    chosen by two clicks each) and the level of that row chosen."""
    menu(window, 2, 0)  # Project > Load
    choose(window, row(3))  # the project's folder
    choose(window, row(3))  # its .prj
    choose(window, row(level))
    settle(window, 8)


def leaves(window, proc, log, what):
    """File > Exit, Ok: the program ends with nothing more asked."""
    asked = saidtimes(log, SAVE_QUESTION)
    menu(window, 0, 23)  # File > Exit
    click(window, REQUEST_OK)  # "Do you want to quit Morvatin?"
    status = ended(proc, 20)
    check(status == 0 and saidtimes(log, SAVE_QUESTION) == asked,
          "%s: File > Exit, Ok ends the program, nothing asked about saving (%s)" % (what, status))


def frameflags(path, bits):
    """The level file as an earlier build wrote it: its scene objects'
    flags with bits a frame's display sets (an object's FLAG chunk follows
    its PACK chunk). How many objects it changed."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    changed, at = 0, data.find(b"PACK")
    while at >= 0:
        if data[at + 12:at + 16] == b"FLAG" and at + 24 <= len(data):
            flags = struct.unpack_from("<I", data, at + 20)[0]
            struct.pack_into("<I", data, at + 20, flags | bits)
            changed += 1
        at = data.find(b"PACK", at + 1)
    with open(path, "wb") as f:
        f.write(data)
    return changed


def levelkeys(prj):
    """The values of the project file's level keys ("level0", "level1",
    ...), in the order of their numbers: the rows Project > Load offers."""
    with open(prj, "rb") as f:
        data = f.read()
    keys, at = {}, data.find(b"KEY_")
    while at >= 0:
        name = data[at + 8:at + 520].split(b"\0")[0]
        value = data.find(b"VALU", at)
        if name[:5] == b"level" and name[5:].isdigit() and value >= 0:
            keys[int(name[5:])] = data[value + 8:value + 520].split(b"\0")[0].decode("latin-1")
        at = data.find(b"KEY_", at + 4)
    return [keys[n] for n in sorted(keys)]


def spacename(folder, zerlan, log):
    """A level named with a blank: Project > Save of a new level with a
    light names it "level one" (typed), writes levels/level one.bse and
    lists it whole; File > Exit right after asks nothing. Started again,
    Project > Load lists it, two clicks load it (nothing said), Save as
    base writes its light; leaving asks nothing, the file left alone."""
    project = os.path.join(folder, "workspaces", "walk")
    saved = os.path.join(project, "levels", "level one.bse")
    levels = []
    with running(folder, zerlan, log) as (proc, window):
        if window is None:
            return
        projectload(window, 0)
        lightadded(window)
        menu(window, 2, 1)  # Project > Save: the new level named first
        nameinline(window, "level one", "human")
        check(waitfor(lambda: os.path.exists(saved), 20),
              "Project > Save of the typed \"level one\": levels/level one.bse")
        prj = os.path.join(project, "walk.prj")
        levels = levelkeys(prj) if os.path.exists(prj) else []
        check("levels/level one.bse" in levels, "the project lists levels/level one.bse whole: %s" % levels)
        leaves(window, proc, log, "right after Project > Save")
    if "levels/level one.bse" not in levels:
        return
    before = open(saved, "rb").read() if os.path.exists(saved) else None
    with running(folder, zerlan, log) as (proc, window):
        if window is None:
            return
        projectload(window, levels.index("levels/level one.bse"))
        check(not said(log, "The level file does not exist yet"),
              "Project > Load of levels/level one.bse: nothing said")
        menu(window, 0, 5)  # File > Save as base
        nameinline(window, "spaceback", "fast")
        back = os.path.join(project, "levels", "spaceback.bse")
        check(waitfor(lambda: os.path.exists(back), 20), "the loaded level saved as levels/spaceback.bse")
        names = [n for n, _ in placed(back)[0]] if os.path.exists(back) else None
        check(names is not None and names.count("No_name") == 1, "the level loaded is level one, its light: %s" % names)
        leaves(window, proc, log, "level one loaded and saved as another")
        after = open(saved, "rb").read() if os.path.exists(saved) else None
        check(before is not None and after == before, "levels/level one.bse left as it was")


def earlierbuild(folder, zerlan, log):
    """The project's first level as an earlier build wrote it (its scene
    objects' flags with the bits a frame's display sets): Project > Load of
    it, nothing changed, File > Exit asks nothing; the file left alone."""
    level01 = firstlevel(folder)
    changed = frameflags(level01, 0x4000 | 0x2000) if os.path.exists(level01) else 0
    check(changed > 0, "the first level written as an earlier build did (%d objects' flags)" % changed)
    before = open(level01, "rb").read() if os.path.exists(level01) else None
    with running(folder, zerlan, log) as (proc, window):
        if window is None:
            return
        projectload(window, 0)
        leaves(window, proc, log, "a level of an earlier build loaded, nothing changed")
    check(before is not None and open(level01, "rb").read() == before, "the first level left as it was")


def badnames(window, log, folder):
    """Names the selector can make no file of, typed into File > Save as
    base: refused in the box that says why, nothing written; Ok leaves the
    selector open with the name as typed in its line, where the designer
    mends it (rubs out what is wrong and types on) and Select writes the
    mended name; a name ending in a dot takes .bse once."""
    mine = os.path.join(folder, "mine")
    cases = [(mine + "/", NO_FILE_FOLDER, 0, "trail.", "trail.bse"),
             (os.path.join(mine, "."), NO_FILE_DOTS, 1, "dot", "dot.bse"),
             (os.path.join(mine, ".."), NO_FILE_DOTS, 2, "dots", "dots.bse"),
             (".", NO_FILE_DOTS, 1, os.path.join(mine, "one"), "one.bse"),
             ("..", NO_FILE_DOTS, 2, os.path.join(mine, "two"), "two.bse")]
    for typed_, reason, rubbed, mend, made in cases:
        menu(window, 0, 5)  # File > Save as base: the selector up
        settle(window)
        requested(window, log, lambda: nameinline(window, typed_, "fast"),
                  "The name cannot be used:\n%s\n%s" % (typed_, reason), "Save as base of \"%s\"" % typed_)
        click(window, LINE)
        for _ in range(rubbed):
            xdo("key", "BackSpace")
            time.sleep(0.06)
        typed(mend, 20)
        click(window, SELECT)
        check(waitfor(lambda: os.path.exists(os.path.join(mine, made)), 20),
              "the refused \"%s\" kept in the selector's line, mended with \"%s\": mine/%s" % (typed_, mend, made))
    hidden = [os.path.join(d, f) for d, _, fs in os.walk(folder) for f in fs if f.startswith(".") or ".." in f]
    check(not hidden, "no file named only by dots and an extension, nor a doubled dot: %s" % hidden)


def inked(shot, box, width):
    """The dark pixels (text in black or blue) of a box as offsets from the
    top-left of their ink, within width pixels of its left."""
    part = shot.convert("RGB").crop(box)
    dots = [(x, y) for y in range(part.size[1]) for x in range(part.size[0])
            if part.getpixel((x, y))[0] < 100 and part.getpixel((x, y))[1] < 100]
    if not dots:
        return set()
    x0, y0 = min(d[0] for d in dots), min(d[1] for d in dots)
    return {(x - x0, y - y0) for x, y in dots if x - x0 < width}


def latinname(window, log, folder):
    """A name in letters past ASCII, typed with real key events: File > Save
    as base of "salle élevée" writes levels/salle élevée.bse, its name in
    UTF-8 on disk. File > Load base lists it: the same name typed into the
    selector's line shows the same letters as one of its rows (each é with
    its accent), and two clicks on that row load it."""
    name = "salle \u00e9lev\u00e9e"
    levels = os.path.join(folder, "workspaces", "walk", "levels").encode()
    menu(window, 0, 5)  # File > Save as base: the project's levels/ typed, then the name
    click(window, LINE)
    typed(levels.decode() + "/", 20)
    # xdotool binds a letter its keyboard lacks to a spare key while it
    # types it: a key at a time, it would let the binding go before the
    # program reads the key; one run at a person's pace keeps it.
    typed(name, 150)
    click(window, SELECT)
    saved = os.path.join(levels, (name + ".bse").encode("utf-8"))
    check(waitfor(lambda: os.path.exists(saved), 20) and not os.path.exists(os.path.join(levels, (name + ".bse").encode("latin-1"))),
          "Save as base of \"%s\" typed: levels/%s.bse, named in UTF-8 on disk" % (name, name))
    menu(window, 0, 2)  # File > Load base: the selector in levels/
    settle(window)
    click(window, LINE)
    typed(name + ".bse", 150)
    away(window)
    shot = screenshot(window)
    width = 8 * len(name) - 2
    line = inked(shot, (LINE[0] - 276, LINE[1] - 6, LINE[0] - 80, LINE[1] + 7), width)
    found = [i for i in range(12) if line and inked(shot, (203, 206 + 12 * i, 400, 218 + 12 * i), width) == line]
    # Each é of the line with ink above its letter's body: its accent.
    accents = all(any(x in range(8 * k - 1, 8 * k + 7) and y < 3 for x, y in line) for k in (6, 10))
    check(len(found) == 1 and accents, "the selector lists it as typed: row %s the same letters as the line, "
          "each \u00e9 with its accent (%s)" % (found, accents))
    for _ in range(len(name) + 4):
        xdo("key", "BackSpace")
        time.sleep(0.03)
    if found:
        failed = saidtimes(log, "error")
        choose(window, row(found[0]))
        settle(window, 8)
        check(saidtimes(log, "error") == failed, "two clicks on its row load levels/%s.bse, nothing said" % name)
    else:
        click(window, SELECTOR_CLOSE)


def lastwritten(folder, zerlan, log):
    """The project names the file its level was last written to. Project >
    Load of levels/level one.bse, the level renamed "newer" (File > Set
    name), File > Save as base into a folder outside the project, Project >
    Save: a box says the level is written where the project lists it, and
    it is; File > Exit asks nothing. Started again, the same row loads the
    newer level; renamed "latest", File > Save as base of levels/moved,
    Project > Save: the project lists levels/moved.bse in that row. Started
    again, the row loads the latest level."""
    project = os.path.join(folder, "workspaces", "walk")
    prj = os.path.join(project, "walk.prj")
    rows = levelkeys(prj) if os.path.exists(prj) else []
    check("levels/level one.bse" in rows, "the project lists levels/level one.bse: %s" % rows)
    if "levels/level one.bse" not in rows:
        return
    at = rows.index("levels/level one.bse")
    listed = os.path.join(project, "levels", "level one.bse")
    outside = os.path.join(folder, "elsewhere", "lev.bse")
    moved = os.path.join(project, "levels", "moved.bse")
    os.makedirs(os.path.dirname(outside), exist_ok=True)

    def named_(path, name):
        return os.path.exists(path) and name.encode() in open(path, "rb").read()

    def rename(window, name):
        menu(window, 0, 1)  # File > Set name
        named(window, NAME_FIELD, name, 20)
        xdo("key", "Return")
        time.sleep(0.3)
        click(window, NAME_OK)

    def saveas(window, path):
        menu(window, 0, 5)  # File > Save as base
        nameinline(window, path, "fast")
        return waitfor(lambda: os.path.exists(path + ("" if path.endswith(".bse") else ".bse")), 20)

    with running(folder, zerlan, log) as (proc, window):
        if window is None:
            return
        projectload(window, at)
        rename(window, "newer")
        check(saveas(window, outside) and named_(outside, "newer"),
              "File > Save as base outside the project: elsewhere/lev.bse, the level named newer")
        requested(window, log, lambda: menu(window, 2, 1),
                  "The level's file lies outside the project's folder:\n%s\nThe project lists the level as:\n%s\n"
                  "Project > Save writes it there." % (outside, listed), "Project > Save of a level saved outside")
        check(named_(listed, "newer"), "the level written where the project lists it: levels/level one.bse, newer")
        leaves(window, proc, log, "after Project > Save of a level saved outside")
    with running(folder, zerlan, log) as (proc, window):
        if window is None:
            return
        projectload(window, at)
        probe = os.path.join(folder, "elsewhere", "probe.bse")
        check(saveas(window, probe) and named_(probe, "newer"),
              "started again, Project > Load gives back the level last saved (newer)")
        rename(window, "latest")
        check(saveas(window, os.path.join(project, "levels", "moved")) and named_(moved, "latest"),
              "File > Save as base of levels/moved, the level named latest")
        menu(window, 2, 1)  # Project > Save
        check(waitfor(lambda: levelkeys(prj)[at:at + 1] == ["levels/moved.bse"], 20),
              "Project > Save lists the level under levels/moved.bse in its row: %s" % levelkeys(prj))
        leaves(window, proc, log, "after Project > Save of a level saved under another name")
    with running(folder, zerlan, log) as (proc, window):
        if window is None:
            return
        projectload(window, at)
        check(not said(log, "The level file does not exist yet"), "started again, the row loads levels/moved.bse")
        probe = os.path.join(folder, "elsewhere", "probe2.bse")
        check(saveas(window, probe) and named_(probe, "latest"), "the level loaded is the one last saved (latest)")
        leaves(window, proc, log, "the moved level loaded and saved as a probe")


def refusedwork(folder, zerlan, log):
    """A refused Create and failed loads keep the open work: Project > Load
    of the project's first level, a light added; Project > Create of the
    name "walk" says the project exists, asks nothing about saving, and
    leaves the views and the tree as they were; File > Load base of an
    empty .bse and of a text file each shows a box with the file and why,
    the screen as it was after Ok. File > Exit asks to save: Ok writes the
    level with the light (the run ends with status 1, reads having
    failed)."""
    level01 = firstlevel(folder)
    lights = [n for n, _ in placed(level01)[0]].count("No_name") if os.path.exists(level01) else -1
    empty, notes = os.path.join(folder, "empty.bse"), os.path.join(folder, "notes.bse")
    open(empty, "wb").close()
    with open(notes, "w") as f:
        f.write("A level? No: a note about one.\n")
    with running(folder, zerlan, log) as (proc, window):
        if window is None:
            return
        projectload(window, 0)
        menu(window, 1, 2, 0)  # Edit > Light > Insert
        click(window, LIGHT_CLOSE)
        away(window)
        shown = screenshot(window)
        asked = saidtimes(log, SAVE_QUESTION)
        prj = os.path.join(folder, "workspaces", "walk", "walk.prj")
        requested(window, log, lambda: create(window, "walk", 20),
                  "A project of that name exists: load it with Project > Load, or create one of another name.\n" +
                  prj, "Project > Create of a project that exists")
        away(window)
        share = differing(screenshot(window), shown)
        check(saidtimes(log, SAVE_QUESTION) == asked and share < 0.01,
              "the refused Create asked nothing about saving; the views and the tree as they were (%.4f differ)" %
              share)
        for path, why in ((empty, "Empty file"), (notes, "Damaged or not a level file")):
            requested(window, log, lambda: (menu(window, 0, 2), nameinline(window, path, "fast")),
                      "The file could not be read:\n%s\n%s." % (path, why),
                      "File > Load base of %s" % os.path.basename(path))
            away(window)
            share = differing(screenshot(window), shown)
            check(share < 0.01, "the level as it was after the failed load (%.4f differ)" % share)
        menu(window, 0, 23)  # File > Exit
        click(window, REQUEST_OK)  # "Do you want to quit Morvatin?"
        check(waitfor(lambda: saidtimes(log, SAVE_QUESTION) > asked, 10), "File > Exit asks to save the light")
        click(window, REQUEST_OK)
        check(ended(proc) == 1, "saved and ended, status 1 after the failed reads (%s)" % proc.returncode)
    after = [n for n, _ in placed(level01)[0]].count("No_name") if os.path.exists(level01) else -2
    check(lights >= 0 and after == lights + 1, "the light added before the refusals saved in the level (%d, was %d)" %
          (after, lights))


def fixtures(folder):
    with open(os.path.join(folder, "cube.obj"), "w") as f:
        for x, y, z in ((-64, -64, -64), (64, -64, -64), (64, 64, -64), (-64, 64, -64),
                        (-64, -64, 64), (64, -64, 64), (64, 64, 64), (-64, 64, 64)):
            f.write("v %d %d %d\n" % (x, y, z))
        for face in ("1 2 3 4", "8 7 6 5", "1 5 6 2", "2 6 7 3", "3 7 8 4", "5 1 4 8"):
            f.write("f %s\n" % face)
    gradient = Image.new("RGB", PICTURE)
    gradient.putdata([(4 * x % 256, 5 * y % 256, 128) for y in range(PICTURE[1]) for x in range(PICTURE[0])])
    gradient.save(os.path.join(folder, "pic.bmp"))
    Image.new("RGB", PICTURE, (250, 250, 250)).save(os.path.join(folder, "other.bmp"))
    heightmap(os.path.join(folder, "height.bmp"))
    for sub in ("mine", "files"):
        os.mkdir(os.path.join(folder, sub))
    shutil.copy(os.path.join(folder, "cube.obj"), os.path.join(folder, "mine", "crate.obj"))


def session(folder, zerlan, log, body):
    """One run of the editor mode: body(window), then File > Exit, Ok (and Ok
    to the save question when work would be lost) and the program's end
    with status 0, or 1 when a save failed on the way (as every run after
    an error)."""
    failed = saidtimes(log, "error: file not written:")
    proc, window = editor(folder, zerlan, log)
    try:
        check(window is not None, "the editor mode opened a window")
        if window is None:
            return
        shown(window)
        body(window)
        asked = saidtimes(log, SAVE_QUESTION)
        menu(window, 0, 23)  # File > Exit
        click(window, REQUEST_OK)  # "Do you want to quit Morvatin?"
        # Asked only when leaving would lose work.
        if waitfor(lambda: proc.poll() is not None or saidtimes(log, SAVE_QUESTION) > asked, 10) and \
                proc.poll() is None:
            click(window, REQUEST_OK)
        status = 1 if saidtimes(log, "error: file not written:") > failed else 0
        check(ended(proc) == status, "File > Exit: the program ended with status %d (%s)" % (status, proc.returncode))
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def making(folder, log, project, first):
    """Step 1's run: the project made and its first level saved."""
    def body(window):
        picks(window)
        needs(window, log)
        create(window, "walk", pace=human)
        prj = os.path.join(project, "walk.prj")
        check(waitfor(lambda: os.path.exists(prj)), "Project > Create: the typed name, workspaces/walk/walk.prj")
        check(os.path.exists(prj) and b"level01.bse" not in open(prj, "rb").read(),
              "the new project lists no level")
        first.append(level(window, folder, project))
        check(b"levels/level01.bse" in open(prj, "rb").read(), "Project > Save lists the saved level")
        testrun(window)
    return body


def projectpart(folder, zerlan, log, project):
    first = []
    session(folder, zerlan, log, making(folder, log, project, first))

    def again(window):
        reload(window, project, first[0] if first else None)
        worldbuilder(window, project, log)
        gridclose(window, log)
        imageeditor(window, folder)

    session(folder, zerlan, log, again)
    loadedunchanged(folder, zerlan, log)
    spacename(folder, zerlan, log)
    earlierbuild(folder, zerlan, log)
    lastwritten(folder, zerlan, log)
    refusedwork(folder, zerlan, log)


def namespart(folder, zerlan, log, project):
    session(folder, zerlan, log, making(folder, log, project, []))

    def names(window):
        byname(window, log, folder)
        typednames(window, log, folder)
        typedfolders(window, log, folder)
        badnames(window, log, folder)
        latinname(window, log, folder)
        colourdialog(window)
        scriptload(window, log)

    session(folder, zerlan, log, names)


def asidepart(folder, zerlan, log, project):
    failedsave(folder, zerlan, log)
    manager = windowmanager()
    try:
        def beside(window):
            aside(window)
            groundgenerator(window, folder)

        session(folder, zerlan, log, beside)
        closing(folder, zerlan, log)
        looselevel(folder, zerlan, log)
        closeaside(folder, zerlan, log)
        fullscreen(folder, zerlan, log)
    finally:
        if manager:
            manager.kill()
            manager.wait()


PARTS = {"project": projectpart, "names": namespart, "aside": asidepart}


def main(program, script, parts):
    for part in parts:
        with tempfile.TemporaryDirectory() as folder:
            zerlan = freshcopy(folder, program, script)
            fixtures(folder)
            project = os.path.join(folder, "workspaces", "walk")
            log = open(os.path.join(folder, "output.txt"), "w+")
            start = time.time()
            try:
                PARTS[part](folder, zerlan, log, project)
            finally:
                print("the walk's %s part took %.0f s" % (part, time.time() - start))
                log.seek(0)
                print(log.read()[-1500:])
                log.close()


main(sys.argv[1], sys.argv[2], sys.argv[3:4] or list(PARTS))
finish()
