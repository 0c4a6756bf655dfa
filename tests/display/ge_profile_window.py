#!/usr/bin/env python3
"""The profile page's first click in a real X window (run under xvfb-run),
start after start.

A player with a profile starts the game with the desktop's pointer resting
where the first profile's button will be once the window is in its place,
lets the logos pass without touching the mouse and clicks at once when the
profile page shows. The window opens at one place and is then moved and
sized to the mode: the game's pointer must follow the desktop's, which did
not move, so that the click chooses the profile every time (the title
shows), start after start.

The profile is made once by the program replaying a recording headless
(the front end's walk: the logos, "francais", the first profile slot, a
signature and "ok"); each start plays from a copy of that folder. The
title's picture is the headless run's after a click on the same profile.
Prints one line per check and "N passed, N failed" at the end.
Usage: ge_profile_window.py program manifest
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from qx_display_common import (check, differing, findwindow, finish, headless_env, screenshot, settled, showing,
                               walkrecording, warppointer, xdo, zones)

MODE = (1024, 768)
# The X screen the test's command opens, the window centred on it.
SCREEN = (1280, 1024)
PLACE = ((SCREEN[0] - MODE[0]) // 2, (SCREEN[1] - MODE[1]) // 2)
SAME = 0.003
STARTS = 5
# The two signature frames of the profile page, drawn from its first frame
# on (the buttons slide in around them).
FRAMES = [(390, 200, 602, 316), (390, 420, 602, 536)]
# The headless start with a profile: the logos last to about presented
# frame 575; the profile page is shown at PAGE, the click comes at poll
# CLICK, the title is settled at TITLE.
PAGE, CLICK, TITLE = 600, 600, 700


def makeprofile(program, folder, z):
    """The front end's walk replayed headless in the folder: a profile in
    the first slot. Whether its save file was written."""
    signature = z[("pages/newprofile.pge", "namedraw")]
    start = (signature[0] - 36, signature[1])
    script = walkrecording([("corner", 2, None), ("click", 3, None), ("click", 8, None),
                            ("click", 120, z[("pages/langue.pge", "francais")]),
                            ("click", 300, z[("pages/chooseprofile.pge", "firstprofil")])])
    x, y = z[("pages/chooseprofile.pge", "firstprofil")]
    lines = ["458 motion %d %d" % (2 * (start[0] - x), 2 * (start[1] - y)), "460 buttondown 0"]
    lines += ["%d motion 24 0" % (461 + i) for i in range(6)]
    ok = z[("pages/newprofile.pge", "ok")]
    end = (start[0] + 72, start[1])
    lines += ["468 buttonup 0", "498 motion %d %d" % (2 * (ok[0] - end[0]), 2 * (ok[1] - end[1])),
              "500 buttondown 0", "501 buttonup 0", "580 buttondown 0", "581 buttonup 0", "700 close"]
    path = os.path.join(folder, "walk.txt")
    with open(path, "w") as f:
        f.write(script + "\n".join(lines) + "\n")
    done = subprocess.run([program], env=headless_env(folder, QX_INPUT_REPLAY=path), cwd=folder, capture_output=True,
                          text=True, timeout=120)
    saved = os.path.join(folder, "zerlan", "morvatin_zerlan.sav")
    check(done.returncode == 0 and os.path.exists(saved),
          "headless: a profile made by the front end's walk (%d)" % done.returncode)
    return os.path.exists(saved)


def startfolder(made, work):
    """A fresh folder holding the profile made."""
    folder = tempfile.mkdtemp(dir=work)
    shutil.copytree(os.path.join(made, "zerlan"), os.path.join(folder, "zerlan"))
    lock = os.path.join(folder, "zerlan", "morvatin.lock")
    if os.path.exists(lock):
        os.remove(lock)
    return folder


def headless(program, made, work, target):
    """The profile page and the title after a click on the first profile,
    as the headless run shows them."""
    folder = startfolder(made, work)
    frames = os.path.join(folder, "frames")
    os.mkdir(frames)
    path = os.path.join(folder, "walk.txt")
    with open(path, "w") as f:
        f.write(walkrecording([("corner", 2, None), ("click", CLICK, target)]) + "%d close\n" % (CLICK + 200))
    env = headless_env(folder, QX_INPUT_REPLAY=path, QX_HEADLESS_DUMP=frames,
                       QX_HEADLESS_DUMPFRAMES="%d,%d,%d" % (PAGE, TITLE - 10, TITLE))
    done = subprocess.run([program], env=env, cwd=folder, capture_output=True, text=True, timeout=120)
    check(done.returncode == 0, "headless: the start with a profile ended at its close (%d)" % done.returncode)
    pictures = settled(frames, [("the title", TITLE, TITLE - 10)], SAME)
    from PIL import Image
    page = os.path.join(frames, "frame-%06d.png" % PAGE)
    if os.path.exists(page):
        pictures["the profile page"] = Image.open(page).convert("RGB")
    return pictures


def pageshown(image, page):
    return image.size == MODE and all(differing(image.crop(box), page.crop(box)) < SAME for box in FRAMES)


def pointerat(x, y):
    """Puts the desktop's pointer on the screen's point: whether it is there."""
    for _ in range(20):
        warppointer(x, y)
        found = xdo("getmouselocation", "--shell").stdout
        if "X=%d\n" % x in found and "Y=%d\n" % y in found:
            return True
        time.sleep(0.1)
    return False


def windowplace(window):
    """The window's top left corner on the screen, None unknown."""
    found = dict(line.split("=", 1) for line in xdo("getwindowgeometry", "--shell", window).stdout.split())
    return (int(found["X"]), int(found["Y"])) if "X" in found and "Y" in found else None


def start(program, made, work, target, pictures, n):
    """One start: the pointer resting over the first profile's place, the
    logos let pass, the click made at once when the profile page shows."""
    folder = startfolder(made, work)
    at = (PLACE[0] + target[0], PLACE[1] + target[1])
    if not pointerat(*at):
        check(False, "start %d: the desktop's pointer put at %s" % (n, at))
        return
    env = dict(os.environ, QX_NO_MESSAGEBOX="1", XDG_DATA_HOME=folder)
    env.pop("QX_DRIVER", None)
    proc = subprocess.Popen([program], env=env, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    try:
        window = findwindow("^Zerlan$")
        if window is None:
            check(False, "start %d: the program's window opened" % n)
            return
        end = time.time() + 30
        while not pageshown(screenshot(window), pictures["the profile page"]) and time.time() < end:
            pass
        xdo("click", "1")
        check(windowplace(window) == PLACE, "start %d: the window centred at %s, the pointer over the first profile "
              "(%s)" % (n, PLACE, windowplace(window)))
        size, share = showing(window, pictures["the title"], 10, SAME)
        check(share < SAME, "start %d: the click made as the profile page showed chose the profile: the title "
              "shows as headless (%.4f differ)" % (n, share))
    finally:
        if proc.poll() is None:
            proc.kill()
        proc.wait()


def main():
    program, manifest = os.path.abspath(sys.argv[1]), sys.argv[2]
    z = zones(manifest)
    target = z[("pages/chooseprofile.pge", "firstprofil")]
    with tempfile.TemporaryDirectory() as work:
        made = os.path.join(work, "made")
        os.mkdir(made)
        if not makeprofile(program, made, z):
            return
        pictures = headless(program, made, work, target)
        if len(pictures) < 2:
            check(False, "headless: the profile page and the title drawn")
            return
        for n in range(1, STARTS + 1):
            start(program, made, work, target, pictures, n)


main()
finish()
