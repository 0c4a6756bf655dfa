#!/usr/bin/env python3
"""The editor mode opened by the README's command, "zerlan --editor", in a
real X window (run under xvfb-run), from a fresh folder as a new user has
it: the program and its editor start script, nothing else.

The window opens at 1024 x 768 (not the engine's default 640 x 480) with
the menu bar and the project tree. By mouse and keys, as a person does it:
Project > Create, both questions answered Ok, a name typed into the name
dialog; the workspaces folder beside the program's folder is made with the
project in it, saved as <name>.prj (the type Project > Load lists).
File > Exit, Ok: the program ends with status 0 and the options file is
saved beside it.
Prints one line per check and "N passed, N failed".
Usage: qx_editormode_command.py program editor-script
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from qx_display_common import check, differing, findwindow, finish, point, screenshot, xdo

MODE = (1024, 768)
CW, CH = 8, 12  # the menu font's cell (font 2)


def title(t):
    """The menu bar's title t (from 0)."""
    return 17 + t * (7 * CW + 3) + 10, 8


def item(t, i):
    """Item i (from 0) of title t's list."""
    return 17 + t * (7 * CW + 3) + 20, 18 + 10 + i * CH + CH // 2


def centred(width, height):
    """The content corner of a centred window of width x height units (a
    20-pixel title bar, 4-pixel borders)."""
    w, h = 2 * width + 2, 2 * height + 2
    return (MODE[0] - w) // 2 + 4, (MODE[1] - h - 20) // 2 + 20


REQUEST_OK = (centred(286, 72)[0] + 8, centred(286, 72)[1] + 124)
NAME_FIELD = (centred(264, 26)[0] + 200, centred(264, 26)[1] + 8)
NAME_OK = (centred(264, 26)[0] + 8, centred(264, 26)[1] + 32)


def settle(window, seconds=4):
    """Waits until the picture stays the same for half a second (a blinking
    text cursor may keep it changing: then the seconds given)."""
    end, last, still = time.time() + seconds, None, 0
    while time.time() < end and still < 5:
        shot = screenshot(window)
        if shot.size[0] == 0:
            return  # the window is gone
        still = still + 1 if last is not None and differing(shot, last) == 0 else 0
        last = shot
        time.sleep(0.1)


def click(window, place, button="1"):
    point(window, place[0], place[1], MODE)
    time.sleep(0.15)
    xdo("mousedown", button)
    time.sleep(0.08)
    xdo("mouseup", button)
    settle(window)


def near(colour, want, step=12):
    return colour is not None and all(abs(a - b) <= step for a, b in zip(colour, want))


def pixel(window, place):
    """The colour shown at a pixel of the mode (the window may be scaled)."""
    shot = screenshot(window)
    if shot.size[0] == 0:
        return None
    return shot.getpixel((place[0] * shot.size[0] // MODE[0], place[1] * shot.size[1] // MODE[1]))


def waitfor(test, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        if test():
            return True
        time.sleep(0.1)
    return False


def create(window, name):
    """Project > Create: both questions answered Ok, the name typed."""
    click(window, title(2))
    click(window, item(2, 4))
    for _ in range(2):
        click(window, REQUEST_OK)
    click(window, NAME_FIELD)
    for _ in range(14):
        xdo("key", "BackSpace")
        time.sleep(0.06)
    xdo("type", "--delay", "120", name)
    time.sleep(0.3)
    xdo("key", "Return")
    time.sleep(0.3)
    click(window, NAME_OK)


def main(program, script):
    with tempfile.TemporaryDirectory() as folder:
        bin_ = os.path.join(folder, "bin")
        os.mkdir(bin_)
        zerlan = os.path.join(bin_, "zerlan")
        try:
            os.link(program, zerlan)
        except OSError:
            shutil.copy2(program, zerlan)
        shutil.copy(script, os.path.join(bin_, "editor.kes"))
        env = dict(os.environ, XDG_DATA_HOME=folder, SDL_VIDEODRIVER="x11")
        for name in ("QX_DRIVER", "QX_INPUT_REPLAY", "QX_INPUT_RECORD"):
            env.pop(name, None)
        # Started from another folder: the program's own is the start-up one.
        log = open(os.path.join(folder, "output.txt"), "w+")
        proc = subprocess.Popen([zerlan, "--editor"], cwd=folder, env=env, stdout=log, stderr=subprocess.STDOUT)
        try:
            window = findwindow("Zerlan", 30)
            check(window is not None, "the editor mode opened a window")
            if window is None:
                return
            geometry = xdo("getwindowgeometry", window).stdout
            check("Geometry: 1024x768" in geometry, "the window is 1024 x 768: %s" % geometry.strip())
            check(waitfor(lambda: near(pixel(window, (600, 8)), (64, 64, 64))), "the menu bar across the top")
            check(waitfor(lambda: near(pixel(window, (120, 600)), (255, 255, 255))), "the project tree at the left")
            settle(window)

            create(window, "t1")
            project = os.path.join(folder, "workspaces", "t1", "t1.prj")
            check(waitfor(lambda: os.path.exists(project)), "Create made the workspaces and t1/t1.prj")
            check(not os.path.exists(os.path.join(folder, "workspaces", "t1", "t1.bak")), "no t1.bak")
            click(window, title(0))
            click(window, item(0, 23))  # File > Exit
            click(window, REQUEST_OK)  # "Do you want to quit Morvatin?"
            click(window, REQUEST_OK)  # "Do you want to save your project and level?"
            try:
                proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                pass
            check(proc.returncode == 0, "the program ended with status 0 (%s)" % proc.returncode)
            check(os.path.exists(os.path.join(bin_, "morvatin.fld")), "the options saved beside the program")
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            log.seek(0)
            print(log.read()[-600:])
            log.close()


main(sys.argv[1], sys.argv[2])
finish()
