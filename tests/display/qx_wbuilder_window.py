#!/usr/bin/env python3
"""The world builder's editor window in a real X window (run under
xvfb-run) against the headless back end.

The probe opens the window on its fixture level and grid. The walk clicks
three cells of the block view, types a floor height into "Floor" for the
last one, presses "Update view" (a frame of the level editor's view stays
behind the window) and closes the window, Ok to its question about the
unsaved grid. It is played headless from an
input recording, its frames at the checkpoints dumped, then in the window
by xdotool: each checkpoint's screenshot must equal the headless frame, and
both runs must leave the same grid.
Prints one line per check and "N passed, N failed".
Usage: qx_wbuilder_window.py probe
"""
import sys
import tempfile

from qx_display_common import (bothruns, check, finish, playwalk, probeoutput, probeplaces, probewindow, replayedin,
                               stopprobe, walkrecording)
from qx_editormode_menus import REQUEST_OK

MODE = (1024, 768)
SAME = 0.0005

# The walk: (what, poll, argument). A click is played at that poll of the
# recording (its button up at the next): cells of the block view by (column,
# row), gadgets by name; a key by its scancode, character and xdotool name. A
# checkpoint ("see", frame, (name, earlier)) is the frame presented then; the
# window presents a frame at each input and none while it waits for one, so
# the frame before it differs at most by the text cursor of the field just
# left (the earlier frame named), or it is the frame itself.
WALK = [("corner", 2, None), ("cell", 20, (2, 3)), ("cell", 40, (5, 3)), ("cell", 60, (5, 6)),
        ("click", 80, "Floor"), ("key", 100, (0x0A, ord("9"), "9")), ("key", 110, (0x1C, 13, "Return")),
        ("see", 42, ("the floor typed", 41)), ("click", 160, "Update view"),
        ("see", 44, ("the view behind the window", 44)), ("click", 210, "Close"), ("at", 240, REQUEST_OK)]
# The close asks first (no file holds the edited grid): Ok. What the walk
# leaves: the last cell selected, its block (row 9 - 6 of the grid) raised
# to 9.
GRID = ["cursor 5 6", "block 5 3 9 16 3"]


def target(what, arg, gadgets):
    if what == "cell":
        x, y = gadgets["Blockeditor"]
        return x + 4 + 8 * arg[0] + 4, y + 4 + 8 * arg[1] + 4
    if what == "at":
        return arg
    return gadgets[arg]


def steps(gadgets):
    """The walk with its places: cells and gadgets as clicks at their
    screen places, checkpoints by name."""
    out = []
    for what, poll, arg in WALK:
        if what in ("cell", "click", "at"):
            what, arg = "click", target(what, arg, gadgets)
        elif what == "see":
            arg = arg[0]
        out.append((what, poll, arg))
    return out


def gridlines(output):
    return [line for line in output.splitlines() if line.startswith(("cursor ", "block "))]


def headless(probe, gadgets, work):
    """The walk replayed headless: the settled checkpoint pictures and the
    grid left."""
    seen = [(name, frame, earlier) for what, frame, (name, earlier) in (w for w in WALK if w[0] == "see")]
    done, pictures = replayedin(work, [probe], walkrecording(steps(gadgets)), seen, SAME)
    grid = gridlines(done.stdout)
    check(done.returncode == 0 and grid == GRID, "headless: the walk left the grid %s: %s" % (GRID, grid))
    return (pictures if len(pictures) == len(seen) else None), grid


def windowed(probe, gadgets, pictures):
    """The same walk by xdotool in the window: the grid left."""
    with tempfile.TemporaryDirectory() as work:
        proc, window = probewindow([probe], "qx_wbuilder_probe", work, "the world builder")
        try:
            if window is None:
                return None
            playwalk(window, steps(gadgets), pictures, MODE, SAME, pause=0.5)
            return gridlines(probeoutput(proc))
        finally:
            stopprobe(proc)


def main(probe):
    gadgets = probeplaces([probe, "place"])
    named = all(arg in gadgets for what, _, arg in WALK if what == "click") and "Blockeditor" in gadgets
    check(named, "the places the walk clicks: %s" % gadgets)
    if not named:
        return
    bothruns(lambda work: headless(probe, gadgets, work), lambda work, pictures: windowed(probe, gadgets, pictures),
             lambda want, got: "left the same grid: %s and %s" % (want, got))


main(sys.argv[1])
finish()
