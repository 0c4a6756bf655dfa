#!/usr/bin/env python3
"""What the game costs while it waits: the processor time its process
takes over some seconds on a screen where the player does nothing, in a
real window (run it under xvfb-run on a machine without a display).

The game tests' whole-game run writes its input recording and its
player's steps; each screen measured is the game's state just before one
of those steps, reached by replaying the recording cut there into the
program's window (the sdl back end runs on the recording's clock, then on
the wall clock once it runs out, as a player's game). From the line that
says the recording ran out, a settling pause, then the process's user and
system time (all its threads) over the seconds measured, as a share of one
core. Each program given (label=path: the same game built before and after
a change) is measured on every screen several times; the medians are
printed side by side.

Usage: ge_idle_bench.py game_tests label=program [label=program ...]
       [--seconds N] [--runs N] [--cores LIST] [--screens name,name]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "display"))
from qx_display_common import recordwholegame  # noqa: E402

# name: (the step the screen waits for, which one of that name (0 the
# first), frames before it), or (step, which, "over"): the screen with the
# pointer left over what the step clicks (the recording cut at the step's
# press, the pointer's move there kept). The screens are those of the
# game's start and first level, which a window replays in a few minutes;
# later ones can be named the same way (--screens).
SCREENS = {
    "title": ("title", 0, 2),                       # the title screen, still
    "level 1 room": ("pages/hoteladam.pge table", 0, 2),
    "level 1 room pointer on the table": ("pages/hoteladam.pge table", 0, "over"),
    "level 1 minigame": ("ge_minigame_n01_mg01", 0, 2),
    "world map strip turning": ("briefing 2", 0, 120),
    # The first briefing's page, still (its onward button is pressed three
    # frames before the step).
    "briefing page": ("briefing 2", 0, 4),
    "level 5 panel": ("ge_minigame_n05_mg03", 0, 2),
    "climbing minigame": ("climb", 0, 2),
    "credits": ("credits", 0, 2),
}
DEFAULT = ["title", "level 1 room", "level 1 room pointer on the table", "level 1 minigame",
           "world map strip turning", "briefing page"]
SETTLE = 2.0
CLK_TCK = os.sysconf("SC_CLK_TCK")


def readsteps(path):
    steps = []
    with open(path) as f:
        for line in f:
            poll, _, name = line.rstrip("\n").split(" ", 2)
            steps.append((int(poll), name))
    return steps


def pressof(recording, poll):
    """The poll of the last press at or before the poll."""
    presses = [0]
    with open(recording) as f:
        for line in f:
            words = line.split()
            if not line.startswith("#") and len(words) > 1 and words[1] == "buttondown" and int(words[0]) <= poll:
                presses.append(int(words[0]))
    return max(presses)


def cutframe(steps, recording, step, which, before):
    """Where the recording is cut, and whether the pointer's move at that
    frame is kept."""
    polls = [poll for poll, name in steps if name == step]
    if len(polls) <= which:
        return None, False
    if before == "over":
        return pressof(recording, polls[which]), True
    return polls[which] - before, False


def cut(recording, frame, path, keepmove=False):
    """The recording's events before the frame (its header kept), and the
    pointer's moves at the frame when asked."""
    with open(recording) as f, open(path, "w") as out:
        for line in f:
            if line.startswith("#"):
                out.write(line)
                continue
            poll, event = line.split(" ", 2)[:2]
            if int(poll) < frame or (keepmove and int(poll) == frame and event == "motion"):
                out.write(line)


def cputime(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def idle(program, recording, seconds, cores, folder):
    """The share of a core the program takes on the screen the recording
    ends on; the seconds the replay took to reach it."""
    env = dict(os.environ, QX_NO_MESSAGEBOX="1", XDG_DATA_HOME=folder, QX_INPUT_REPLAY=recording)
    env.pop("QX_DRIVER", None)
    command = (["taskset", "-c", cores] if cores else []) + [program]
    start = time.time()
    proc = subprocess.Popen(command, env=env, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True)
    ranout = threading.Event()

    def read():
        for line in proc.stdout:
            if "ran out at frame" in line:
                ranout.set()

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    try:
        while not ranout.wait(1.0):
            if proc.poll() is not None:
                return None, time.time() - start
        reached = time.time() - start
        time.sleep(SETTLE)
        before, at = cputime(proc.pid), time.time()
        time.sleep(seconds)
        used, spent = cputime(proc.pid) - before, time.time() - at
        return 100.0 * used / spent, reached
    finally:
        proc.kill()
        proc.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tests")
    parser.add_argument("programs", nargs="+", help="label=path")
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--cores", default="", help="taskset's list, e.g. 0,1")
    parser.add_argument("--screens", default=",".join(DEFAULT))
    args = parser.parse_args()
    programs = [p.split("=", 1) for p in args.programs]
    screens = [s for s in args.screens.split(",") if s]
    for s in screens:
        if s not in SCREENS:
            sys.exit("no screen %r (%s)" % (s, ", ".join(SCREENS)))
    folder = tempfile.mkdtemp(prefix="ge_idle_bench.")
    try:
        kept = os.path.join(folder, "recorded")
        os.mkdir(kept)
        recordwholegame(os.path.abspath(args.tests), kept)
        steps = readsteps(os.path.join(kept, "steps.txt"))
        results = {}
        for screen in screens:
            whole = os.path.join(kept, "whole.txt")
            frame, keepmove = cutframe(steps, whole, *SCREENS[screen])
            if frame is None:
                print("%s: its step is not in the recording" % screen)
                continue
            recording = os.path.join(folder, "cut.txt")
            cut(whole, frame, recording, keepmove)
            for label, program in programs:
                shares = []
                for run in range(args.runs):
                    work = os.path.join(folder, "run")
                    shutil.rmtree(work, ignore_errors=True)
                    os.mkdir(work)
                    share, reached = idle(os.path.abspath(program), recording, args.seconds, args.cores, work)
                    print("%s, %s, run %d: %s (reached in %.0f s)" %
                          (screen, label, run + 1, "ended early" if share is None else "%.1f%% of a core" % share,
                           reached), flush=True)
                    if share is not None:
                        shares.append(share)
                results[(screen, label)] = statistics.median(shares) if shares else None
        print("\nmedian share of a core over %.0f s idle, %d runs (%s):" %
              (args.seconds, args.runs, "cores " + args.cores if args.cores else "any core"))
        print("%-36s" % "screen" + "".join("%12s" % label for label, _ in programs))
        for screen in screens:
            cells = [results.get((screen, label)) for label, _ in programs]
            print("%-36s" % screen + "".join("%12s" % ("-" if c is None else "%.1f%%" % c) for c in cells))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


main()
