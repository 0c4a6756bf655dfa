#!/usr/bin/env python3
"""The level editor in a real X window (run under xvfb-run) against the
headless back end.

The probe loads a fixture level, draws one frame of the editor's view in
view mode 0 and then runs the move loop. Played headless from an input
recording (the pointer placed, one left-button drag of 40 pixels, Escape),
then on the sdl back end with the same input through xdotool: the view
frame is drawn word for word alike, the window's screenshot shows it, and
both runs end with status 0 and the same camera angles (the drag turned the
camera).
Prints one line per check and "N passed, N failed" at the end.
Usage: qx_editor_window.py probe
"""
import os
import subprocess
import sys
import tempfile
import time

from qx_display_common import check, findwindow, finish, headless_env, showing, wordsfile, wordspicture, xdo

SIZE = (1024, 768)
SAME = 0.0005
# The pointer placed while the view frame shows, then, in the move loop, the
# left button down, a move of 40 pixels to the right, the button up, and
# Escape once the turn has died down.
RECORDING = """# the pointer placed, a drag of 40 pixels, Escape
3 position 500 400
20 buttondown 0
21 position 540 400
22 buttonup 0
60 keydown 1
60 char 27
61 keyup 1
"""


def angles(output):
    for line in output.splitlines():
        if line.startswith("angles "):
            return tuple(int(v) for v in line.split()[1:])
    return None


def main():
    probe = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        recording = os.path.join(folder, "input.txt")
        with open(recording, "w") as f:
            f.write(RECORDING)
        headless = os.path.join(folder, "headless.raw")
        done = subprocess.run([probe, headless], env=headless_env(folder, QX_INPUT_REPLAY=recording), cwd=folder,
                              capture_output=True, text=True, timeout=120)
        check(done.returncode == 0, "headless: the probe ended with status 0 (%d): %s" %
              (done.returncode, (done.stdout + done.stderr).strip()[-300:]))
        want = wordsfile(headless, SIZE)
        check(want is not None and len(set(want)) > 5, "headless: the view frame written")
        turned = angles(done.stdout)
        # The probe starts at pitch -400 and yaw 0: a drag to the right
        # turns the camera left, the pitch stays.
        check(turned is not None and turned[0] == -400 and turned[1] < 0 and turned[2] == 0,
              "headless: the drag turned the camera sideways: %s" % (turned,))
        if want is None:
            return

        windowed = os.path.join(folder, "window.raw")
        env = dict(os.environ, QX_DRIVER="sdl", QX_NO_MESSAGEBOX="1", XDG_DATA_HOME=folder, SDL_AUDIODRIVER="dummy")
        env.pop("QX_INPUT_REPLAY", None)
        proc = subprocess.Popen([probe, windowed], env=env, cwd=folder, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True)
        try:
            window = findwindow("^qx_editor_probe$")
            check(window is not None, "window: opened")
            if window is None:
                return
            end = time.time() + 30
            while not os.path.exists(windowed) and time.time() < end:
                time.sleep(0.1)
            time.sleep(0.5)
            check(wordsfile(windowed, SIZE) == want, "window: the view frame drawn is the headless frame, word for word")
            shown, share = showing(window, wordspicture(want, SIZE), 30, SAME)
            check(shown == SIZE and share < SAME,
                  "window: the screenshot shows the headless frame (%s, %.4f differ)" % (shown, share))
            xdo("mousemove", "--window", window, "500", "400")
            time.sleep(0.5)
            open(windowed + ".go", "w").close()
            time.sleep(0.5)
            xdo("mousedown", "--window", window, "1")
            time.sleep(0.3)
            xdo("mousemove", "--window", window, "540", "400")
            time.sleep(0.3)
            xdo("mouseup", "--window", window, "1")
            time.sleep(1.0)
            xdo("key", "--window", window, "Escape")
            try:
                output, _ = proc.communicate(timeout=30)
            except subprocess.TimeoutExpired:
                proc.kill()
                output, _ = proc.communicate()
            check(proc.returncode == 0, "window: the probe ended with status 0 (%s)" % proc.returncode)
            check(angles(output) == turned, "window: the same camera angles: %s and %s" % (angles(output), turned))
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()


main()
finish()
