#!/usr/bin/env python3
"""A press held out of level 10's climbing is no click on its outcome, in a
real X window (run under xvfb-run) under a window manager.

Level 10 starts as the flow leaves it (story byte 19, items 10 and 22
held). A player answers the samurai's question, opens the chest in the hall,
takes the brush, the ink and the paper, lays the three stamps and marks
their spots (the level probe says where the pieces and spots are), goes
back to the garden and drags the print from the item bar onto the samurai,
answers him, hangs up the call and clicks away the climbing's card. During
the climbing the button is pressed beside the wall, where no hold is, and
held: the climber stands still until the falling rocks have hit him three
times. The outcome's caption comes while the button is down and is let go
only once it waits for a click: it stays (the window shows the same
picture, no other waits for a click, no module comes or goes). A fresh
click then goes on to the next picture and its caption.
Prints one line per check and "N passed, N failed" at the end.
Usage: ge_climbing_window.py probe archive manifest
"""
import os
import sys
import tempfile
import time

from qx_display_common import (answerquestion, check, differing, findwindow, finish, hangupcall, levelprobe, numbers,
                               point, press, screenshot, until, windowmanaged, xdo, zones)

MODE = (1024, 768)
# Where lines and pictures are clicked away: no zone of the garden or the
# hall there, no piece of the stamps, below the climbing wall's holds.
ASIDE = (1018, 762)
GARDEN = "pages/japon01.pge"
HALL = "pages/japon02.pge"
CHEST = "pages/japon02coffrezoom.pge"
PAPER = "pages/japon02zoomprops3.pge"
START = ["10", "19", "10", "22"]
# Where a stamp's print is laid.
PRINT = (512, 407)
# The print the chest's stamps make, given to the samurai.
PRINTITEM = 26
# Standing still, the climber is hit by the rocks of two columns in eleven,
# one rock falling every 3.5 s or so: the third hit comes after a minute on
# average (77 s in every run measured). Waited for 300 s: some 85 rocks, of
# which fewer than three would hit him about once in 100,000 draws.
CLIMBING = 300


def zone(probe, window, page, name):
    """The page's zone clicked once the page is played again (lines and
    pictures before clicked away); whether it was. Every step before has
    taken the page from play (a line, a close-up, another scene)."""
    if until(probe, window, "playing " + page, ASIDE) is None:
        check(False, "%s played before its zone %s is clicked" % (page, name))
        return False
    press(window, zones(sys.argv[3])[(page, name)])
    return True


def drag(window, start, end):
    """The button pressed at start, the pointer taken to end in steps and the
    button let go there."""
    press(window, start, MODE, "mousedown")
    time.sleep(0.15)
    for i in range(1, 5):
        point(window, start[0] + (end[0] - start[0]) * i // 4, start[1] + (end[1] - start[1]) * i // 4, MODE)
        time.sleep(0.1)
    xdo("mouseup", "--window", window, "1")


def stamps(probe, window):
    """Each stamp laid in the middle and its spot marked; whether the stamps
    game was won (it went)."""
    for k in range(3):
        line = until(probe, window, "stamps ", ASIDE if k == 0 else None, 60 if k == 0 else 10)
        if line is None:
            return False
        places = numbers(line)
        drag(window, places[2 * k: 2 * k + 2], PRINT)
        line = probe.wait(lambda l: l.startswith("stamps "), 10)
        if line is None:
            return False
        places = numbers(line)
        drag(window, places[6 + 2 * k: 8 + 2 * k], places[14 + 2 * k: 16 + 2 * k])
    # Its end is told once the pictures after it are clicked away.
    return until(probe, window, "gone ge_minigame_estampes", ASIDE, 60) is not None


def give(probe, window):
    """The print dragged from the opened item bar onto the samurai; whether
    the bar opened with it."""
    closed = [l for l in probe.every if l.startswith("bar closed ")]
    if not zone(probe, window, GARDEN, "samourai3") or not closed:
        return False
    # The samurai asks for it first.
    if until(probe, window, "playing " + GARDEN, ASIDE) is None:
        return False
    press(window, numbers(closed[-1]))
    line = probe.wait(lambda l: l.startswith("bar open"), 10)
    held = numbers(line) if line else []
    slots = {held[i]: held[i + 1: i + 3] for i in range(0, len(held) - 2, 3)}
    if PRINTITEM not in slots:
        return False
    drag(window, slots[PRINTITEM], zones(sys.argv[3])[(GARDEN, "samourai")])
    return True


def toclimbing(probe, window):
    """The level walked to the climbing; whether it came."""
    # The samurai's question: the agent's second answer, then his answer to
    # the reply.
    if not zone(probe, window, GARDEN, "samourai"):
        return False
    check(answerquestion(probe, window, 0, 1, ASIDE) and answerquestion(probe, window, 0, 0, ASIDE),
          "the samurai's question answered")
    # The hall: the chest opened, the three things taken, the chest again.
    for page, name in ((GARDEN, "salle"), (HALL, "coffre"), (CHEST, "quit1"), (HALL, "props1"), (HALL, "props2"),
                       (HALL, "props3"), (PAPER, "bonne"), (HALL, "coffre"), (CHEST, "quit1")):
        if not zone(probe, window, page, name):
            return False
    check(stamps(probe, window), "the stamps laid and their spots marked")
    if not zone(probe, window, HALL, "porte"):
        return False
    check(give(probe, window), "the print dragged from the item bar onto the samurai")
    check(answerquestion(probe, window, 1, 0, ASIDE), "the samurai answered")
    check(hangupcall(probe, window, ASIDE), "the climbing's call hung up")
    return until(probe, window, "shown ge_minigame_escalade", ASIDE) is not None


def walk(game):
    began = time.time()
    window = findwindow("^Zerlan$")
    check(window is not None, "the window opened")
    if window is None:
        return
    if not toclimbing(game, window):
        check(False, "the climbing shown")
        return
    check(True, "the climbing shown after %.0f s" % (time.time() - began))
    # The wall scrolled in, the button pressed beside it and held.
    time.sleep(1.5)
    press(window, ASIDE, MODE, "mousedown")
    climbed = time.time()
    ended = game.wait(lambda l: l == "gone ge_minigame_escalade", CLIMBING)
    check(ended is not None, "the climbing ended with the button held, the climber standing (%.0f s)" %
          (time.time() - climbed))
    if ended is None:
        return
    shown = game.wait(lambda l: l == "hint", 30)
    check(shown is not None, "the outcome's caption waits for a click, the button still down")
    if shown is None:
        return
    time.sleep(0.5)
    caption = screenshot(window)
    if os.environ.get("QX_KEEP_SHOTS"):
        caption.save(os.environ["QX_KEEP_SHOTS"] + "-caption.png")
    xdo("mouseup", "--window", window, "1")
    time.sleep(2.5)
    after = screenshot(window)
    if os.environ.get("QX_KEEP_SHOTS"):
        after.save(os.environ["QX_KEEP_SHOTS"] + "-released.png")
    check(caption.getbbox() is not None and differing(after, caption) < 0.005,
          "the caption stays after the release (%.4f differ)" % differing(after, caption))
    came = [l for l in game.lines if l == "hint" or l.startswith("shown ") or l.startswith("gone ")]
    check(not came, "nothing followed the release: %s" % came)
    # A click of its own goes on.
    press(window, ASIDE)
    check(game.wait(lambda l: l == "hint", 30) is not None, "a fresh click goes on to the next caption")
    time.sleep(0.5)
    following = screenshot(window)
    check(differing(following, after) > 0.2,
          "the next picture shown (%.3f differ from the outcome's)" % differing(following, after))
    print("walked in %.0f s" % (time.time() - began), flush=True)


def main():
    probe, archive = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with windowmanaged(), tempfile.TemporaryDirectory() as folder, levelprobe(probe, archive, folder, *START) as game:
        walk(game)


main()
finish()
