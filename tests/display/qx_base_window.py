#!/usr/bin/env python3
"""The demo level in a real X window (run under xvfb-run) against the
headless back end.

The probe runs the demo level to tick 12 on the headless back end and writes
that frame; then in a window on the sdl back end, where it writes its frame
again and keeps presenting it. Both frames must be the same words and show
the rooms and both walkers (the red one and the blue one), and the window's
screenshot must show that frame.
Prints one line per check and "N passed, N failed" at the end.
Usage: qx_base_window.py probe
"""
import sys

from qx_display_common import check, finish, probe_against_headless

SIZE = (640, 480)
SAME = 0.0005


def roomsandwalkers(want):
    colours = len(set(want))
    lit = sum(1 for w in want if w != 0)
    check(colours > 50 and lit > SIZE[0] * SIZE[1] // 2,
          "headless: the rooms drawn, %d pixels in %d colours" % (lit, colours))
    # The walkers' own colours: strongly red and strongly blue pixels.
    red = sum(1 for w in want if (w >> 11) >= 20 and ((w >> 5) & 63) < 24 and (w & 31) < 12)
    blue = sum(1 for w in want if (w & 31) >= 20 and (w >> 11) < 12 and ((w >> 5) & 63) < 40)
    check(red > 200 and blue > 200, "headless: both walkers drawn, %d red and %d blue pixels" % (red, blue))


probe_against_headless(sys.argv[1], "qx_base_probe", SIZE, SAME, roomsandwalkers)
finish()
