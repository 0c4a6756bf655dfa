#!/usr/bin/env python3
"""The textured cube in a real X window (run under xvfb-run) against the
headless back end.

The probe spins the Gouraud-textured crate to the cube test's fixed angle on
the headless back end and writes that frame; then in a window on the sdl
back end, where it writes its frame again and keeps presenting it. Both
frames must be the same words, show a textured cube (many colours over the
background), and the window's screenshot must show that frame. With
palettised and with 16-bit textures.
Prints one line per check and "N passed, N failed" at the end.
Usage: qx_texcube_window.py probe
"""
import os
import subprocess
import sys
import tempfile

from qx_display_common import check, findwindow, finish, headless_env, sdl_env, windowframe, wordsfile

SIZE = (640, 480)
SAME = 0.0005


def one(probe, textures, folder):
    headless = os.path.join(folder, "headless-%s.raw" % textures)
    done = subprocess.run([probe, headless, textures], env=headless_env(folder), capture_output=True, text=True,
                          timeout=60)
    want = wordsfile(headless, SIZE) if done.returncode == 0 else None
    check(want is not None, "headless (%s): the frame written: %s" % (textures, done.stdout.strip()[-200:]))
    if want is None:
        return
    background = want[0]
    colours = len(set(want))
    cube = sum(1 for w in want if w != background)
    check(colours > 200 and cube > 20000,
          "headless (%s): a textured cube, %d pixels in %d colours" % (textures, cube, colours))
    windowed = os.path.join(folder, "window-%s.raw" % textures)
    proc = subprocess.Popen([probe, windowed, textures], env=sdl_env(folder), stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True)
    try:
        window = findwindow("^qx_texcube_probe %s$" % textures)
        check(window is not None, "window (%s): opened" % textures)
        if window is None:
            return
        windowframe(window, windowed, want, SIZE, SAME, "window (%s)" % textures)
        open(windowed + ".stop", "w").close()
        try:
            proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            pass
        check(proc.returncode == 0, "window (%s): the probe ended by itself (%s)" % (textures, proc.returncode))
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def main():
    probe = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        for textures in ("0", "16"):
            one(probe, textures, folder)


main()
finish()
