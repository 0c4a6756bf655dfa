#!/usr/bin/env python3
"""The demo world in a real X window (run under xvfb-run) against the
headless back end.

The probe flies the demo world's route to tick 40 on the headless back end
and writes that frame; then in a window on the sdl back end, where it writes
its frame again and keeps presenting it. Both frames must be the same words
and show the rooms (many colours over the black background), and the
window's screenshot must show that frame.
Prints one line per check and "N passed, N failed" at the end.
Usage: qx_world3d_window.py probe
"""
import sys

from qx_display_common import check, finish, probe_against_headless

SIZE = (640, 480)
SAME = 0.0005


def rooms(want):
    colours = len(set(want))
    lit = sum(1 for w in want if w != 0)
    check(colours > 50 and lit > SIZE[0] * SIZE[1] // 2,
          "headless: the rooms drawn, %d pixels in %d colours" % (lit, colours))


probe_against_headless(sys.argv[1], "qx_world3d_probe", SIZE, SAME, rooms)
finish()
