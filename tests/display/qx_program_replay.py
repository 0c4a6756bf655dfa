#!/usr/bin/env python3
"""The program's own loop on the headless back end, driven by a recording.

Runs the program with QX_INPUT_REPLAY set to a recording that sends the
program to the background and back (the display is given up and restored
with a new, black back buffer) and moves the mouse late, and with every
presented frame written as a PNG (QX_HEADLESS_DUMP). The program must run as
long as the recording lasts (every frame up to its last event) and
draw its start screen in every frame it presents, after the restore too.
Prints one line per check and "N passed, N failed" at the end.
Usage: qx_program_replay.py program
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image

from qx_display_common import BARS, check, finish, near, rgb

MOVE_FRAME = 40


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        frames = os.path.join(folder, "frames")
        os.mkdir(frames)
        recording = os.path.join(folder, "input.txt")
        with open(recording, "w") as f:
            f.write("# away and back, a move far later, and a last event that moves nothing\n")
            f.write("5 deactivate\n9 activate\n%d motion 8 0\n%d motion 0 0\n" % (MOVE_FRAME, MOVE_FRAME + 4))
        env = dict(os.environ, QX_DRIVER="headless", QX_INPUT_REPLAY=recording, QX_HEADLESS_DUMP=frames,
                   XDG_DATA_HOME=folder)
        for name in ("QX_INPUT_RECORD", "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
            env.pop(name, None)
        proc = subprocess.run([program], env=env, cwd=folder, capture_output=True, text=True, timeout=120)
        check(proc.returncode == 0, "the program ends cleanly (%d): %s" % (proc.returncode, proc.stdout.strip()))
        shots = sorted(os.listdir(frames))
        check(len(shots) > 6, "frames presented before and after the restore: %d" % len(shots))
        if not shots:
            return
        blank = []
        for shot in shots:
            image = Image.open(os.path.join(frames, shot)).convert("RGB")
            w, h = image.size
            bars = [image.getpixel(((2 * i + 1) * w // 16, h - 4)) for i in range(8)]
            if not all(near(got, rgb(c)) for got, c in zip(bars, BARS)):
                blank.append(shot)
        check(not blank, "every frame shows the start screen; not: %s" % blank[:5])
        # Without the recording the headless run stops after three frames;
        # with it, every frame up to the last event is presented (less the
        # four spent in the background).
        check(len(shots) >= MOVE_FRAME,
              "the recording played to its end (%d frames, its last events at frame %d)" % (len(shots), MOVE_FRAME + 4))

main()
finish()
