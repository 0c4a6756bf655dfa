#!/usr/bin/env python3
"""The sdl back end in a real X window (run under xvfb-run).

Starts the display probe on the sdl back end, takes a screenshot of its
window from the X server (ImageMagick's import, not the engine), compares it
with the test pattern the probe presented, then types and clicks with
xdotool and checks that the engine's key table and mouse state saw it.
The program itself runs under a window manager (openbox): clicked through
its logos, its language page shows as the headless back end presents it at
the same step, and shows again after a minimise and restore. With --small-desktop
(an 800 x 600 screen) the program's 1024 x 768 window must fit the desktop
with the manager's frame, and the window destroyed by another program ends
the program as its close button does.
Prints one line per check and "N passed, N failed" at the end.
Usage: qx_display_check.py probe program | --small-desktop program
"""
import ctypes
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from PIL import Image, ImageChops

from qx_display_common import BARS, check, finish, near, rgb


class Probe:
    def __init__(self, path):
        env = dict(os.environ, QX_DRIVER="sdl", QX_NO_MESSAGEBOX="1")
        self.proc = subprocess.Popen([path, "window"], stdout=subprocess.PIPE, text=True, env=env)
        self.lines = []
        self.cond = threading.Condition()
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        for line in self.proc.stdout:
            with self.cond:
                self.lines.append(line.strip())
                self.cond.notify_all()

    def wait(self, test, seconds=10):
        end = time.time() + seconds
        with self.cond:
            while True:
                for i, line in enumerate(self.lines):
                    if test(line):
                        del self.lines[: i + 1]
                        return line
                left = end - time.time()
                if left <= 0:
                    return None
                self.cond.wait(left)


def xdo(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=20)


def closebutton(window):
    """What a window manager sends when the close button is clicked:
    WM_PROTOCOLS / WM_DELETE_WINDOW, through libX11 directly."""
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    display = x.XOpenDisplay(None)
    event = Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = int(window)
    event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
    x.XFlush(display)
    x.XCloseDisplay(display)


def destroy(window):
    """Another program destroying the window, through libX11 directly."""
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    x.XDestroyWindow(display, int(window))
    x.XSync(display, 0)
    x.XCloseDisplay(display)


def windowmanager():
    """openbox on the display, or None (the checks that need it fail)."""
    found = shutil.which("openbox")
    check(found is not None, "a window manager (openbox, from scripts/setup.sh)")
    if found is None:
        return None
    manager = subprocess.Popen([found, "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Managing once it owns the screen's selection.
    end = time.time() + 20
    while time.time() < end:
        if "_NET_SUPPORTING_WM_CHECK(WINDOW)" in subprocess.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True).stdout:
            break
        time.sleep(0.2)
    return manager


def screenshot(window, folder):
    shot = os.path.join(folder, "shot.png")
    subprocess.run(["import", "-window", window, shot], check=True, timeout=30)
    return Image.open(shot).convert("RGB")


def differing(a, b):
    """The share of pixels of two pictures that differ by more than a step of
    the 16-bit colours (1.0 when the sizes differ)."""
    if a.size != b.size:
        return 1.0
    diff = ImageChops.difference(a, b).convert("L").point(lambda v: 255 if v > 8 else 0)
    return diff.histogram()[255] / float(a.size[0] * a.size[1])


def headless_language_page(path):
    """The language page as the headless back end presents it, the logos
    clicked through: the frame the X window must show at the same step."""
    with tempfile.TemporaryDirectory() as folder:
        frames = os.path.join(folder, "frames")
        os.mkdir(frames)
        recording = os.path.join(folder, "input.txt")
        with open(recording, "w") as f:
            f.write("3 buttondown 0\n4 buttonup 0\n8 buttondown 0\n9 buttonup 0\n100 close\n")
        env = dict(os.environ, QX_DRIVER="headless", QX_INPUT_REPLAY=recording, QX_HEADLESS_DUMP=frames,
                   XDG_DATA_HOME=folder)
        for name in ("QX_INPUT_RECORD", "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
            env.pop(name, None)
        subprocess.run([path], env=env, cwd=folder, capture_output=True, timeout=120)
        shots = sorted(os.listdir(frames))
        check(len(shots) > 80, "the headless run presented the language page (%d frames)" % len(shots))
        return Image.open(os.path.join(frames, shots[-1])).convert("RGB") if shots else None


def showing(window, reference, seconds=30, click=False):
    """Screenshots of the window until it shows the reference picture (all
    but the pointer) or the time is up, clicking through the logos when
    asked: the size and the share of pixels that differ, seen last."""
    end = time.time() + seconds
    with tempfile.TemporaryDirectory() as folder:
        while True:
            time.sleep(1.0)
            image = screenshot(window, folder)
            share = differing(image, reference) if reference else 1.0
            if share < 0.02 or time.time() > end:
                return image.size, share
            if click:
                xdo("mousemove", "--window", window, "20", "20")
                xdo("click", "--window", window, "1")


def drawn(window, seconds=30):
    """Waits until the window shows something other than black."""
    end = time.time() + seconds
    with tempfile.TemporaryDirectory() as folder:
        while time.time() < end:
            time.sleep(1.0)
            if screenshot(window, folder).getbbox() is not None:
                return True
    return False


def launch(path):
    """The program on the sdl back end and its window (None if none came)."""
    env = dict(os.environ, QX_NO_MESSAGEBOX="1")
    env.pop("QX_DRIVER", None)
    proc = subprocess.Popen([path], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    found = xdo("search", "--sync", "--onlyvisible", "--name", os.path.basename(path))
    window = found.stdout.split()[0] if found.stdout.split() else None
    check(window is not None, "the program's window opened")
    if window is None:
        proc.kill()
    return proc, window


def ending(proc, what):
    try:
        code = proc.wait(timeout=20)
    except subprocess.TimeoutExpired:
        proc.kill()
        code = None
    output = proc.stdout.read()
    check(code == 0, "%s (%s): %s" % (what, code, output.strip()))


def managed(path, body):
    """The program under a window manager: body(proc, window, managed) once
    its window is there, the manager ended after it."""
    manager = windowmanager()
    proc, window = launch(path)
    if window is not None:
        body(proc, window, manager is not None)
    if manager:
        manager.kill()
        manager.wait()


def program(proc, window, manager, reference):
    """The program's front end in a window under a window manager: clicked
    through the logos to the language page, which matches the headless
    frame of the same step, drawn again after a minimise and restore;
    closed with its close button."""
    size, share = showing(window, reference, 40, click=True)
    check(size == (1024, 768), "the game's 1024 x 768 mode: %s" % (size,))
    check(share < 0.02, "the language page as the headless run shows it (%.4f of the pixels differ)" % share)
    if manager:
        # Away and back: the engine gives the display up while minimised and
        # sets the mode again on return, with a new, black back buffer.
        xdo("windowminimize", "--sync", window)
        time.sleep(1.0)
        xdo("windowactivate", "--sync", window)
        size, share = showing(window, reference, 20)
        check(share < 0.02, "the language page drawn again after a minimise and restore (%.4f differ)" % share)
    closebutton(window)
    ending(proc, "the close button ends the program cleanly")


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
    x, y, w, h = geometry(window)
    check(x >= 0 and y >= 0 and x + w <= 800 and y + h <= 600 and abs(w * 3 - h * 4) <= 4,
          "the window fits the 800 x 600 desktop with its frame, in the mode's shape: %dx%d at %d,%d" % (w, h, x, y))
    destroy(window)
    ending(proc, "the window destroyed by another program ends the program cleanly")


def main():
    if sys.argv[1] == "--small-desktop":
        managed(sys.argv[2], small_desktop)
        return
    if len(sys.argv) > 2:
        reference = headless_language_page(sys.argv[2])
        managed(sys.argv[2], lambda proc, window, manager: program(proc, window, manager, reference))
    probe = Probe(sys.argv[1])
    # A loaded machine can take long to start SDL and reach the X server.
    check(probe.wait(lambda l: l == "backend sdl", 60) is not None, "the sdl back end chosen")
    check(probe.wait(lambda l: l == "mode 640 480 16") is not None, "a 640 x 480 mode at 16 bits")
    ready = probe.wait(lambda l: l == "ready")
    check(ready is not None, "the window opened")
    if ready is None:
        probe.proc.kill()
        return
    found = xdo("search", "--sync", "--onlyvisible", "--name", "qx_display_probe")
    window = found.stdout.split()[0] if found.stdout.split() else None
    check(window is not None, "the window found on the X server")
    if window is None:
        probe.proc.kill()
        return
    time.sleep(0.5)
    with tempfile.TemporaryDirectory() as folder:
        shot = os.path.join(folder, "window.png")
        subprocess.run(["import", "-window", window, shot], check=True, timeout=30)
        image = Image.open(shot).convert("RGB")
        check(image.size == (640, 480), "the window is 640 x 480: %s" % (image.size,))
        bad = []
        for i, colour in enumerate(BARS):
            x = (2 * i + 1) * image.size[0] // 16
            got = image.getpixel((x, image.size[1] // 2))
            if not near(got, rgb(colour)):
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
