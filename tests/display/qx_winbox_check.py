#!/usr/bin/env python3
"""The toolkit in a real X window (run under xvfb-run).

Runs the toolkit probe on the headless back end, which dumps its frame as a
PNG, then on the sdl back end in a window; takes a screenshot of that window
from the X server and compares it with the headless frame pixel by pixel.
Then the file selector, on a small tree of its own: played headless from an
input recording (its frames at two checkpoints dumped), then in the window
by xdotool, the same double clicks on the same rows: into "sub", then on
"inner.lmd". Each checkpoint's screenshot must match the headless frame and
both runs must choose "inner.lmd". The headless run moves the pointer by
relative motion from the top left corner, as the engine reads a mouse; in
the window the desktop's pointer is put where the window shows the same
pixel, and the game's pointer is there.
Prints one line per check and "N passed, N failed".
Usage: qx_winbox_check.py probe
"""
import os
import subprocess
import sys
import tempfile
import time

from PIL import Image

from qx_display_common import (changed, check, differing, drawn, findwindow, finish, headless_env, point, screenshot,
                               shownat, xdo)

# The file selector's mode.
MODE = (1024, 768)


def pattern(probe):
    """The gadget window: a screenshot against the headless frame."""
    with tempfile.TemporaryDirectory() as folder:
        done = subprocess.run([probe], env=headless_env(folder, QX_HEADLESS_DUMP=folder), capture_output=True,
                              text=True, timeout=60)
        check(done.returncode == 0 and "install 0" in done.stdout, "the headless probe ran: %s" % done.stdout.strip())
        frames = sorted(f for f in os.listdir(folder) if f.startswith("frame-"))
        check(bool(frames), "the headless frame was dumped")
        if not frames:
            return
        headless = Image.open(os.path.join(folder, frames[-1])).convert("RGB")

    env = dict(os.environ, QX_DRIVER="sdl", QX_NO_MESSAGEBOX="1")
    proc = subprocess.Popen([probe], env=env, stdout=subprocess.PIPE, text=True)
    ready = False
    end = time.time() + 60
    while time.time() < end:
        line = proc.stdout.readline()
        if not line:
            break
        if line.strip() == "ready":
            ready = True
            break
    check(ready, "the sdl probe opened its window")
    if not ready:
        proc.kill()
        return
    window = findwindow("qx_winbox_probe")
    check(window is not None, "the window found on the X server")
    if window is None:
        proc.kill()
        return
    # The first frames may take a while on a loaded machine.
    end = time.time() + 10
    while True:
        x11 = screenshot(window)
        if (x11.size == headless.size and x11.getpixel((320, 240)) != (0, 0, 0)) or time.time() > end:
            break
        time.sleep(0.1)
    check(x11.size == headless.size, "the window is %s: %s" % (headless.size, x11.size))
    if x11.size == headless.size:
        # 16-bit pixels widened to 8 bits per channel by shifts (headless)
        # or by the display's own rounding: at most 7 apart per channel.
        a, b = headless.load(), x11.load()
        bad = [(x, y, a[x, y], b[x, y]) for y in range(headless.size[1]) for x in range(headless.size[0])
               if max(abs(p - q) for p, q in zip(a[x, y], b[x, y])) > 8]
        check(not bad, "the screenshot equals the headless frame (%d pixels differ, first %s)" % (len(bad), bad[:3]))
    xdo("key", "--window", window, "Escape")
    try:
        proc.wait(timeout=20)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


# The file selector's walk: (what, frame, row or name). Input is played at
# that poll of the recording, checkpoints are taken from that presented
# frame (after the first pass the selector polls twice a frame). Rows with
# the filter "lmd": root, parent, type, a.lmd, sub, the volume; in sub:
# root, parent, type, inner.lmd, deeper, the volume.
WALK = [("corner", 2, None), ("see", 15, "the folder's rows"), ("choose", 20, 4), ("see", 40, "the rows of sub"),
        ("choose", 100, 3)]
EARLIER = 5


def tree(folder):
    with open(os.path.join(folder, "a.lmd"), "wb") as f:
        f.write(b"x" * 1023)
    with open(os.path.join(folder, "b.txt"), "wb") as f:
        f.write(b"y" * 5000)
    os.makedirs(os.path.join(folder, "sub", "deeper"))
    with open(os.path.join(folder, "sub", "inner.lmd"), "wb") as f:
        f.write(b"z" * 3000)


def rowplace(corner, r):
    """A point inside row r of the selector's white box (at (2, 8) units
    of the content, rows 12 pixels apart from 3 pixels in)."""
    return corner[0] + 4 + 3 + 60, corner[1] + 16 + 3 + 12 * r + 6


def recording(corner):
    """The walk as an input recording: a row is chosen by two clicks (the
    first arms its text, the second takes it)."""
    lines, x, y = [], 0, 0
    for what, frame, arg in WALK:
        if what == "corner":
            lines.append("%d motion -4000 -4000" % frame)
        elif what == "choose":
            tx, ty = rowplace(corner, arg)
            lines.append("%d motion %d %d" % (frame - 2, 2 * (tx - x), 2 * (ty - y)))
            x, y = tx, ty
            for at in (frame, frame + 8):
                lines += ["%d buttondown 0" % at, "%d buttonup 0" % (at + 1)]
    return "\n".join(lines) + "\n"


def fileselect(probe):
    with tempfile.TemporaryDirectory() as work:
        folder, frames = os.path.join(work, "tree"), os.path.join(work, "frames")
        os.mkdir(folder)
        os.mkdir(frames)
        tree(folder)
        done = subprocess.run([probe, "place"], env=headless_env(work), capture_output=True, text=True, timeout=60)
        words = done.stdout.split()
        check("selector" in words, "the selector's place: %s" % done.stdout.strip())
        if "selector" not in words:
            return
        at = words.index("selector")
        corner = (int(words[at + 1]), int(words[at + 2]))

        # Headless, from the recording.
        replay = os.path.join(work, "walk.txt")
        with open(replay, "w") as f:
            f.write(recording(corner))
        seen = [(name, frame) for what, frame, name in WALK if what == "see"]
        wanted = sorted(n for _, frame in seen for n in (frame, frame - EARLIER))
        env = headless_env(work, QX_INPUT_REPLAY=replay, QX_HEADLESS_DUMP=frames,
                           QX_HEADLESS_DUMPFRAMES=",".join(map(str, wanted)))
        done = subprocess.run([probe, "fileselect", folder], env=env, cwd=folder, capture_output=True, text=True, timeout=60)
        check("path inner.lmd" in done.stdout, "headless: the walk chose inner.lmd: %s" % done.stdout.strip())
        pictures = {}
        for name, frame in seen:
            paths = [os.path.join(frames, "frame-%06d.png" % n) for n in (frame, frame - EARLIER)]
            if not all(os.path.exists(p) for p in paths):
                check(False, "headless: frames %d and %d presented (%s)" % (frame, frame - EARLIER, name))
                return
            a, b = (Image.open(p).convert("RGB") for p in paths)
            check(differing(a, b) == 0, "headless: %s settled by frame %d" % (name, frame))
            pictures[name] = a
        check(differing(*pictures.values()) > 0.001, "headless: the two listings differ")

        # In the window, by xdotool.
        env = dict(os.environ, QX_DRIVER="sdl", QX_NO_MESSAGEBOX="1")
        proc = subprocess.Popen([probe, "fileselect", folder], env=env, cwd=folder, stdout=subprocess.PIPE, text=True)
        # The window of the first run may still be on the server: the
        # selector's own, shown at its mode's size, is the one walked.
        window = shownat("qx_winbox_probe", MODE)
        check(window is not None, "the file selector's window found on the X server at %d x %d" % MODE)
        if window is None:
            proc.kill()
            return
        try:
            walk(window, corner, pictures)
            out, _ = proc.communicate(timeout=20)
            check("path inner.lmd" in out, "in the window: the walk chose inner.lmd: %s" % out.strip())
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()



def walk(window, corner, pictures):
    drawn(window)
    # The listing drawn before the pointer is put on it.
    end = time.time() + 30
    while differing(screenshot(window), pictures["the folder's rows"]) > 0.05 and time.time() < end:
        time.sleep(0.1)
    for what, _, arg in WALK:
        if what == "corner":
            point(window, 0, 0, MODE)
        elif what == "see":
            end = time.time() + 30
            while True:
                share = differing(screenshot(window), pictures[arg])
                if share == 0 or time.time() > end:
                    break
                time.sleep(0.1)
            check(share == 0, "in the window: %s as the headless run shows them (%.4f differ)" % (arg, share))
        elif what == "choose":
            tx, ty = rowplace(corner, arg)
            point(window, tx, ty, MODE)
            for _ in range(2):
                before = screenshot(window)
                xdo("click", "--window", window, "1")
                changed(window, before)


pattern(sys.argv[1])
fileselect(sys.argv[1])
finish()
