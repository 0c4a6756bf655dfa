#!/usr/bin/env python3
"""The world builder's editor window in a real X window (run under
xvfb-run) against the headless back end.

The probe opens the window on its fixture level and grid. The walk clicks
three cells of the block view, types a floor height into "Floor" for the
last one, presses "Update view" (a frame of the level editor's view stays
behind the window) and closes the window. It is played headless from an
input recording, its frames at the checkpoints dumped, then in the window
by xdotool: each checkpoint's screenshot must equal the headless frame, and
both runs must leave the same grid.
Prints one line per check and "N passed, N failed".
Usage: qx_wbuilder_window.py probe
"""
import os
import subprocess
import sys
import tempfile
import time

from qx_display_common import check, differing, drawn, findwindow, finish, headless_env, point, showing, xdo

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
        ("see", 44, ("the view behind the window", 44)), ("click", 210, "Close")]
# What the walk leaves: the last cell selected, its block (row 9 - 6 of the
# grid) raised to 9.
GRID = ["cursor 5 6", "block 5 3 9 16 3"]


def places(probe):
    """The screen places the walk clicks, from the probe's place mode."""
    with tempfile.TemporaryDirectory() as work:
        done = subprocess.run([probe, "place"], env=headless_env(work), capture_output=True, text=True, timeout=60)
    found = {}
    for line in done.stdout.splitlines():
        words = line.split()
        if words and words[0] == "gadget":
            found[" ".join(words[1:-2])] = (int(words[-2]), int(words[-1]))
    return found


def target(what, arg, gadgets):
    if what == "cell":
        x, y = gadgets["Blockeditor"]
        return x + 4 + 8 * arg[0] + 4, y + 4 + 8 * arg[1] + 4
    return gadgets[arg]


def recording(gadgets):
    """The walk as an input recording: relative motion (two units a pixel)
    to each place, a press and its release; keys down, typed and up."""
    lines, x, y = [], 0, 0
    for what, poll, arg in WALK:
        if what == "corner":
            lines.append("%d motion -4000 -4000" % poll)
        elif what in ("cell", "click"):
            tx, ty = target(what, arg, gadgets)
            lines.append("%d motion %d %d" % (poll - 2, 2 * (tx - x), 2 * (ty - y)))
            x, y = tx, ty
            lines += ["%d buttondown 0" % poll, "%d buttonup 0" % (poll + 1)]
        elif what == "key":
            lines += ["%d keydown %d" % (poll, arg[0]), "%d char %d" % (poll, arg[1]), "%d keyup %d" % (poll + 1, arg[0])]
    return "\n".join(lines) + "\n"


def gridlines(output):
    return [line for line in output.splitlines() if line.startswith(("cursor ", "block "))]


def headless(probe, gadgets, work):
    """The walk replayed headless: the settled checkpoint pictures and the
    grid left."""
    from PIL import Image
    frames = os.path.join(work, "frames")
    os.mkdir(frames)
    replay = os.path.join(work, "walk.txt")
    with open(replay, "w") as f:
        f.write(recording(gadgets))
    seen = [(name, frame, earlier) for what, frame, (name, earlier) in (w for w in WALK if w[0] == "see")]
    wanted = sorted(n for _, frame, earlier in seen for n in (frame, earlier))
    env = headless_env(work, QX_INPUT_REPLAY=replay, QX_HEADLESS_DUMP=frames,
                       QX_HEADLESS_DUMPFRAMES=",".join(map(str, wanted)))
    done = subprocess.run([probe], env=env, cwd=work, capture_output=True, text=True, timeout=60)
    grid = gridlines(done.stdout)
    check(done.returncode == 0 and grid == GRID, "headless: the walk left the grid %s: %s" % (GRID, grid))
    pictures = {}
    for name, frame, earlier in seen:
        paths = [os.path.join(frames, "frame-%06d.png" % n) for n in (frame, earlier)]
        if not all(os.path.exists(p) for p in paths):
            check(False, "headless: frames %d and %d presented (%s)" % (frame, earlier, name))
            return None, grid
        a, b = (Image.open(p).convert("RGB") for p in paths)
        check(differing(a, b) < SAME, "headless: %s settled by frame %d" % (name, frame))
        pictures[name] = a
    first, second = list(pictures.values())
    check(differing(first, second) > SAME, "headless: the view frame changed the screen")
    return pictures, grid


def windowed(probe, gadgets, pictures):
    """The same walk by xdotool in the window: the grid left."""
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, QX_DRIVER="sdl", QX_NO_MESSAGEBOX="1", XDG_DATA_HOME=work, SDL_AUDIODRIVER="dummy")
        proc = subprocess.Popen([probe], env=env, cwd=work, stdout=subprocess.PIPE, text=True)
        try:
            window = findwindow("qx_wbuilder_probe")
            check(window is not None, "the world builder's window found on the X server")
            if window is None:
                return None
            drawn(window)
            for what, _, arg in WALK:
                if what == "corner":
                    point(window, 0, 0, MODE)
                elif what == "see":
                    size, share = showing(window, pictures[arg[0]], 30, SAME)
                    check(share < SAME, "in the window: %s as the headless run shows it (%.4f differ)" % (arg[0], share))
                elif what == "key":
                    xdo("key", "--window", window, arg[2])
                    time.sleep(0.5)
                else:
                    tx, ty = target(what, arg, gadgets)
                    point(window, tx, ty, MODE)
                    xdo("click", "--window", window, "1")
                    time.sleep(0.5)
            out_text, _ = proc.communicate(timeout=30)
            return gridlines(out_text)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()


def main(probe):
    gadgets = places(probe)
    named = all(arg in gadgets for what, _, arg in WALK if what == "click") and "Blockeditor" in gadgets
    check(named, "the places the walk clicks: %s" % gadgets)
    if not named:
        return
    with tempfile.TemporaryDirectory() as work:
        pictures, want = headless(probe, gadgets, work)
        if not pictures:
            return
        got = windowed(probe, gadgets, pictures)
        check(got == want, "both runs left the same grid: %s and %s" % (want, got))


main(sys.argv[1])
finish()
