#!/usr/bin/env python3
"""A stroke held out of level 8's amulet is no click on the cave, in a real
X window (run under xvfb-run) under a window manager.

Level 8 starts at story byte 15. A player clicks the elder and answers his
speakers, clicks the carved stone and, in the amulet's game, presses on its
box and brushes it in rows with the button held until the game ends. With
the button still down the pointer goes over the cave and is let go there:
no line is said (the window shows the village as at the game's end) and,
after a click aside, the cave is still open (the level probe prints the
village's zones).
Prints one line per check and "N passed, N failed" at the end.
Usage: ge_amulet_window.py probe archive manifest
"""
import os
import sys
import tempfile
import time

from qx_display_common import (answerquestion, check, differing, findwindow, finish, levelprobe, point, press,
                               screenshot, until, windowmanaged, xdo, zones)

MODE = (1024, 768)
ASIDE = (1018, 762)
VILLAGE = "pages/tanzanie01.pge"
CAVE = "n08_de01_zc07"
# The amulet's box, brushed in 32-pixel steps.
BOX = (760, 284, 135, 338)


def zoneson(probe):
    lines = [l.split() for l in probe.every if l.startswith("zones " + VILLAGE + " ") or l == "zones " + VILLAGE]
    return lines[-1][2:] if lines else []


def conversation(probe, window):
    """The elder clicked, his speakers answered; whether every question came."""
    press(window, zones(sys.argv[3])[(VILLAGE, "n08_de01_zc05a")])
    for who, line in ((0, 0), (1, 0), (0, 1), (0, 0), (0, 0)):
        if not answerquestion(probe, window, who, line, ASIDE):
            return False
    return until(probe, window, "playing " + VILLAGE, ASIDE) is not None


def brush(probe, window):
    """The box brushed in rows, the button held, until the game is gone."""
    x0, y0, w, h = BOX
    steps = [(min(x, x0 + w - 3), min(y, y0 + h - 3))
             for y in range(y0 + 12, y0 + h, 32) for x in range(x0 + 12, x0 + w, 32)]
    press(window, steps[0], MODE, "mousedown")
    for _ in range(20):
        for where in steps:
            point(window, where[0], where[1], MODE)
            if probe.wait(lambda l: l == "gone ge_minigame_amulette", 0.03) is not None:
                return True
    return False


def walk(game):
    window = findwindow("^Zerlan$")
    check(window is not None, "the window opened")
    if window is None:
        return
    check(until(game, window, "playing " + VILLAGE, ASIDE) is not None, "the village played after the opening")
    check(conversation(game, window), "the elder's questions answered")
    check(CAVE in zoneson(game), "the cave open after the questions: %s" % zoneson(game))
    press(window, zones(sys.argv[3])[(VILLAGE, "n08_de01_zc06")])
    if until(game, window, "shown ge_minigame_amulette", ASIDE) is None:
        check(False, "the carved stone's amulet game shown")
        return
    time.sleep(1)
    check(brush(game, window), "the amulet's game ended under the held stroke")
    if until(game, window, "playing " + VILLAGE) is None:
        check(False, "the village played after the amulet")
        return
    time.sleep(0.5)
    ended = screenshot(window)
    point(window, 940, 400, MODE)
    time.sleep(0.2)
    point(window, 944, 404, MODE)
    time.sleep(0.2)
    xdo("mouseup", "--window", window, "1")
    time.sleep(2)
    after = screenshot(window)
    if os.environ.get("QX_KEEP_SHOTS"):
        after.save(os.environ["QX_KEEP_SHOTS"])
    check(ended.getbbox() is not None and differing(after, ended) < 0.05,
          "no line said: the window shows the village as at the game's end (%.3f differ)" %
          differing(after, ended))
    # A line the release might have started, ended by a click where no
    # zone is: the cave's would close it.
    press(window, ASIDE)
    time.sleep(1)
    check(CAVE in zoneson(game), "the cave still open after the release: %s" % zoneson(game))


def main():
    probe, archive = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with windowmanaged(), tempfile.TemporaryDirectory() as folder, levelprobe(probe, archive, folder, 8, 15) as game:
        walk(game)


main()
finish()
