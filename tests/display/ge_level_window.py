#!/usr/bin/env python3
"""Level 1's start in a real X window (run under xvfb-run), step by step
against the headless back end.

The walk, written once as a table: the arrival line typed to its end and
clicked away, the hotel room, a click on the television, its line typed to
its end and clicked away, the hotel room again. The headless run plays it
as an input recording and writes the frames of its checkpoints; the probe
in a window under a window manager is played the same input by xdotool,
each step once the window shows the checkpoint before it, and every
screenshot must match the headless frame of that step.

A typed line's last characters change few pixels: a screenshot can match
the finished line but for them while the text still types, and a click
then only completes the text. So a line's checkpoint holds once the line's
box shows every pixel of the finished text, and only then is it clicked.
Prints one line per check and "N passed, N failed" at the end.
Usage: ge_level_window.py probe archive manifest
"""
import os
import sys
import time

from qx_display_common import (check, differing, finish, managed, point, replayed, screenshot, xdo, zones)

MODE = (1024, 768)
# Screenshots must match the headless frame but for this share of the
# pixels (a few hundred: the pointer).
SAME = 0.0005
EARLIER = 10
# The box of a dialogue line: its text typed in it, not one pixel apart.
LINEBOX = (25, 200, 631, 422)
# Where a line is clicked away: no zone of the hotel room there, below the
# band of the item bar.
ASIDE = (1010, 750)


def walk(manifest):
    """(what, frame, where, box): input steps at that poll of the headless
    run's input, checkpoints ("see", "line") taken from that presented
    frame; a "line" checkpoint also wants the line's box exact."""
    television = zones(manifest)[("pages/hoteladam.pge", "television")]
    return [
        ("corner", 2, None),
        ("line", 150, "the arrival line typed"),
        ("click", 260, ASIDE),
        ("see", 280, "the hotel room"),
        ("click", 600, television),
        ("line", 480, "the television's line typed"),
        ("click", 900, ASIDE),
        ("see", 600, "the hotel room after the line"),
    ]


def recording(steps):
    lines, seen, x, y = [], [], 0, 0
    for what, frame, where in steps:
        if what == "corner":
            lines.append("%d motion -4000 -4000" % frame)
        elif what in ("see", "line"):
            seen.append((where, frame, frame - EARLIER))
            continue
        if where:
            lines.append("%d motion %d %d" % (frame - 2, 2 * (where[0] - x), 2 * (where[1] - y)))
            x, y = where
        if what == "click":
            lines += ["%d buttondown 0" % frame, "%d buttonup 0" % (frame + 1)]
    lines.append("%d close" % (max(s[1] for s in steps) + 400))
    return "\n".join(lines) + "\n", seen


def headless(probe, archive, steps):
    script, seen = recording(steps)
    done, pictures = replayed([probe, archive], script, seen, SAME)
    check(done.returncode == 0, "headless: the walk ended at its close (%d)" % done.returncode)
    return pictures


def matching(window, reference, box, seconds=30):
    """Screenshots until the window shows the reference (less than SAME of
    the pixels differing and, with a box, none in it): the size and the
    shares differing, seen last."""
    end = time.time() + seconds
    while True:
        image = screenshot(window)
        share = differing(image, reference)
        inside = differing(image.crop(box), reference.crop(box)) if box and image.size == MODE else 0.0
        if (share < SAME and inside == 0.0) or time.time() > end:
            return image.size, share, inside
        time.sleep(0.05)


def play(proc, window, steps, pictures):
    end = time.time() + 30
    while screenshot(window).getbbox() is None and time.time() < end:
        time.sleep(0.1)
    for what, _, where in steps:
        if what == "corner":
            point(window, 0, 0, MODE)
        elif what in ("see", "line"):
            size, share, inside = matching(window, pictures[where], LINEBOX if what == "line" else None)
            check(size == MODE, "the window shows the 1024 x 768 mode: %s" % (size,))
            check(share < SAME and inside == 0.0, "%s as the headless run shows it (%.4f of the pixels differ, "
                  "%.4f in the line's box)" % (where, share, inside))
            if share >= SAME or inside:
                return
        else:
            point(window, where[0], where[1], MODE)
            before = screenshot(window)
            xdo("click", "--window", window, "1")
            end = time.time() + 5
            while differing(screenshot(window), before) == 0 and time.time() < end:
                time.sleep(0.05)


def main():
    probe, archive, manifest = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3]
    steps = walk(manifest)
    pictures = headless(probe, archive, steps)
    if len(pictures) < sum(1 for s in steps if s[0] in ("see", "line")):
        return

    def body(proc, window, manager):
        try:
            play(proc, window, steps, pictures)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()

    managed([probe, archive], body)


main()
finish()
