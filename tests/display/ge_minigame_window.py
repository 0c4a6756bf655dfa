#!/usr/bin/env python3
"""A minigame in a real X window (run under xvfb-run), step by step against
the headless back end.

Each walk is written once as a table. The keypad: the intro card clicked
away, the symbols 5, 5 and 7 clicked, the pointer put aside, then the leave
button; it ends left ("result 0"). The symbol codes of level 5: the intro
card clicked away, the tiles 4 and 8 held and let go, then validate; the
code is accepted ("result 1"). The dusty amulet of level 8: the intro card
clicked away, then its way back; it ends left ("result 0"). The dark
cellar of level 9: the intro card clicked away, then its way back, clicked
while the clock runs (no frame of it compared: its time moves on); it ends
left ("result 2"). The stamps of level 10: the intro card
clicked away, the scene slid in with each stamp's own spot marked by the
stamp's sign, then each stamp's print dragged to the centre and a marker
dragged onto the spot its badge marks; the third wins ("result 1"). The
headless run plays the walk as an input
recording and writes the frames of its checkpoints; the probe in a window
under a window manager is played the same input by xdotool, each step once
the window shows the checkpoint before it, and every screenshot must match
the headless frame of that step. Both runs must end with the walk's result.
Prints one line per check and "N passed, N failed" at the end.
Usage: ge_minigame_window.py probe archive [keypad|symbols|dust|cellar|stamps]
"""
import os
import subprocess
import sys
import time

from qx_display_common import (check, differing, finish, managed, point, replayed, screenshot, showing, xdo)

MODE = (1024, 768)
# Screenshots must match the headless frame but for this share of the
# pixels (a few hundred: the pointer).
SAME = 0.0005
EARLIER = 4


def centre(x, y, w, h):
    return (x + w // 2, y + h // 2)


def symbol(k):
    """The centre of symbol k's button (140 x 130 from (60 + 180 column,
    270 + 160 row))."""
    return centre(60 + 180 * (k % 5), 270 + 160 * (k // 5), 140, 130)


def tile(k):
    """The centre of the symbol-code tile k (160 x 160 from (24 + 200 column,
    250 + 200 row))."""
    return centre(24 + 200 * (k % 5), 250 + 200 * (k // 5), 160, 160)


ASIDE = (1000, 160)

# The stamps: stamp k's middle (300 x 160 from (16 + 336 k, 24)), marker
# k's (24 x 24 from (110 + 134 k, 692)), the centre point where a print
# snaps, and the spots the three stamps' badges mark.
STAMP = [centre(16 + 336 * k, 24, 300, 160) for k in range(3)]
MARKER = [centre(110 + 134 * k, 692, 24, 24) for k in range(3)]
PRINTED = (512, 407)
OWNSPOT = [(772, 395), (463, 430), (183, 435)]

# A walk: its steps (what, frame, where) and the result the probe prints.
# "hold" presses for two frames: the symbol board reads the raw button,
# held from its second poll.
WALKS = {
    "keypad": ([
        ("corner", 2, None),
        ("see", 12, "the intro card"),
        ("click", 20, (512, 384)),
        ("move", 30, ASIDE),
        ("see", 50, "the keypad"),
        ("click", 60, symbol(5)),
        ("click", 70, symbol(5)),
        ("click", 80, symbol(7)),
        ("move", 90, ASIDE),
        ("see", 110, "three symbols entered"),
        ("click", 120, centre(70, 620, 220, 90)),
    ], "result 0"),
    "symbols": ([
        ("corner", 2, None),
        ("see", 12, "the intro card"),
        ("click", 20, (512, 384)),
        ("move", 30, ASIDE),
        ("see", 50, "the symbol board"),
        ("hold", 60, tile(4)),
        ("hold", 70, tile(8)),
        ("move", 80, ASIDE),
        ("see", 100, "the code 48 entered"),
        ("hold", 110, centre(750, 670, 220, 80)),
    ], "result 1"),
    "dust": ([
        ("corner", 2, None),
        ("see", 12, "the intro card"),
        ("click", 20, (512, 384)),
        ("move", 30, ASIDE),
        ("see", 50, "the dusty stone and its way back"),
        ("click", 60, (120, 720)),
    ], "result 0"),
    "cellar": ([
        ("corner", 2, None),
        ("see", 12, "the intro card"),
        ("click", 20, (512, 384)),
        ("move", 30, (512, 600)),
        ("click", 60, (925, 45)),
    ], "result 2"),
    "stamps": ([
        ("corner", 2, None),
        ("see", 12, "the intro card"),
        ("click", 20, (512, 384)),
        ("move", 30, ASIDE),
        ("see", 400, "each stamp's own spot marked with its sign"),
        ("drag", 410, (STAMP[0], PRINTED)),
        ("move", 425, ASIDE),
        ("see", 440, "the first print laid, its badge on its spot's"),
        ("drag", 450, (MARKER[0], OWNSPOT[0])),
        ("drag", 470, (STAMP[1], PRINTED)),
        ("drag", 490, (MARKER[1], OWNSPOT[1])),
        ("move", 505, ASIDE),
        ("see", 520, "two markers on their spots"),
        ("drag", 530, (STAMP[2], PRINTED)),
        ("drag", 550, (MARKER[2], OWNSPOT[2])),
    ], "result 1"),
}
# A drag: pressed at its start, moved halfway and onto its end in two
# frames each, let go there.
DRAGSTEP = 2
WALK, RESULT = WALKS[sys.argv[3] if len(sys.argv) > 3 else "keypad"]


def recording():
    lines, seen, x, y = [], [], 0, 0
    for what, frame, where in WALK:
        if what == "corner":
            lines.append("%d motion -4000 -4000" % frame)
        elif what == "see":
            seen.append((where, frame, frame - EARLIER))
            continue
        if what == "drag":
            start, end = where
            middle = ((start[0] + end[0]) // 2, (start[1] + end[1]) // 2)
            lines.append("%d motion %d %d" % (frame - 2, 2 * (start[0] - x), 2 * (start[1] - y)))
            lines.append("%d buttondown 0" % frame)
            lines.append("%d motion %d %d" % (frame + DRAGSTEP, 2 * (middle[0] - start[0]), 2 * (middle[1] - start[1])))
            lines.append("%d motion %d %d" % (frame + 2 * DRAGSTEP, 2 * (end[0] - middle[0]), 2 * (end[1] - middle[1])))
            lines.append("%d buttonup 0" % (frame + 3 * DRAGSTEP))
            x, y = end
            continue
        if where:
            at = frame - 2 if what in ("click", "hold") else frame
            lines.append("%d motion %d %d" % (at, 2 * (where[0] - x), 2 * (where[1] - y)))
            x, y = where
        if what == "click":
            lines += ["%d buttondown 0" % frame, "%d buttonup 0" % (frame + 1)]
        elif what == "hold":
            lines += ["%d buttondown 0" % frame, "%d buttonup 0" % (frame + 2)]
    return "\n".join(lines) + "\n", seen


def headless(probe, archive):
    script, seen = recording()
    done, pictures = replayed([probe, archive] + sys.argv[3:4], script, seen, SAME)
    check(done.returncode == 0 and RESULT in done.stdout,
          "headless: the walk ended with %s (%d): %s" % (RESULT, done.returncode, done.stdout.strip()[-200:]))
    return pictures


def play(proc, window, pictures):
    end = time.time() + 30
    while screenshot(window).getbbox() is None and time.time() < end:
        time.sleep(0.1)
    for what, _, where in WALK:
        if what == "corner":
            point(window, 0, 0, MODE)
        elif what == "see":
            size, share = showing(window, pictures[where], 30, SAME)
            check(size == MODE, "the window shows the 1024 x 768 mode: %s" % (size,))
            check(share < SAME, "%s as the headless run shows it (%.4f of the pixels differ)" % (where, share))
            if share >= SAME:
                return
        elif what == "drag":
            # Pressed, moved in two steps and let go, some frames apart so
            # that the game polls each.
            start, end = where
            point(window, start[0], start[1], MODE)
            time.sleep(0.2)
            xdo("mousedown", "--window", window, "1")
            time.sleep(0.3)
            point(window, (start[0] + end[0]) // 2, (start[1] + end[1]) // 2, MODE)
            time.sleep(0.3)
            point(window, end[0], end[1], MODE)
            time.sleep(0.3)
            xdo("mouseup", "--window", window, "1")
            time.sleep(0.4)
        else:
            point(window, where[0], where[1], MODE)
            if what == "click":
                before = screenshot(window)
                xdo("click", "--window", window, "1")
                end = time.time() + 5
                while differing(screenshot(window), before) == 0 and time.time() < end:
                    time.sleep(0.05)
            elif what == "hold":
                # Held until the window changes (the pointer's pressed look
                # may come first), then some frames more so that the board
                # polls it held; let go, and some frames for the board to
                # poll it released before the next press.
                before = screenshot(window)
                xdo("mousedown", "--window", window, "1")
                end = time.time() + 5
                while proc.poll() is None and differing(screenshot(window), before) == 0 and time.time() < end:
                    time.sleep(0.05)
                time.sleep(0.5)
                xdo("mouseup", "--window", window, "1")
                time.sleep(0.5)
    try:
        out, _ = proc.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        proc.kill()
        out = ""
    check(RESULT in (out or ""), "in the window: the walk ended with %s: %s" % (RESULT, (out or "").strip()[-200:]))


def main():
    probe, archive = sys.argv[1], os.path.abspath(sys.argv[2])
    pictures = headless(probe, archive)
    if len(pictures) < sum(1 for s in WALK if s[0] == "see"):
        return

    def body(proc, window, manager):
        try:
            play(proc, window, pictures)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()

    managed([probe, archive] + sys.argv[3:4], body)


main()
finish()
