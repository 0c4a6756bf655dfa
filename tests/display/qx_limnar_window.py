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
import subprocess
import sys
import tempfile
import time

from qx_display_common import (changed, check, differing, drawn, findwindow, finish, headless_env, point, screenshot,
                               showing, xdo)

MODE = (1024, 768)
SAME = 0.0005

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


def places(probe):
    """The gadgets' screen centres, from the probe's place mode."""
    with tempfile.TemporaryDirectory() as work:
        done = subprocess.run([probe, "place"], env=headless_env(work), capture_output=True, text=True, timeout=60)
    found = {}
    for line in done.stdout.splitlines():
        words = line.split()
        if words and words[0] == "gadget":
            found[" ".join(words[1:-2])] = (int(words[-2]), int(words[-1]))
    return found


def target(what, arg, gadgets):
    return gadgets[arg] if what == "click" else arg


def recording(gadgets):
    """The walk as an input recording: relative motion (two units a pixel)
    to each place, a press and its release."""
    lines, x, y = [], 0, 0
    for what, poll, arg in WALK:
        if what == "corner":
            lines.append("%d motion -4000 -4000" % poll)
        elif what in ("click", "pick"):
            tx, ty = target(what, arg, gadgets)
            lines.append("%d motion %d %d" % (poll - 2, 2 * (tx - x), 2 * (ty - y)))
            x, y = tx, ty
            lines += ["%d buttondown 0" % poll, "%d buttonup 0" % (poll + 1)]
        elif what == "right":
            lines += ["%d buttondown 1" % poll, "%d buttonup 1" % (poll + 1)]

    return "\n".join(lines) + "\n"


def headless(probe, gadgets, work):
    """The walk replayed headless: the settled checkpoint pictures and the
    saved file's bytes."""
    from PIL import Image
    frames, out = os.path.join(work, "frames"), os.path.join(work, "headless")
    os.mkdir(frames)
    os.mkdir(out)
    replay = os.path.join(work, "walk.txt")
    with open(replay, "w") as f:
        f.write(recording(gadgets))
    seen = [(name, frame, earlier) for what, frame, (name, earlier) in (w for w in WALK if w[0] == "see")]
    wanted = sorted(n for _, frame, earlier in seen for n in (frame, earlier))
    env = headless_env(work, QX_INPUT_REPLAY=replay, QX_HEADLESS_DUMP=frames,
                       QX_HEADLESS_DUMPFRAMES=",".join(map(str, wanted)))
    done = subprocess.run([probe, out], env=env, cwd=work, capture_output=True, text=True, timeout=60)
    saved = os.path.join(out, "drawn.tga")
    check(done.returncode == 0 and os.path.exists(saved),
          "headless: the walk saved drawn.tga: %s" % done.stdout.strip())
    pictures = {}
    for name, frame, earlier in seen:
        paths = [os.path.join(frames, "frame-%06d.png" % n) for n in (frame, earlier)]
        if not all(os.path.exists(p) for p in paths):
            check(False, "headless: frames %d and %d presented (%s)" % (frame, earlier, name))
            return None, None
        a, b = (Image.open(p).convert("RGB") for p in paths)
        check(differing(a, b) == 0, "headless: %s settled by frame %d" % (name, frame))
        pictures[name] = a
    if os.path.exists(saved):
        # Entry 200's colour on the line (its start and its middle) and
        # inside the box; the gradient (4x, 5y, 128) elsewhere.
        drawn = Image.open(saved).convert("RGB")
        brush = (200, 55, 64)
        got = [drawn.getpixel(p) for p in ((8, 6), (32, 23), (30, 20), (60, 5))]
        check(got == [brush, brush, brush, (240, 25, 128)],
              "headless: the line and the box in the saved picture: %s" % got)
    names = list(pictures)
    for first, second in zip(names, names[1:]):
        check(differing(pictures[first], pictures[second]) > SAME, "headless: %s and %s differ" % (first, second))
    if not os.path.exists(saved):
        return pictures, None
    with open(saved, "rb") as f:
        return pictures, f.read()



def windowed(probe, gadgets, pictures, work):
    """The same walk by xdotool in the window: the saved file's bytes."""
    out = os.path.join(work, "window")
    os.mkdir(out)
    env = dict(os.environ, QX_DRIVER="sdl", QX_NO_MESSAGEBOX="1", XDG_DATA_HOME=work, SDL_AUDIODRIVER="dummy")
    proc = subprocess.Popen([probe, out], env=env, cwd=work, stdout=subprocess.PIPE, text=True)
    try:
        window = findwindow("qx_limnar_probe")
        check(window is not None, "the editor's window found on the X server")
        if window is None:
            return None
        drawn(window)
        for what, _, arg in WALK:
            if what == "corner":
                point(window, 0, 0, MODE)
            elif what == "see":
                size, share = showing(window, pictures[arg[0]], 30, SAME)
                check(share < SAME, "in the window: %s as the headless run shows it (%.4f differ)" % (arg[0], share))
            else:
                if what != "right":
                    tx, ty = target(what, arg, gadgets)
                    point(window, tx, ty, MODE)
                before = screenshot(window)
                xdo("click", "--window", window, "3" if what == "right" else "1")
                if what != "click" or arg != "Quit":
                    changed(window, before)
        out_text, _ = proc.communicate(timeout=30)
        saved = os.path.join(out, "drawn.tga")
        check("saved" in out_text and os.path.exists(saved), "in the window: the walk saved drawn.tga: %s" %
              out_text.strip())
        if not os.path.exists(saved):
            return None
        with open(saved, "rb") as f:
            return f.read()
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def main(probe):
    gadgets = places(probe)
    check(all(arg in gadgets for what, _, arg in WALK if what == "click"), "the gadgets' places: %s" % gadgets)
    if not all(arg in gadgets for what, _, arg in WALK if what == "click"):
        return
    with tempfile.TemporaryDirectory() as work:
        pictures, want = headless(probe, gadgets, work)
        if not pictures or not want:
            return
        got = windowed(probe, gadgets, pictures, work)
        check(got == want, "both runs saved the same file (%d and %d bytes)" % (len(want), len(got or b"")))


main(sys.argv[1])
finish()
