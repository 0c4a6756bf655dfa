#!/usr/bin/env python3
"""The finished game kept when the window is closed after the last
puzzle, in a real X window (run under xvfb-run) under a window manager.

Level 12 starts as the flow leaves it before the briefing at headquarters
(story byte 23, items 10, 22 and 27 held, saved to disk). A player clicks
through the opening, clicks the scanner, clicks through its intro card and
solves the sliding puzzle by the fewest slides, each click once the board
takes presses again (the level probe prints the board). Then the window is
closed by its close button: in the first case while the closing story's
video call shows, in the second in the credits, after the call was hung up
by its buttons and the ending clicked through. A restart from the same
folder reads the profile back: story byte 25, the score of the puzzle
(300) and level 12 done. The screenshot of the moment before the close
must show the game's picture at its mode, not black, and differ from the
puzzle's.
Prints one line per check and "N passed, N failed" at the end.
Usage: ge_ending_window.py probe archive manifest
"""
import os
import subprocess
import sys
import tempfile
import time
from collections import deque

from qx_display_common import (check, closebutton, differing, findwindow, finish, hangupcall, headless_env, levelprobe,
                               press, screenshot, until, windowmanaged, zones)

MODE = (1024, 768)
# Where a line or a picture is clicked away: no zone of headquarters there,
# outside the puzzle's board, below the item bar's band.
ASIDE = (1018, 762)
# The puzzle's cell k: 288 x 160 from (80 + 288 column, 144 + 160 row).
def cell(k):
    return (80 + 288 * (k % 3) + 144, 144 + 160 * (k // 3) + 80)


SOLVED = tuple(range(9))
START = ["12", "23", "10", "22", "27"]
PUZZLEPOINTS = 300


def solve(board):
    """The cells to click, in order, that take the board to the solved
    layout by the fewest slides (8 is the empty cell)."""
    start = tuple(board)
    came = {start: None}
    todo = deque([start])
    while todo and SOLVED not in came:
        b = todo.popleft()
        empty = b.index(8)
        for k in range(9):
            if abs(k % 3 - empty % 3) + abs(k // 3 - empty // 3) != 1:
                continue
            n = list(b)
            n[k], n[empty] = n[empty], n[k]
            n = tuple(n)
            if n not in came:
                came[n] = (b, k)
                todo.append(n)
    clicks, b = [], SOLVED
    while b != start:
        b, k = came[b]
        clicks.append(k)
    return clicks[::-1]


def slid(board, k):
    n = list(board)
    empty = n.index(8)
    n[k], n[empty] = n[empty], n[k]
    return n


def solvepuzzle(probe, window, what):
    """The puzzle solved by clicks: whether every slide was taken."""
    line = until(probe, window, "board ", seconds=60)
    check(line is not None, "%s: the sliding puzzle takes presses" % what)
    if line is None:
        return None
    board = [int(w) for w in line.split()[1:]]
    clicks = solve(board) or [5, 8]  # a board left solved is noticed only after a slide
    for n, k in enumerate(clicks):
        press(window, cell(k))
        board = slid(board, k)
        if n + 1 == len(clicks):
            break
        line = until(probe, window, "board ", seconds=20)
        if line is None or [int(w) for w in line.split()[1:]] != board:
            check(False, "%s: slide %d of %d taken: %s" % (what, n + 1, len(clicks), line))
            return None
    check(True, "%s: the puzzle solved in %d slides" % (what, len(clicks)))
    return screenshot(window)


def hangup(probe, window, what):
    """The call's lines taken by its next button, then the close button;
    whether the credits came after the ending, clicked through."""
    hangupcall(probe, window, ASIDE)
    line = until(probe, window, "credits ", ASIDE)
    check(line is not None, "%s: the credits shown after the call hung up and the ending" % what)
    return line is not None


def restart(probe, archive, folder):
    """The profile record read back by a restart in the folder."""
    done = subprocess.run([probe, archive, "saved"], env=headless_env(folder), cwd=folder, capture_output=True,
                          text=True, timeout=60)
    for line in done.stdout.splitlines():
        if line.startswith("saved "):
            return line
    return done.stdout.strip()[-200:]


def closing(probe, archive, incredits):
    what = "closed in the credits" if incredits else "closed in the closing story"
    with tempfile.TemporaryDirectory() as folder, levelprobe(probe, archive, folder, *START) as game:
        window = findwindow("^Zerlan$")
        check(window is not None, "%s: the window opened" % what)
        if window is None:
            return
        playing = until(game, window, "playing pages/usa12.pge", ASIDE)
        check(playing is not None, "%s: headquarters played after the opening" % what)
        if playing is None:
            return
        press(window, zones(sys.argv[3])[("pages/usa12.pge", "scanner")])
        if until(game, window, "shown ge_minigame_taquin", ASIDE) is None:
            check(False, "%s: the scanner's puzzle shown" % what)
            return
        puzzle = solvepuzzle(game, window, what)
        if puzzle is None:
            return
        if incredits:
            if not hangup(game, window, what):
                return
        elif until(game, window, "shown ge_cellular", ASIDE) is None:
            check(False, "%s: the closing story's call shown" % what)
            return
        time.sleep(0.3)
        last = screenshot(window)
        check(last.size == MODE and last.getbbox() is not None and differing(last, puzzle) > 0.2,
              "%s: the window shows the %s at %s before the close (%.2f differ from the puzzle)" %
              (what, "credits" if incredits else "call", last.size, differing(last, puzzle)))
        closebutton(window)
        try:
            game.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            pass
        ended = [l for l in game.every if l.startswith("story ")]
        check(game.proc.returncode == 0 and not ended,
              "%s: the close ended the program at once (%s, %s)" % (what, game.proc.returncode, ended))
        saved = restart(probe, archive, folder)
        want = "saved story 25 score %d level12 1" % PUZZLEPOINTS
        check(saved == want, "%s: a restart reads the finished game back: %s" % (what, saved))


def main():
    probe, archive = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with windowmanaged():
        for incredits in (False, True):
            closing(probe, archive, incredits)


main()
finish()
