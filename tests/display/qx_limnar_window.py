#!/usr/bin/env python3
"""The image editor in a real X window (run under xvfb-run) against the
headless back end.

The probe opens the editor on its fixture picture. The walk takes a brush
colour from a swatch, draws a line with the line tool (two picks, a right
click ends the tool), a box with the box tool, saves (the probe answers the
file selector with drawn.tga) and quits. It is played headless from an input
recording, its frames at the checkpoints dumped, then in the window by
xdotool: each checkpoint's screenshot must equal the headless frame, and
both runs must save the same file. The headless run moves the pointer by
relative motion from the top left corner, as the engine reads a mouse; in
the window the desktop's pointer is put where the window shows the same
pixel, and the editor's pointer is there.
Prints one line per check and "N passed, N failed".
Usage: qx_limnar_window.py probe
"""
import os
import sys

from qx_display_common import (bothruns, check, finish, playwalk, probeoutput, probeplaces, probewindow, replayedin,
                               savedfile, stopprobe, walkrecording)

MODE = (1024, 768)
SAME = 0.0005
# The checkpoints settle to the pixel: the frames are drawn alike.
SETTLED = 1e-9

# The walk: (what, poll, argument). A click or pick is played at that poll
# of the recording (its button up at the next); gadgets by name, picks by
# picture pixel (the tools show the picture at zoom 1 from the screen's
# corner). A checkpoint ("see", frame, (name, earlier)) is the frame
# presented then, against the earlier one (settled): the editor presents a
# frame at each input and none while it waits for one, so the window after
# the save is there for two frames only.
WALK = [("corner", 2, None), ("click", 20, "Color200"), ("click", 40, "Draw line"), ("pick", 60, (8, 6)),
        ("pick", 80, (56, 40)), ("see", 55, ("the line", 50)), ("right", 110, None), ("click", 130, "Draw box"),
        ("pick", 150, (20, 30)), ("pick", 170, (40, 10)), ("see", 118, ("the box", 113)), ("right", 200, None),
        ("click", 220, "Save"), ("see", 125, ("the window after the save", 124)), ("click", 260, "Quit")]


def steps(gadgets):
    """The walk with its places: gadgets by their centres, picks as clicks,
    checkpoints by name."""
    out = []
    for what, poll, arg in WALK:
        if what == "click":
            arg = gadgets[arg]
        elif what == "pick":
            what = "click"
        elif what == "see":
            arg = arg[0]
        out.append((what, poll, arg))
    return out


def headless(probe, gadgets, work):
    """The walk replayed headless: the settled checkpoint pictures and the
    saved file's bytes."""
    from PIL import Image
    out = os.path.join(work, "headless")
    os.mkdir(out)
    seen = [(name, frame, earlier) for what, frame, (name, earlier) in (w for w in WALK if w[0] == "see")]
    done, pictures = replayedin(work, [probe, out], walkrecording(steps(gadgets)), seen, SETTLED, SAME)
    saved = os.path.join(out, "drawn.tga")
    check(done.returncode == 0 and os.path.exists(saved),
          "headless: the walk saved drawn.tga: %s" % done.stdout.strip())
    if len(pictures) != len(seen):
        return None, None
    if not os.path.exists(saved):
        return pictures, None
    # Entry 200's colour on the line (its start and its middle) and inside
    # the box; the gradient (4x, 5y, 128) elsewhere.
    drawn = Image.open(saved).convert("RGB")
    brush = (200, 55, 64)
    got = [drawn.getpixel(p) for p in ((8, 6), (32, 23), (30, 20), (60, 5))]
    check(got == [brush, brush, brush, (240, 25, 128)], "headless: the line and the box in the saved picture: %s" % got)
    return pictures, savedfile(saved)


def windowed(probe, gadgets, pictures, work):
    """The same walk by xdotool in the window: the saved file's bytes."""
    out = os.path.join(work, "window")
    os.mkdir(out)
    proc, window = probewindow([probe, out], "qx_limnar_probe", work, "the editor")
    try:
        if window is None:
            return None
        playwalk(window, steps(gadgets), pictures, MODE, SAME)
        out_text = probeoutput(proc)
        saved = os.path.join(out, "drawn.tga")
        check("saved" in out_text and os.path.exists(saved), "in the window: the walk saved drawn.tga: %s" %
              out_text.strip())
        return savedfile(saved)
    finally:
        stopprobe(proc)


def main(probe):
    gadgets = probeplaces([probe, "place"])
    named = all(arg in gadgets for what, _, arg in WALK if what == "click")
    check(named, "the gadgets' places: %s" % gadgets)
    if not named:
        return
    bothruns(lambda work: headless(probe, gadgets, work), lambda work, pictures: windowed(probe, gadgets, pictures, work),
             lambda want, got: "saved the same file (%d and %d bytes)" % (len(want), len(got or b"")))


main(sys.argv[1])
finish()
