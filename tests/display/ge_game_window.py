#!/usr/bin/env python3
"""The whole game replayed into the program's real window (run under
xvfb-run).

The game tests' whole-game run played by the program's rules writes its
input recording, its save file and where its player's steps were taken
(QX_WHOLE_GAME_OUTPUT). Each country's moment is its first scene: the
frame a few frames before the player's first step in it (after the
briefing of levels 2 to 12, after "startgame" for level 1), and the
finale's is its credits. The program replays the recording headless
(its frames of those moments kept, each settled: equal to the frame a few
before) and then into a window on the sdl back end, whose clock follows
the recording's frames as the headless one does. While the window plays,
it is screenshot over and over: every country's scene must be seen in it,
in the order of the game, as the headless run shows it, and the window's
save file must equal the headless run's byte for byte.
Prints one line per check and "N passed, N failed" at the end.
Usage: ge_game_window.py game_tests program
"""
import os
import subprocess
import sys
import tempfile
import time

from qx_display_common import (check, differing, finish, findwindow, headless_env, recordwholegame, screenshot,
                               settled)

SAVE = "morvatin_zerlan.sav"
MODE = (1024, 768)
# A moment is this many presented frames before the step; settled when the
# frame SETTLE before it shows the same.
BEFORE = 6
SETTLE = 6
# Steps that only check the state a level starts with: no scene of its own.
CHECKS = ("the score on entry", "the items on entry")
# The share of pixels a screenshot may differ by from the headless frame
# (the scenes' small animations; the pointer).
SAME = 0.02


def moments(steps):
    """[(country, presented frame)]: the first scene of levels 1 to 12 (the
    frames before the first step taken in it) and the finale's credits,
    from the player's steps (poll, presented, name)."""
    found, after = [], {"startgame": 1}
    for level in range(2, 13):
        after["briefing %d" % level] = level
    waiting = None
    for poll, presented, name in steps:
        if waiting is not None and name not in after and name not in CHECKS:
            found.append(("level %d" % waiting, presented - BEFORE))
            waiting = None
        if name in after and (name != "startgame" or not found):
            waiting = after[name]
        if name == "credits":
            found.append(("the finale's credits", presented - BEFORE))
    return found


def readsteps(path):
    steps = []
    with open(path) as f:
        for line in f:
            poll, presented, name = line.rstrip("\n").split(" ", 2)
            steps.append((int(poll), int(presented), name))
    return steps


def record(tests, kept):
    recordwholegame(tests, kept)
    return all(os.path.exists(os.path.join(kept, n)) for n in ("whole.txt", "steps.txt", SAVE))


def headless(program, recording, folder, wanted):
    """The headless replay: its save file's bytes and {country: picture}."""
    frames = os.path.join(folder, "frames")
    os.mkdir(frames)
    numbers = sorted({n for _, at in wanted for n in (at, at - SETTLE)})
    env = headless_env(folder, QX_INPUT_REPLAY=recording, QX_HEADLESS_DUMP=frames,
                       QX_HEADLESS_DUMPFRAMES=",".join(map(str, numbers)))
    start = time.time()
    run = subprocess.run([program], env=env, cwd=folder, capture_output=True, text=True, timeout=900)
    check(run.returncode == 0, "headless: the program replayed the game to its close in %.1f s (%d)" %
          (time.time() - start, run.returncode))
    pictures = settled(frames, [(name, at, at - SETTLE) for name, at in wanted], SAME, 0.2)
    path = os.path.join(folder, "zerlan", SAVE)
    return (open(path, "rb").read() if os.path.exists(path) else None), pictures


def window(program, recording, folder, wanted, pictures):
    """The replay into the window: each country's scene looked for in turn
    while it plays; the window's save file's bytes."""
    env = dict(os.environ, QX_NO_MESSAGEBOX="1", XDG_DATA_HOME=folder, QX_INPUT_REPLAY=recording)
    env.pop("QX_DRIVER", None)
    start = time.time()
    proc = subprocess.Popen([program], env=env, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True)
    found = findwindow("^Zerlan$")
    check(found is not None, "the program's window opened, titled \"Zerlan\"")
    names = [name for name, _ in wanted if name in pictures]
    seen, best = 0, 1.0
    while found is not None and seen < len(names) and proc.poll() is None:
        image = screenshot(found)
        if image.size != MODE:
            time.sleep(0.05)
            continue
        share = differing(image, pictures[names[seen]])
        best = min(best, share)
        if share < SAME:
            check(True, "window: %s as the headless run shows it (%.4f differ, %.0f s in)" %
                  (names[seen], share, time.time() - start))
            seen, best = seen + 1, 1.0
    for name in names[seen:]:
        check(False, "window: %s seen before the program ended (closest %.4f differ)" % (name, best))
        best = 1.0
    try:
        code = proc.wait(timeout=900)
    except subprocess.TimeoutExpired:
        proc.kill()
        code = None
    output = proc.stdout.read()
    check(code == 0, "window: the program replayed the game to its close in %.1f s (%s): %s" %
          (time.time() - start, code, output.strip()[-400:]))
    path = os.path.join(folder, "zerlan", SAVE)
    return open(path, "rb").read() if os.path.exists(path) else None


def main():
    tests, program = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as folder:
        kept = os.path.join(folder, "recorded")
        os.mkdir(kept)
        if not record(tests, kept):
            check(False, "the recording, the steps and the save file were kept")
            return
        recording = os.path.join(kept, "whole.txt")
        wanted = moments(readsteps(os.path.join(kept, "steps.txt")))
        check([name for name, _ in wanted] == ["level %d" % n for n in range(1, 13)] + ["the finale's credits"],
              "a moment for every country and the finale: %s" % wanted)
        os.mkdir(os.path.join(folder, "headless"))
        saved, pictures = headless(program, recording, os.path.join(folder, "headless"), wanted)
        with open(os.path.join(kept, SAVE), "rb") as f:
            check(saved == f.read(), "headless: the save file equals the in-process one")
        if len(pictures) < len(wanted):
            return
        os.mkdir(os.path.join(folder, "window"))
        mine = window(program, recording, os.path.join(folder, "window"), wanted, pictures)
        check(mine is not None and mine == saved, "window: the save file equals the headless one byte for byte "
              "(%s bytes)" % (len(mine) if mine else None))


main()
finish()
