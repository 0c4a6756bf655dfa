#!/usr/bin/env python3
"""The engine's editor mode in a real X window (run under xvfb-run) against
the headless back end.

The probe runs the editor mode on its fixture level. The walk opens the
tree's Model and Name sections, opens the context menu of the model's row
and leaves it with nothing chosen, chooses View -> "Change render" (the 3D
view drawn in wire frame) and File -> Exit (the probe answers the offer to
save the level with Ok, which opens the file selector). It is played
headless from an input recording, the frames at the checkpoints written by
the probe, then in the window by xdotool: each checkpoint's screenshot must
equal the headless frame, and both runs must save the same options file.
Headless the file selector ends as no input can come once the recording
has been played; in the window it is closed by its close box. Neither run
writes the level.
Prints one line per check and "N passed, N failed".
Usage: qx_editormode_window.py probe
"""
import os
import subprocess
import sys

from qx_display_common import (bothruns, check, finish, headless_env, playwalk, point, polledpictures, probeoutput,
                               probeplaces, probewindow, savedfile, stopprobe, walkrecording, xdo)

MODE = (1024, 768)
SAME = 0.0005
ROW = 12

# The menu bar's titles and items: (title index, item index from 0).
VIEW_CHANGERENDER = (3, 10)
FILE_EXIT = (0, 23)


def walk(places):
    """(what, poll, place or checkpoint name): a left click, a right click, a
    checkpoint at a poll. Rows of a fresh tree: 5 "  + Name", 12 "  + Model";
    once both are open the model's row is 14."""
    (tx, ty), (cw, ch) = places["tree"], places["font"]

    def row(i):
        return tx + 20, ty + i * ROW + 5

    def title(t):
        return 17 + t * (7 * cw + 3) + 10, 8

    def item(t, i):
        return 17 + t * (7 * cw + 3) + 20, 18 + 10 + i * ch + ch // 2

    return [("corner", 2, None),
            ("click", 30, row(12)), ("click", 60, row(5)), ("see", 85, "the Model and Name sections open"),
            ("right", 110, row(14)), ("see", 135, "the model row's context menu"),
            ("click", 160, (600, 700)),
            ("click", 190, title(VIEW_CHANGERENDER[0])), ("click", 220, item(*VIEW_CHANGERENDER)),
            ("see", 250, "the view in wire frame"),
            ("click", 280, title(FILE_EXIT[0])), ("click", 310, item(*FILE_EXIT)),
            ("see", 340, "the file selector offered for the level")]


def written(folder):
    """The files a run left in its folder but the frames asked for."""
    return sorted(n for n in os.listdir(folder) if not (n.startswith("poll-") and n.endswith(".raw")))


def headless(probe, steps, work):
    """The walk replayed headless: the checkpoint pictures and the saved
    options file's bytes."""
    out = os.path.join(work, "headless")
    os.mkdir(out)
    replay = os.path.join(work, "walk.txt")
    with open(replay, "w") as f:
        f.write(walkrecording(steps))
    seen = [(poll, name) for what, poll, name in steps if what == "see"]
    env = headless_env(work, QX_INPUT_REPLAY=replay, QX_PROBE_POLLS=",".join(str(p) for p, _ in seen))
    done = subprocess.run([probe, out], env=env, cwd=out, capture_output=True, text=True, timeout=120)
    saved = os.path.join(out, "morvatin.fld")
    check(done.returncode == 0 and "result 0" in done.stdout and os.path.exists(saved),
          "headless: the mode ended by Exit and saved morvatin.fld: %s" % (done.stdout + done.stderr).strip()[-300:])
    check(written(out) == ["morvatin.fld"], "headless: the file selector ended with nothing written: %s" % written(out))
    return polledpictures(out, seen, MODE, SAME), savedfile(saved)


def windowed(probe, steps, pictures, close, work):
    """The same walk by xdotool in the window, the file selector then closed
    by its close box: the saved options file's bytes."""
    out = os.path.join(work, "window")
    os.mkdir(out)
    proc, window = probewindow([probe, out], "qx_editormode_probe", out, "the editor mode")
    try:
        if window is None:
            return None
        playwalk(window, steps, pictures, MODE, SAME)
        point(window, close[0], close[1], MODE)
        xdo("click", "--window", window, "1")
        output = probeoutput(proc)
        check(proc.returncode == 0 and "result 0" in output,
              "in the window: the mode ended by Exit (%s): %s" % (proc.returncode, output.strip()[-300:]))
        check(written(out) == ["morvatin.fld"], "in the window: the file selector closed with nothing written: %s"
              % written(out))
        return savedfile(os.path.join(out, "morvatin.fld"))
    finally:
        stopprobe(proc)


def main(probe):
    places = probeplaces([probe, "{work}", "place"], "place")
    check(all(p in places for p in ("tree", "font", "close")),
          "the tree's, the menu font's and the file selector's close box's places: %s" % places)
    if not all(p in places for p in ("tree", "font", "close")):
        return
    steps = walk(places)
    bothruns(lambda work: headless(probe, steps, work),
             lambda work, pictures: windowed(probe, steps, pictures, places["close"], work),
             lambda want, got: "saved the same options file (%d and %d bytes)" % (len(want), len(got or b"")))


main(sys.argv[1])
finish()
