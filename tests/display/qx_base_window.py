#!/usr/bin/env python3
"""The demo level in a real X window (run under xvfb-run) against the
headless back end.

The probe runs the demo level to tick 12 on the headless back end
and writes that frame; then in a window on the sdl back end, where it writes
its frame again and keeps presenting it. Both frames must be the same words
and show the rooms and the walkers (many colours, the red and the blue walker among them), and the
window's screenshot must show that frame.
Prints one line per check and "N passed, N failed" at the end.
Usage: qx_world3d_window.py probe
"""
import os
import subprocess
import sys
import tempfile
import time

from qx_display_common import check, findwindow, finish, headless_env, showing, wordsfile, wordspicture

SIZE = (640, 480)
SAME = 0.0005


def main():
    probe = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        headless = os.path.join(folder, "headless.raw")
        done = subprocess.run([probe, headless], env=headless_env(folder), capture_output=True, text=True,
                              timeout=60)
        want = wordsfile(headless, SIZE) if done.returncode == 0 else None
        check(want is not None, "headless: the frame written: %s" % done.stdout.strip()[-200:])
        if want is None:
            return
        colours = len(set(want))
        lit = sum(1 for w in want if w != 0)
        check(colours > 50 and lit > SIZE[0] * SIZE[1] // 2,
              "headless: the rooms drawn, %d pixels in %d colours" % (lit, colours))
        # The walkers' own colours: strongly red and strongly blue pixels.
        red = sum(1 for w in want if (w >> 11) >= 20 and ((w >> 5) & 63) < 24 and (w & 31) < 12)
        blue = sum(1 for w in want if (w & 31) >= 20 and (w >> 11) < 12 and ((w >> 5) & 63) < 40)
        check(red > 200 and blue > 200, "headless: both walkers drawn, %d red and %d blue pixels" % (red, blue))
        windowed = os.path.join(folder, "window.raw")
        env = dict(os.environ, QX_DRIVER="sdl", QX_NO_MESSAGEBOX="1", XDG_DATA_HOME=folder, SDL_AUDIODRIVER="dummy")
        proc = subprocess.Popen([probe, windowed], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True)
        try:
            window = findwindow("^qx_base_probe$")
            check(window is not None, "window: opened")
            if window is None:
                return
            end = time.time() + 30
            while not os.path.exists(windowed) and time.time() < end:
                time.sleep(0.1)
            time.sleep(0.5)
            got = wordsfile(windowed, SIZE)
            check(got == want, "window: the frame drawn is the headless frame, word for word")
            size, share = showing(window, wordspicture(want, SIZE), 30, SAME)
            check(size == SIZE, "window: 640 x 480: %s" % (size,))
            check(share < SAME, "window: the screenshot shows the headless frame (%.4f differ)" % share)
            open(windowed + ".stop", "w").close()
            try:
                proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                pass
            check(proc.returncode == 0, "window: the probe ended by itself (%s)" % proc.returncode)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()


main()
finish()
