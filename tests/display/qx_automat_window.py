#!/usr/bin/env python3
"""The demo level with a player and three automats, headless from an input
recording and in a real X window (run under xvfb-run) with the same keys
through xdotool.

The probe plays three segments (Up held, Up and Left held, no key), each
started once the keyboard holds its keys, and writes a frame at the end of
each (a checkpoint). Headless, an input recording presses the keys: the
player must walk in the first two segments and turn in the second, and the
automats must have taken the player for their target and be after it (a
chasing, turning, way or fighting state). In the window, xdotool presses
the same keys: each checkpoint's frame must be the headless one word for
word, and the window's screenshot must show it.
Prints one line per check and "N passed, N failed" at the end.
Usage: qx_automat_window.py probe
"""
import os
import re
import subprocess
import sys
import tempfile

from qx_display_common import check, finish, findwindow, headless_env, showing, wordsfile, wordspicture, xdo

SIZE = (640, 480)
SAME = 0.0005
UP, LEFT = 0x148, 0x14B
# Per segment: the keys going down and up, at frames far enough apart that
# the probe waits for each segment's keys.
RECORDING = "5 keydown %d\n45 keydown %d\n85 keyup %d\n85 keyup %d\n" % (UP, LEFT, UP, LEFT)
XKEYS = [(["Up"], []), (["Left"], []), ([], ["Up", "Left"])]
HUNTING = {5, 6, 7, 8, 9}


def checkpoints(text):
    """Per checkpoint: the player's x, z and heading, and the automats'
    (state, target) pairs."""
    out = []
    for line in text.splitlines():
        m = re.match(r"checkpoint (\d+) crc \w+ player (\S+) (\S+) heading (-?\d+)(.*)", line)
        if m:
            automats = [(int(s), int(t)) for s, t in re.findall(r"state (-?\d+) target (-?\d+)", m.group(5))]
            out.append((float(m.group(2)), float(m.group(3)), int(m.group(4)), automats))
    return out


def main():
    probe = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        recording = os.path.join(folder, "keys.txt")
        with open(recording, "w") as f:
            f.write(RECORDING)
        headless = os.path.join(folder, "headless.raw")
        done = subprocess.run([probe, headless], env=headless_env(folder, QX_INPUT_REPLAY=recording),
                              capture_output=True, text=True, timeout=120)
        points = checkpoints(done.stdout)
        check(done.returncode == 0 and len(points) == 3,
              "headless: three checkpoints written: %s" % done.stdout.strip()[-300:])
        if len(points) != 3:
            return
        wants = [wordsfile("%s.%d" % (headless, s), SIZE) for s in range(3)]
        check(all(w is not None for w in wants), "headless: every checkpoint frame is whole")
        (x0, z0, h0, _), (x1, z1, h1, _), (x2, z2, h2, automats) = points
        check(abs(x0 - (-60.0)) > 5 and abs(x1 - x0) + abs(z1 - z0) > 5,
              "headless: the player walked in both segments (%.1f %.1f, %.1f %.1f)" % (x0, z0, x1, z1))
        check(h1 != h0 and h2 == h1, "headless: it turned only with Left held (%d, %d, %d)" % (h0, h1, h2))
        check(len(automats) == 3 and all(t == 0 and s in HUNTING for s, t in automats),
              "headless: the three automats are after the player: %s" % automats)
        check(len(set(wants[0])) > 50 and wants[0] != wants[1] != wants[2], "headless: the checkpoints differ")

        windowed = os.path.join(folder, "window.raw")
        env = dict(os.environ, QX_DRIVER="sdl", QX_NO_MESSAGEBOX="1", XDG_DATA_HOME=folder, SDL_AUDIODRIVER="dummy")
        proc = subprocess.Popen([probe, windowed], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True)
        try:
            window = findwindow("^qx_automat_probe$")
            check(window is not None, "window: opened")
            if window is None:
                return
            xdo("windowactivate", "--sync", window)
            # The desktop's pointer away from the window: over it, the
            # game's pointer would be drawn into the frames.
            xdo("mousemove", "1270", "1010")
            for line in proc.stdout:
                m = re.match(r"(waiting|checkpoint) (\d+)", line)
                if not m:
                    continue
                s = int(m.group(2))
                if m.group(1) == "waiting":
                    down, up = XKEYS[s]
                    for key in down:
                        xdo("keydown", "--window", window, key)
                    for key in up:
                        xdo("keyup", "--window", window, key)
                    continue
                got = wordsfile("%s.%d" % (windowed, s), SIZE)
                check(got == wants[s], "window: checkpoint %d is the headless frame, word for word" % s)
                shown, share = showing(window, wordspicture(wants[s], SIZE), 30, SAME)
                check(share < SAME, "window: checkpoint %d's screenshot shows it (%.4f differ, %s)" % (s, share, shown))
                open("%s.%d.go" % (windowed, s), "w").close()
            proc.wait(timeout=30)
            check(proc.returncode == 0, "window: the probe ended by itself (%s)" % proc.returncode)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()


main()
finish()
