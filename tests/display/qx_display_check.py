#!/usr/bin/env python3
"""The sdl back end in a real X window (run under xvfb-run).

Starts the display probe on the sdl back end, takes a screenshot of its
window from the X server, compares it with the test pattern the probe
presented, then types, clicks and moves the pointer with xdotool and checks
that the engine's key table and mouse state saw it and that the pointer
may leave the window. With --small-desktop (an 800 x 600
screen) the program's 1024 x 768 window must fit the desktop with the
window manager's frame, the window destroyed by another program ends
the program as its close button does, and so does SIGTERM while another
window has the focus.
Prints one line per check and "N passed, N failed" at the end.
Usage: qx_display_check.py probe | --small-desktop program
"""
import signal
import subprocess
import sys
import time

from qx_display_common import (BARS, Probe, check, destroy, drawn, ending, findwindow, finish, managed, near, rgb,
                               screenshot, xdo)


def geometry(window):
    """The window's inside on the screen: x, y, width, height."""
    info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
    field = {}
    for line in info.splitlines():
        name, _, value = line.strip().partition(":")
        field[name] = value.strip()
    return tuple(int(field.get(k, "-1")) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


def small_desktop(proc, window, manager):
    """An 800 x 600 screen under a window manager: the 1024 x 768 mode's
    window fits the desktop with its frame; destroyed by another program,
    the window ends the program cleanly."""
    check(drawn(window), "the front end drawn in the window")

    def fits(g):
        x, y, w, h = g
        return x >= 0 and y >= 0 and x + w <= 800 and y + h <= 600 and abs(w * 3 - h * 4) <= 4

    # The manager places and sizes the window after its first frames: poll.
    end = time.time() + 20
    x, y, w, h = geometry(window)
    while not fits((x, y, w, h)) and time.time() < end:
        time.sleep(0.2)
        x, y, w, h = geometry(window)
    check(fits((x, y, w, h)),
          "the window fits the 800 x 600 desktop with its frame, in the mode's shape: %dx%d at %d,%d" % (w, h, x, y))
    destroy(window)
    ending(proc, "the window destroyed by another program ends the program cleanly")


def signalled(proc, window, manager):
    """The game in the background (another window has the focus): SIGTERM,
    as a session's logout sends it, ends it as its close does, without
    waiting for the window to come back."""
    check(drawn(window), "the front end drawn in the window")
    other = subprocess.Popen(["xlogo", "-geometry", "120x120+0+0"])
    try:
        logo = findwindow("xlogo")
        check(logo is not None, "another program's window opened")
        if logo is not None:
            xdo("windowactivate", "--sync", logo)
        time.sleep(1)
        start = time.time()
        proc.send_signal(signal.SIGTERM)
        ending(proc, "SIGTERM in the background ends the game cleanly")
        print("the game ended %.1f s after SIGTERM" % (time.time() - start))
    finally:
        other.kill()
        other.wait()


def main():
    if sys.argv[1] == "--small-desktop":
        managed(sys.argv[2], small_desktop)
        managed(sys.argv[2], signalled)
        return
    probe = Probe([sys.argv[1], "window"])
    # A loaded machine can take long to start SDL and reach the X server.
    check(probe.wait(lambda l: l == "backend sdl", 60) is not None, "the sdl back end chosen")
    check(probe.wait(lambda l: l == "mode 640 480 16") is not None, "a 640 x 480 mode at 16 bits")
    ready = probe.wait(lambda l: l == "ready")
    check(ready is not None, "the window opened")
    if ready is None:
        probe.proc.kill()
        return
    window = findwindow("qx_display_probe")
    check(window is not None, "the window found on the X server")
    if window is None:
        probe.proc.kill()
        return
    drawn(window)
    image = screenshot(window)
    check(image.size == (640, 480), "the window is 640 x 480: %s" % (image.size,))
    bad = []
    for i, colour in enumerate(BARS):
        x = (2 * i + 1) * image.size[0] // 16
        got = image.getpixel((x, image.size[1] // 2)) if image.size == (640, 480) else None
        if got is None or not near(got, rgb(colour)):
            bad.append((i, got, rgb(colour)))
    check(not bad, "the screenshot shows the pattern %s" % bad)
    xdo("mousemove", "--window", window, "320", "240")
    xdo("windowfocus", "--sync", window)
    time.sleep(0.3)
    # The key table is read once a frame: hold the key across frames.
    xdo("keydown", "--window", window, "a")
    check(probe.wait(lambda l: l == "key 30 -1") is not None, "A down in the key table (scan code 0x1E)")
    xdo("keyup", "--window", window, "a")
    check(probe.wait(lambda l: l == "key 30 0") is not None, "A up again")
    xdo("click", "--window", window, "1")
    check(probe.wait(lambda l: l.startswith("mouse ") and l.split()[3] == "1") is not None, "the left button pressed")
    before = probe.wait(lambda l: l.startswith("mouse ") and l.split()[3] == "0")
    xdo("mousemove_relative", "--", "40", "0")
    moved = probe.wait(lambda l: l.startswith("mouse ") and before is not None
                       and int(l.split()[1]) > int(before.split()[1]))
    check(moved is not None, "the mouse moved right (%s after %s)" % (moved, before))
    # Absolute moves (a tablet, a remote desktop) put the game's pointer
    # where the desktop's is, and the desktop's pointer is free to leave.
    xdo("mousemove", "--window", window, "100", "50")
    placed = probe.wait(lambda l: l.startswith("mouse 100 50 "))
    check(placed is not None, "the pointer put at 100, 50 of the window is the game's 100, 50")
    xdo("mousemove", "1275", "1015")
    time.sleep(0.3)
    where = xdo("getmouselocation").stdout
    check(where.startswith("x:1275 y:1015 "), "the pointer left the window: %s" % where.strip())
    xdo("keydown", "--window", window, "Escape")
    time.sleep(0.2)
    xdo("keyup", "--window", window, "Escape")
    check(probe.wait(lambda l: l == "stopped") is not None, "Escape stops the probe")
    try:
        code = probe.proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        probe.proc.kill()
        code = None
    check(code == 0, "the probe ended cleanly (%s)" % code)


main()
finish()
