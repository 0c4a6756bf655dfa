#!/usr/bin/env python3
"""The program's front end in a real X window (run under xvfb-run), step by
step against the headless back end.

One walk, written once as a table: both logos clicked away, "francais" on
the language page, the first profile slot, a signature drawn in the new
profile's "namedraw" zone and "ok", the title clicked, the main menu. The
headless run plays it as an input recording (QX_INPUT_REPLAY) and writes
the frames at its checkpoints (QX_HEADLESS_DUMP, QX_HEADLESS_DUMPFRAMES);
the program in a window under a window manager is played the same input
by xdotool, each step once the window shows the checkpoint before it, and
every screenshot from the X server must match the headless frame of that
step. The main menu shows again after a minimise and restore; the close
button ends the program cleanly.

The headless run moves the pointer by relative motion, as the engine reads
a mouse (halved, carried to the pixel): it is put at the top left corner
once, before the first click, and every later move is the difference to
the next target. In the window the desktop's pointer is put on the window's
point that shows the target, and the game's pointer is there: both runs
put it on the same pixels. Zone positions come from the data set's
manifest.
Prints one line per check and "N passed, N failed" at the end.
Usage: qx_program_window.py program manifest
"""
import sys
import time

from qx_display_common import (check, closebutton, differing, ending, finish, managed, point, replayed, screenshot,
                               showing, xdo, zones)

# The game's mode.
MODE = (1024, 768)

# Screenshots must match the headless frame but for this share of the
# pixels (the pointer's own few hundred pixels fit in it).
SAME = 0.003
# The stroke across "namedraw": steps of this many pixels to the right.
STROKE_STEPS, STROKE_STEP = 6, 12


def walk(manifest):
    """The walk: (what, frame, where). Input steps are played at that frame
    of the headless run's input (its polls), "see" steps are checkpoints,
    taken from that presented frame of the headless run (the program polls
    more often than it presents in some screens); where is None for a click
    where the pointer is."""
    z = zones(manifest)
    signature = z[("pages/newprofile.pge", "namedraw")]
    return [
        ("corner", 2, None),
        ("click", 3, None),
        ("click", 8, None),
        ("see", 110, "the language page"),
        ("click", 120, z[("pages/langue.pge", "francais")]),
        ("see", 290, "the profile page"),
        ("click", 300, z[("pages/chooseprofile.pge", "firstprofil")]),
        ("see", 450, "the new profile page"),
        ("stroke", 460, (signature[0] - STROKE_STEPS * STROKE_STEP // 2, signature[1])),
        ("see", 490, "the signature drawn"),
        ("click", 500, z[("pages/newprofile.pge", "ok")]),
        ("see", 570, "the title"),
        ("click", 580, None),
        ("see", 700, "the main menu"),
    ]


# Each checkpoint's frame is compared with the one this many frames before
# it, to show the page had settled.
EARLIER = 15


def recording(steps):
    """The input recording of the walk and the checkpoints' frames
    [(name, frame, earlier frame)]. Moves come two frames before their
    press, so that the press is read with the pointer there."""
    lines, seen, x, y = [], [], 0, 0
    for what, frame, where in steps:
        if what == "corner":
            lines.append("%d motion -4000 -4000" % frame)
        elif what == "see":
            seen.append((where, frame, frame - EARLIER))
            continue
        if what in ("click", "stroke") and where:
            lines.append("%d motion %d %d" % (frame - 2, 2 * (where[0] - x), 2 * (where[1] - y)))
            x, y = where
        if what == "click":
            lines += ["%d buttondown 0" % frame, "%d buttonup 0" % (frame + 1)]
        elif what == "stroke":
            lines.append("%d buttondown 0" % frame)
            for i in range(STROKE_STEPS):
                lines.append("%d motion %d 0" % (frame + 1 + i, 2 * STROKE_STEP))
            x += STROKE_STEPS * STROKE_STEP
            lines.append("%d buttonup 0" % (frame + STROKE_STEPS + 2))
    lines.append("%d close" % (max(s[1] for s in steps) + 100))
    return "\n".join(lines) + "\n", seen


def headless(program, steps):
    """The checkpoints' frames of the headless run: {name: picture}."""
    script, seen = recording(steps)
    done, pictures = replayed([program], script, seen, SAME)
    check(done.returncode == 0, "the headless walk ended at its close (%d)" % done.returncode)
    return pictures


class Hand:
    """xdotool's input to the window, the pointer's place kept as the
    engine sees it."""

    def __init__(self, window):
        self.window = window
        self.x = self.y = 0

    def move(self, where):
        point(self.window, where[0], where[1], MODE)
        self.x, self.y = where

    def click(self):
        xdo("click", "--window", self.window, "1")

    def changed(self, before, seconds=5):
        """Waits until the window shows something else than before."""
        end = time.time() + seconds
        while time.time() < end:
            now = screenshot(self.window)
            if differing(now, before) > 0:
                return now
            time.sleep(0.05)
        return before

    def stroke(self, where):
        """Pen down, steps to the right, pen up: each step once the window
        shows the one before it, as a hand draws."""
        self.move(where)
        shown = screenshot(self.window)
        xdo("mousedown", "--window", self.window, "1")
        shown = self.changed(shown)
        for _ in range(STROKE_STEPS):
            self.move((self.x + STROKE_STEP, self.y))
            shown = self.changed(shown)
        xdo("mouseup", "--window", self.window, "1")


def play(proc, window, manager, steps, pictures):
    """The walk in the window; the checks at its checkpoints."""
    hand = Hand(window)
    # The first logo drawn: the mode is set.
    end = time.time() + 30
    while screenshot(window).getbbox() is None and time.time() < end:
        time.sleep(0.1)
    logos = 0
    last = None
    for what, _, where in steps:
        if what == "corner":
            hand.move((0, 0))
        elif what == "click" and where is None and last is None:
            logos += 1
        elif what == "see":
            reference = pictures.get(where)
            if reference is None:
                return
            if logos:
                # The logos take a click each once they wait for it:
                # clicks until the page after them shows.
                end = time.time() + 40
                while True:
                    hand.click()
                    size, share = showing(window, reference, 1.0, SAME)
                    if share < SAME or time.time() > end:
                        break
                logos = 0
            else:
                size, share = showing(window, reference, 30, SAME)
            if last is None:
                check(size == (1024, 768), "the game's 1024 x 768 mode: %s" % (size,))
            check(share < SAME, "%s as the headless run shows it (%.4f of the pixels differ)" % (where, share))
            if share >= SAME:
                return
            last = where
        elif what == "click":
            if where:
                hand.move(where)
            hand.click()
        elif what == "stroke":
            hand.stroke(where)
    if manager:
        # Away and back: the engine gives the display up while minimised
        # and sets the mode again on return, the back buffer's picture put
        # back.
        xdo("windowminimize", "--sync", window)
        time.sleep(0.5)
        xdo("windowactivate", "--sync", window)
        size, share = showing(window, pictures[last], 20, SAME)
        check(share < SAME, "%s drawn again after a minimise and restore (%.4f differ)" % (last, share))
    closebutton(window)
    ending(proc, "the close button ends the program cleanly")


def main():
    program, manifest = sys.argv[1], sys.argv[2]
    steps = walk(manifest)
    pictures = headless(program, steps)
    if len(pictures) < sum(1 for s in steps if s[0] == "see"):
        return

    def body(proc, window, manager):
        try:
            play(proc, window, manager, steps, pictures)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
    managed(program, body)


main()
finish()
