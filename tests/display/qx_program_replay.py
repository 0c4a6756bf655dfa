#!/usr/bin/env python3
"""The program's own loop on the headless back end, driven by a recording.

Runs the program with QX_INPUT_REPLAY set to a recording that clicks
through the two logos to the language page, sends the program to the
background and back there (the display is given up and restored, its
picture put back), moves the mouse late and closes the window, and
with every presented frame written as a PNG (QX_HEADLESS_DUMP). The program
must play the recording to its end and end cleanly on the close, draw every
frame it presents, and show the language page again after the restore. Then,
with the save folder's lock held by this process, a second copy is started
with the same recording: it must say so and end with a failure status.
Prints one line per check and "N passed, N failed" at the end.
Usage: qx_program_replay.py program
"""
import fcntl
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops

from qx_display_common import check, finish, headless_env

# The language page's buttons slide in for 400 ms of frames of about 7 ms.
AWAY, BACK, MOVE, CLOSE = 100, 104, 120, 130


def differing(a, b):
    """The share of pixels that differ between two pictures of one size."""
    diff = ImageChops.difference(a, b).convert("L").point(lambda v: 255 if v else 0)
    return diff.histogram()[255] / float(a.size[0] * a.size[1])


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        frames = os.path.join(folder, "frames")
        os.mkdir(frames)
        recording = os.path.join(folder, "input.txt")
        with open(recording, "w") as f:
            f.write("# a click through each logo, away and back on the language page, a move, the close\n")
            f.write("3 buttondown 0\n4 buttonup 0\n8 buttondown 0\n9 buttonup 0\n")
            f.write("%d deactivate\n%d activate\n%d motion 8 0\n%d close\n" % (AWAY, BACK, MOVE, CLOSE))
        env = headless_env(folder, QX_INPUT_REPLAY=recording, QX_HEADLESS_DUMP=frames)
        proc = subprocess.run([program], env=env, cwd=folder, capture_output=True, text=True, timeout=120)
        check(proc.returncode == 0, "the close ends the program cleanly (%d)" % proc.returncode)
        shots = sorted(os.listdir(frames))
        # Every frame up to the close is presented, less the four spent in
        # the background.
        check(len(shots) >= CLOSE - 6, "the recording played to its end (%d frames, the close at frame %d)" %
              (len(shots), CLOSE))
        if len(shots) < CLOSE - 6:
            return
        images = [Image.open(os.path.join(frames, s)).convert("RGB") for s in shots]
        blank = [s for s, image in zip(shots, images) if image.getbbox() is None]
        check(not blank, "every presented frame is drawn; black: %s" % blank[:5])
        # The language page before going away and after coming back (before
        # the move): the same picture, but for the pointer.
        before, after = images[AWAY - 6], images[BACK]
        share = differing(before, after)
        check(share < 0.01, "the language page drawn again after the restore (%.4f of the pixels differ)" % share)
        # Both are drawn over the same night-blue backdrop: the emblem and the
        # words differ, a good part of the screen but not most of it.
        share = differing(images[12], images[2])
        check(share > 0.05, "the logo and the language page are different pictures (%.4f differ)" % share)
        second_copy(program, folder, env)


def second_copy(program, folder, env):
    saves = os.path.join(folder, os.path.basename(program))
    with open(os.path.join(saves, "morvatin.lock"), "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        proc = subprocess.run([program], env=env, cwd=folder, capture_output=True, text=True, timeout=120)
    check(proc.returncode == 1, "a second copy on a locked save folder fails (%d)" % proc.returncode)
    check("another copy of the game is running" in proc.stderr, "it says why: %r" % proc.stderr[-300:])


main()
finish()
