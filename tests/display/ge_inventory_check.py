#!/usr/bin/env python3
"""The item bar, or the world map, in a real X window (run under
xvfb-run), against its headless frames.

Runs the game-screen probe on the headless back end from an input
recording. The item bar: the open tab clicked, then the item of the first
slot dragged onto the third slot (the two items swap). The world map (with
--earth): the strip dragged to the left, then dragged on past its end (it
wraps), then a country's marker pressed (its name shows on its plate). The
frames at the checkpoints are dumped, each with an earlier frame to prove
it settled. Then the probe runs on the sdl back end in a window and xdotool
plays the same steps; at each checkpoint the window's screenshot must match
the headless frame. Prints one line per check and "N passed, N failed".
Usage: ge_inventory_check.py [--earth] probe (started in the build folder,
where the game archive lies)
"""
import os
import subprocess
import sys
import tempfile
import time

from PIL import Image

from qx_display_common import check, differing, findwindow, finish, headless_env, point, screenshot, xdo

MODE = (1024, 768)
ARCHIVE = os.path.abspath("morvatin.dat")
# (what, frame, argument): input played at that poll of the recording,
# checkpoints taken from that presented frame.
EARTH = "--earth" in sys.argv
WALK = [("corner", 2, None), ("click", 10, (512, 20)), ("see", 40, "the open bar"),
        ("drag", 50, [(86, 76), (206, 78), (326, 76)]), ("see", 90, "the items swapped")]
if EARTH:
    # Left by 300 (offset -500), then by 620 more (-1120, wrapped to -40);
    # the first country's marker then stands at (444, 209).
    # The buttons slide in from the corner first.
    WALK = [("corner", 2, None), ("see", 120, "the map"),
            ("drag", 130, [(600, 400), (450, 400), (300, 400)]), ("see", 170, "the map dragged"),
            ("drag", 180, [(820, 380), (600, 380), (400, 380), (200, 380)]), ("see", 230, "the map wrapped"),
            ("click", 240, (462, 227)), ("see", 280, "a country selected")]
EARLIER = 5


def command(probe):
    return [probe, ARCHIVE] + (["earth"] if EARTH else [])


def recording():
    lines, x, y = [], 0, 0

    def moveto(frame, tx, ty):
        nonlocal x, y
        lines.append("%d motion %d %d" % (frame, 2 * (tx - x), 2 * (ty - y)))
        x, y = tx, ty

    for what, frame, arg in WALK:
        if what == "corner":
            lines.append("%d motion -4000 -4000" % frame)
        elif what == "click":
            moveto(frame - 2, *arg)
            lines += ["%d buttondown 0" % frame, "%d buttonup 0" % (frame + 1)]
        elif what == "drag":
            moveto(frame - 2, *arg[0])
            lines.append("%d buttondown 0" % frame)
            for i, p in enumerate(arg[1:]):
                moveto(frame + 3 * (i + 1), *p)
            lines.append("%d buttonup 0" % (frame + 3 * len(arg)))
    lines.append("%d close" % (max(w[1] for w in WALK) + 60))
    return "\n".join(lines) + "\n"


def headless(probe, work):
    frames = os.path.join(work, "frames")
    os.mkdir(frames)
    replay = os.path.join(work, "walk.txt")
    with open(replay, "w") as f:
        f.write(recording())
    seen = [(name, frame) for what, frame, name in WALK if what == "see"]
    wanted = sorted(n for _, frame in seen for n in (frame, frame - EARLIER))
    env = headless_env(work, QX_INPUT_REPLAY=replay, QX_HEADLESS_DUMP=frames,
                       QX_HEADLESS_DUMPFRAMES=",".join(map(str, wanted)))
    done = subprocess.run(command(probe), env=env, capture_output=True, text=True, timeout=60)
    check(done.returncode == 0, "headless: the walk ended at its close (%d)" % done.returncode)
    pictures = {}
    for name, frame in seen:
        paths = [os.path.join(frames, "frame-%06d.png" % n) for n in (frame, frame - EARLIER)]
        if not all(os.path.exists(p) for p in paths):
            check(False, "headless: frames %d and %d presented (%s)" % (frame, frame - EARLIER, name))
            return None
        a, b = (Image.open(p).convert("RGB") for p in paths)
        check(differing(a, b) == 0, "headless: %s settled by frame %d" % (name, frame))
        pictures[name] = a
    shown = list(pictures.values())
    for before, after in zip(shown, shown[1:]):
        check(differing(before, after) > 0.001, "headless: each step changed the screen")
    return pictures


def settle(window, seconds=0.4):
    time.sleep(seconds)


def walk(window, pictures):
    end = time.time() + 30
    while screenshot(window).getbbox() is None and time.time() < end:
        time.sleep(0.1)
    for what, _, arg in WALK:
        if what == "corner":
            point(window, 0, 0, MODE)
            settle(window)
        elif what == "click":
            point(window, arg[0], arg[1], MODE)
            settle(window)
            xdo("click", "--window", window, "1")
            settle(window)
        elif what == "drag":
            point(window, arg[0][0], arg[0][1], MODE)
            settle(window)
            xdo("mousedown", "--window", window, "1")
            for p in arg[1:]:
                settle(window)
                point(window, p[0], p[1], MODE)
            settle(window)
            xdo("mouseup", "--window", window, "1")
            settle(window)
        elif what == "see":
            end = time.time() + 30
            while True:
                share = differing(screenshot(window), pictures[arg])
                if share == 0 or time.time() > end:
                    break
                time.sleep(0.1)
            check(share == 0, "in the window: %s as the headless run shows it (%.4f differ)" % (arg, share))


def main(probe):
    with tempfile.TemporaryDirectory() as work:
        pictures = headless(probe, work)
        if not pictures:
            return
        env = dict(os.environ, QX_DRIVER="sdl", QX_NO_MESSAGEBOX="1", XDG_DATA_HOME=work)
        proc = subprocess.Popen(command(probe), env=env, stdout=subprocess.PIPE, text=True)
        try:
            window = findwindow("ge_inventory_probe")
            check(window is not None, "the probe's window found on the X server")
            if window is not None:
                walk(window, pictures)
        finally:
            proc.kill()
            proc.wait()


main(sys.argv[-1])
finish()
