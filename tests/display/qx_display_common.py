"""What the display and program checks share: the start screen's colour
bars as RGB565, the check lines and the closing count, and the X side:
xdotool, screenshots from the X server, the window manager, the close
button, pictures compared as the 16-bit display shows them."""
import contextlib
import ctypes
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time

BARS = [0x0000, 0xF800, 0x07E0, 0x001F, 0xFFE0, 0x07FF, 0xF81F, 0xFFFF]
results = []
skipped = []

# A mount namespace of the run's own, inside a user namespace of its own in
# which the run is root: a user who is not root mounts there as well.
OWNMOUNTS = ["unshare", "--user", "--map-root-user", "--mount", "--propagation", "private"]
# What a check says, and CTest's skip status it ends with, when the system
# refuses such namespaces (scripts/skips.py lists the skip with this reason).
NOMOUNTS = "no mount namespace of its own: the system refuses unshare --user --map-root-user --mount"
SKIPPED = 77


def check(ok, what):
    results.append(ok)
    print(("ok: " if ok else "FAILED: ") + what, flush=True)


def rgb(c):
    return ((c >> 11) * 255 // 31, (c >> 5 & 63) * 255 // 63, (c & 31) * 255 // 31)


def wordspicture(words, size):
    """RGB565 words as an RGB picture of the size."""
    from PIL import Image
    image = Image.new("RGB", size)
    image.putdata([rgb(w) for w in words])
    return image


def wordsfile(path, size):
    """The little-endian RGB565 words of a frame file, None unless it holds a
    whole frame of the size."""
    with open(path, "rb") as f:
        data = f.read()
    return struct.unpack("<%dH" % (len(data) // 2), data) if len(data) == 2 * size[0] * size[1] else None


def near(got, want):
    return max(abs(a - b) for a, b in zip(got, want)) <= 8


def skip(what, why):
    """A part of the check that a setting of the machine keeps from running:
    said on a line of its own, "SKIPPED: <why>", with what it is."""
    skipped.append(what)
    print("SKIPPED: %s\n  (%s)" % (why, what), flush=True)


def ownmounts():
    """The command that runs what follows it in a mount namespace of its
    own; None when the system refuses one."""
    if not hasattr(ownmounts, "probed"):
        probe = subprocess.run(OWNMOUNTS + ["/bin/true"], capture_output=True, text=True)
        ownmounts.probed = probe.returncode == 0
        if not ownmounts.probed:
            print("unshare: " + probe.stderr.strip(), flush=True)
    return list(OWNMOUNTS) if ownmounts.probed else None


def finish():
    """Prints "N passed, N failed" and ends with the verdict: a failure
    fails; a part skipped ends with the skip status."""
    print("%d passed, %d failed" % (results.count(True), results.count(False)))
    if results and all(results) and skipped:
        sys.exit(SKIPPED)
    sys.exit(0 if results and all(results) else 1)


def headless_env(folder, **more):
    """The environment of a run on the headless back end: no display, no
    recording, save records in the folder."""
    env = dict(os.environ, QX_DRIVER="headless", XDG_DATA_HOME=folder, **more)
    for name in ("QX_INPUT_RECORD", "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
        env.pop(name, None)
    return env


def xdo(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=20)


def point(window, x, y, mode):
    """Puts the desktop's pointer on the window's point that shows the
    mode's pixel (x, y): the window's picture is the mode scaled with its
    shape kept and centred, and the game's pointer is where the desktop's
    is."""
    w, h = windowsize(window)
    mw, mh = mode
    if w * mh > h * mw:
        bw, bh = h * mw // mh, h
    else:
        bw, bh = w, w * mh // mw
    bx, by = (w - bw) // 2, (h - bh) // 2
    xdo("mousemove", "--window", window, str(bx + (2 * x + 1) * bw // (2 * mw)), str(by + (2 * y + 1) * bh // (2 * mh)))



def press(window, where, mode=(1024, 768), action="click"):
    """The left button clicked (or only pressed or let go, by the xdotool
    action) on the window's point that shows the mode's pixel where."""
    point(window, where[0], where[1], mode)
    xdo(action, "--window", window, "1")


def until(probe, window, prefix, where=None, seconds=90, mode=(1024, 768)):
    """The first line the probe prints that starts with prefix, clicking
    where (a mode pixel) every 0.4 s meanwhile; None if none came."""
    end = time.time() + seconds
    while time.time() < end and probe.proc.poll() is None:
        line = probe.wait(lambda l: l.startswith(prefix), 0.4)
        if line is not None:
            return line
        if where is not None:
            press(window, where, mode)
    return probe.wait(lambda l: l.startswith(prefix), 0.1)


# ---- Walks of the level probe (ge_level_probe), in the game's 1024 x 768 ----

# A two-speaker question's portraits (left, right) and its first answer
# line's place; the lines are 94 pixels apart.
SPEAKERS = ((360, 200), (664, 200))
ANSWER = (248, 507)


def numbers(line):
    """The numbers a probe line carries, in order."""
    return [int(w) for w in line.split() if w.lstrip("-").isdigit()]


def answerquestion(probe, window, who, line, aside):
    """The next question (its "shown ge_question", clicking aside while it
    has not come) answered by a speaker (0 left, 1 right) and the speaker's
    answer line; whether it came."""
    if until(probe, window, "shown ge_question", aside, 60) is None:
        return False
    time.sleep(0.8)
    press(window, SPEAKERS[who])
    time.sleep(0.8)
    press(window, (ANSWER[0], ANSWER[1] + 94 * line))
    return True


def hangupcall(probe, window, aside):
    """The call's lines (its "phone" lines) taken by its next button, the
    button clicked again when a click was not taken, then its close button;
    whether the close button was clicked."""
    line = until(probe, window, "phone ", aside)
    for _ in range(40 if line else 0):
        current, count, nx, ny, cx, cy = numbers(line)
        if current + 1 >= count:
            press(window, (cx, cy))
            return True
        press(window, (nx, ny))
        line = probe.wait(lambda l: l.startswith("phone "), 2) or line
    return False

def findwindow(name, wait=30):
    """The id of the visible window of that name, waited for; None if none
    came. xdotool's search ends at once, without a window, on the X error of
    a window destroyed while it reads the tree (a window manager starting,
    the program's own windows coming and going): then it is asked again."""
    end = time.time() + wait
    while True:
        try:
            found = xdo("search", "--sync", "--onlyvisible", "--name", name)
            if found.stdout.split():
                return found.stdout.split()[0]
        except subprocess.TimeoutExpired:
            pass
        if time.time() >= end:
            return None
        time.sleep(0.2)


class Probe:
    """A probe on the sdl back end whose standard output is read line by
    line as it comes; wait() takes the first line that passes a test."""

    def __init__(self, command, **env):
        env = dict(os.environ, QX_DRIVER="sdl", QX_NO_MESSAGEBOX="1", **env)
        self.proc = subprocess.Popen(command, stdout=subprocess.PIPE, text=True, env=env)
        self.lines = []
        self.every = []  # every line that came, kept
        self.cond = threading.Condition()
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        for line in self.proc.stdout:
            with self.cond:
                self.lines.append(line.strip())
                self.every.append(line.strip())
                self.cond.notify_all()

    def wait(self, test, seconds=10):
        """The first line (dropped with those before it) that passes the
        test, waited for at most the seconds given; None if none came."""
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

    # As a context: the probe ended with the block if it still runs.
    def __enter__(self):
        return self

    def __exit__(self, *_):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def levelprobe(probe, archive, folder, *start):
    """The level probe in a window, its save records in the folder, silent:
    ge_level_probe ARCHIVE [LEVEL STORY [ITEM ...]]. A context."""
    return Probe([probe, archive] + [str(a) for a in start], XDG_DATA_HOME=folder, SDL_AUDIODRIVER="dummy")


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class XServer:
    """One connection to the X server for screenshots: a window's pixels as
    the server holds them (XGetImage), errors (a window not viewable)
    giving None instead of ending the process."""

    def __init__(self):
        self.x = x = libx11()
        x.XGetImage.restype = ctypes.POINTER(XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        x.XSetErrorHandler.restype = ctypes.c_void_p
        x.XSetErrorHandler(self.handler)
        self.display = x.XOpenDisplay(None)

    def size(self, window):
        """The window's width and height, None when it cannot be read."""
        attributes = (ctypes.c_int * 64)()
        if not self.x.XGetWindowAttributes(self.display, int(window), attributes):
            return None
        return attributes[2], attributes[3]

    def grab(self, window):
        from PIL import Image
        size = self.size(window)
        if size is None:
            return None
        width, height = size
        image = self.x.XGetImage(self.display, int(window), 0, 0, width, height, 0xFFFFFFFF, 2)  # ZPixmap
        self.x.XSync(self.display, 0)
        if not image:
            return None
        i = image.contents
        data = ctypes.string_at(i.data, i.bytes_per_line * i.height)
        picture = Image.frombuffer("RGB", (i.width, i.height), data, "raw", "BGRX", i.bytes_per_line, 1).copy()
        # The pixels and the record, as XDestroyImage frees them.
        self.x.XFree(i.data)
        self.x.XFree(image)
        return picture if i.bits_per_pixel == 32 else None


SERVER = []


def server():
    if not SERVER:
        SERVER.append(XServer())
    return SERVER[0]


def screenshot(window):
    """The window's pixels as the X server has them, as RGB (a black picture
    of no size when it cannot be read)."""
    from PIL import Image
    return server().grab(window) or Image.new("RGB", (0, 0))


def windowsize(window):
    """The window's size as the X server has it ((0, 0) when it cannot be
    read), without reading its pixels."""
    return server().size(window) or (0, 0)


def shownat(name, size, seconds=30):
    """The id of the visible window of that name once the X server holds
    its picture at the size (searched again while it cannot be read: the
    window found first may be one going away); None if none came."""
    end = time.time() + seconds
    while True:
        window = findwindow(name, max(1, end - time.time()))
        if window is not None and screenshot(window).size == tuple(size):
            return window
        if time.time() >= end:
            return None
        time.sleep(0.1)


def drawn(window, seconds=30):
    """Waits until the window shows something other than black: whether it
    did within the seconds given."""
    end = time.time() + seconds
    while time.time() < end:
        if screenshot(window).getbbox() is not None:
            return True
        time.sleep(0.1)
    return False


def changed(window, before, seconds=10):
    """Waits until the window's picture differs from before, at most the
    seconds given."""
    end = time.time() + seconds
    while time.time() < end:
        if differing(screenshot(window), before) > 0:
            return
        time.sleep(0.05)


def differing(a, b):
    """The share of pixels of two pictures that differ by more than a step of
    the 16-bit colours (1.0 when the sizes differ or a picture is empty: a
    window that could not be read matches nothing)."""
    from PIL import ImageChops
    if a.size != b.size or a.size[0] * a.size[1] == 0:
        return 1.0
    diff = ImageChops.difference(a, b).convert("L").point(lambda v: 255 if v > 8 else 0)
    return diff.histogram()[255] / float(a.size[0] * a.size[1])


def zones(manifest):
    """{(page, zone): centre} of the manifest's page zones, design units."""
    found, page = {}, None
    with open(manifest) as f:
        for line in f:
            words = line.split()
            if words and words[0] == "page":
                page = words[1]
            elif words and words[0] == "zone" and page:
                x1, y1, x2, y2 = map(int, words[2:6])
                found[(page, words[1])] = ((x1 + x2) // 2, (y1 + y2) // 2)
    return found


def settled(frames, seen, same, distinct=None):
    """The headless run's checkpoint pictures: for each (name, frame,
    earlier) of seen, the frame dumped in the folder frames, checked to
    differ from the earlier one by less than the share same (the picture
    has settled); then each checkpoint checked to differ from the next by
    more than the share distinct (same unless given): a picture of its own."""
    from PIL import Image
    pictures = {}
    for name, at, earlier in seen:
        paths = [os.path.join(frames, "frame-%06d.png" % n) for n in (at, earlier)]
        if not all(os.path.exists(p) for p in paths):
            check(False, "headless: frames %d and %d presented (%s)" % (at, earlier, name))
            continue
        a, b = (Image.open(p).convert("RGB") for p in paths)
        share = differing(a, b)
        check(share < same, "headless: %s settled by frame %d (%.4f differ from frame %d)" % (name, at, share, earlier))
        pictures[name] = a
    names = list(pictures)
    for first, second in zip(names, names[1:]):
        check(differing(pictures[first], pictures[second]) > (same if distinct is None else distinct),
              "%s and %s differ" % (first, second))
    return pictures


def replayed(command, script, seen, same):
    """Runs the command headless on the input recording script in a fresh
    folder, dumping the frames of seen's checkpoints: the finished process
    and the settled checkpoint pictures."""
    with tempfile.TemporaryDirectory() as folder:
        return replayedin(folder, command, script, seen, same)


def replayedin(folder, command, script, seen, same, distinct=None):
    """The same in the folder given (the command started there), which keeps
    what the command wrote."""
    frames = os.path.join(folder, "frames")
    os.mkdir(frames)
    replay = os.path.join(folder, "walk.txt")
    with open(replay, "w") as f:
        f.write(script)
    wanted = sorted(n for _, a, b in seen for n in (a, b))
    env = headless_env(folder, QX_INPUT_REPLAY=replay, QX_HEADLESS_DUMP=frames,
                       QX_HEADLESS_DUMPFRAMES=",".join(map(str, wanted)))
    done = subprocess.run(command, env=env, cwd=folder, capture_output=True, text=True, timeout=120)
    return done, settled(frames, seen, same, distinct)


WHOLEGAME = "ge_game_whole.the_whole_game_recorded_by_the_program_rules"


def recordwholegame(tests, kept):
    """The game tests' whole-game run, played by the program's rules, with
    its input recording, steps and save file kept in the folder kept."""
    env = dict(os.environ, QX_DRIVER="headless", QX_WHOLE_GAME_OUTPUT=kept)
    start = time.time()
    done = subprocess.run([tests, "--gtest_filter=" + WHOLEGAME], env=env, cwd=os.path.dirname(tests),
                          capture_output=True, text=True, timeout=900)
    check(done.returncode == 0, "the in-process run recorded the game (%.1f s): %s" %
          (time.time() - start, done.stdout[-400:] if done.returncode else "passed"))


def showing(window, reference, seconds=30, limit=0.02):
    """Screenshots of the window until it shows the reference picture (less
    than limit of the pixels differing) or the time is up: the size and the
    share of pixels that differ, seen last."""
    end = time.time() + seconds
    while True:
        image = screenshot(window)
        share = differing(image, reference)
        if share < limit or time.time() > end:
            return image.size, share
        time.sleep(0.05)


@contextlib.contextmanager
def windowmanaged():
    """A window manager on the display for the block (None when there is
    none: the checks that need it fail)."""
    manager = windowmanager()
    try:
        yield manager
    finally:
        if manager:
            manager.kill()
            manager.wait()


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


def libx11():
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x


def closebutton(window):
    """What a window manager sends when the close button is clicked:
    WM_PROTOCOLS / WM_DELETE_WINDOW, through libX11 directly."""
    x = libx11()
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]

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


def rootkeyheld(name):
    """Whether another client holds the key on the root window: a grab of
    it with any modifiers, through libX11 directly, is refused (BadAccess,
    error 10) while one does."""
    x = libx11()
    x.XStringToKeysym.restype = ctypes.c_ulong
    x.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x.XKeysymToKeycode.restype = ctypes.c_ubyte
    x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                           ctypes.c_int]
    x.XUngrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

    class ErrorEvent(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("display", ctypes.c_void_p), ("resourceid", ctypes.c_ulong),
                    ("serial", ctypes.c_ulong), ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte),
                    ("minor_code", ctypes.c_ubyte)]

    handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(ErrorEvent))
    codes = []
    handler = handler_type(lambda display, e: codes.append(e.contents.error_code) or 0)
    x.XSetErrorHandler.restype = ctypes.c_void_p
    x.XSetErrorHandler.argtypes = [handler_type]
    display = x.XOpenDisplay(None)
    previous = x.XSetErrorHandler(handler)
    try:
        code = x.XKeysymToKeycode(display, x.XStringToKeysym(name.encode()))
        root = x.XDefaultRootWindow(display)
        any_modifier = 1 << 15
        x.XGrabKey(display, code, any_modifier, root, 0, 1, 1)  # GrabModeAsync
        x.XSync(display, 0)
        x.XUngrabKey(display, code, any_modifier, root)
        x.XSync(display, 0)
    finally:
        x.XSetErrorHandler(ctypes.cast(previous, handler_type) if previous else handler_type())
        x.XCloseDisplay(display)
    return 10 in codes


def warppointer(x, y):
    """Puts the desktop's pointer on the screen's point (x, y), through the
    kept connection to the server (a server left by its last client resets,
    the pointer put back in the middle)."""
    x11, display = server().x, server().display
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XWarpPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                 ctypes.c_uint, ctypes.c_uint, ctypes.c_int, ctypes.c_int]
    x11.XWarpPointer(display, 0, x11.XDefaultRootWindow(display), 0, 0, 0, 0, x, y)
    x11.XSync(display, 0)


def destroy(window):
    """Another program destroying the window, through libX11 directly."""
    x = libx11()
    x.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    display = x.XOpenDisplay(None)
    x.XDestroyWindow(display, int(window))
    x.XSync(display, 0)
    x.XCloseDisplay(display)


def ending(proc, what):
    """Waits for the program's end: its status 0 is the check."""
    try:
        # A loaded machine (sanitizer builds beside) can take long to tear down.
        code = proc.wait(timeout=60)
    except subprocess.TimeoutExpired:
        proc.kill()
        code = None
    output = proc.stdout.read() if proc.stdout else ""
    check(code == 0, "%s (%s): %s" % (what, code, output.strip()))


def launch(path, folder):
    """The program (a path, or a path and its arguments) on the sdl back
    end, its save records in the folder, and its window (None if none
    came)."""
    env = dict(os.environ, QX_NO_MESSAGEBOX="1", XDG_DATA_HOME=folder)
    env.pop("QX_DRIVER", None)
    command = list(path) if isinstance(path, (list, tuple)) else [path]
    proc = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    # Titled with the game's name, not the program's path.
    window = findwindow("^Zerlan$")
    check(window is not None, "the program's window opened, titled \"Zerlan\"")
    if window is None:
        proc.kill()
    return proc, window


def managed(path, body):
    """The program under a window manager: body(proc, window, managed) once
    its window is there, the manager ended after it."""
    with windowmanaged() as manager, tempfile.TemporaryDirectory() as folder:
        proc, window = launch(path, folder)
        if window is not None:
            body(proc, window, manager is not None)


def windowframe(window, path, want, size, same, what):
    """Waits (30 s at most) for a probe to write the frame it drew in the
    window to the path: checks that it is the headless frame want, word for
    word, and that the window's screenshot shows it."""
    end = time.time() + 30
    while not os.path.exists(path) and time.time() < end:
        time.sleep(0.1)
    time.sleep(0.5)
    check(wordsfile(path, size) == want, "%s: the frame drawn is the headless frame, word for word" % what)
    shown, share = showing(window, wordspicture(want, size), 30, same)
    check(shown == size, "%s: %d x %d: %s" % (what, size[0], size[1], shown))
    check(share < same, "%s: the screenshot shows the headless frame (%.4f differ)" % (what, share))


def probe_against_headless(probe, title, size, same, headless_checks):
    """Runs a frame probe headless (it writes its frame's words to a file)
    and then in a window on the sdl back end: both frames must be the same
    words, and the window's screenshot must show that frame. headless_checks
    gets the headless frame's words for the probe's own checks."""
    with tempfile.TemporaryDirectory() as folder:
        headless = os.path.join(folder, "headless.raw")
        done = subprocess.run([probe, headless], env=headless_env(folder), capture_output=True, text=True,
                              timeout=60)
        want = wordsfile(headless, size) if done.returncode == 0 else None
        check(want is not None, "headless: the frame written: %s" % done.stdout.strip()[-200:])
        if want is None:
            return
        headless_checks(want)
        windowed = os.path.join(folder, "window.raw")
        proc = subprocess.Popen([probe, windowed], env=sdl_env(folder), stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True)
        try:
            window = findwindow("^%s$" % title)
            check(window is not None, "window: opened")
            if window is None:
                return
            windowframe(window, windowed, want, size, same, "window")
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


def sdl_env(folder):
    """The environment of a run on the sdl back end in the X display: no
    message boxes, no sound device, save records in the folder, no input
    recording played."""
    env = dict(os.environ, QX_DRIVER="sdl", QX_NO_MESSAGEBOX="1", XDG_DATA_HOME=folder, SDL_AUDIODRIVER="dummy")
    env.pop("QX_INPUT_REPLAY", None)
    return env


def probeplaces(command, word="gadget"):
    """{name: (x, y)} from the lines "<word> <name ...> <x> <y>" a probe
    prints when run headless without a recording in a fresh folder (named
    "{work}" in the command's arguments)."""
    with tempfile.TemporaryDirectory() as work:
        done = subprocess.run([a.replace("{work}", work) for a in command], env=headless_env(work), cwd=work,
                              capture_output=True, text=True, timeout=60)
    found = {}
    for line in done.stdout.splitlines():
        words = line.split()
        if len(words) >= 4 and words[0] == word:
            found[" ".join(words[1:-2])] = (int(words[-2]), int(words[-1]))
    return found


def walkrecording(steps, absolute=False):
    """A walk as an input recording. steps are (what, poll, arg): "corner"
    (the pointer to the top left corner), "click" or "right" at arg (x, y)
    (the pointer there two polls before; None: where it is; the button down
    at the poll and up at the next), "key" with arg (scancode, character, ...) (down and typed
    at the poll, up at the next); others ("see", ...) record nothing. The
    pointer moves by relative motion, two units a pixel, from the corner,
    or with absolute set to positions."""
    lines, x, y = [], 0, 0
    for what, poll, arg in steps:
        if what == "corner":
            lines.append("%d motion -4000 -4000" % poll)
        elif what in ("click", "right"):
            if arg is not None:
                tx, ty = arg
                if absolute:
                    lines.append("%d position %d %d" % (poll - 2, tx, ty))
                else:
                    lines.append("%d motion %d %d" % (poll - 2, 2 * (tx - x), 2 * (ty - y)))
                x, y = tx, ty
            button = 0 if what == "click" else 1
            lines += ["%d buttondown %d" % (poll, button), "%d buttonup %d" % (poll + 1, button)]
        elif what == "key":
            lines += ["%d keydown %d" % (poll, arg[0]), "%d char %d" % (poll, arg[1]), "%d keyup %d" % (poll + 1, arg[0])]
    return "\n".join(lines) + "\n"


def polledpictures(folder, seen, mode, same):
    """The frames a probe wrote at the polls of seen ((poll, name), as
    folder/poll-<n>.raw), as pictures by name, each checked to differ from
    the next: None when one is missing."""
    pictures = {}
    for poll, name in seen:
        path = os.path.join(folder, "poll-%d.raw" % poll)
        words = wordsfile(path, mode) if os.path.exists(path) else None
        check(words is not None, "headless: the frame of poll %d written (%s)" % (poll, name))
        if words is None:
            return None
        pictures[name] = wordspicture(words, mode)
    names = list(pictures)
    for first, second in zip(names, names[1:]):
        check(differing(pictures[first], pictures[second]) > same, "headless: %s and %s differ" % (first, second))
    return pictures


def playwalk(window, steps, pictures, mode, same, pause=None):
    """The walk's steps by xdotool in the window: the pointer put where the
    window shows the step's pixel, the click, then a wait until the
    picture changed (or pause seconds, when given) but after the last step;
    keys by their X name (the third of the key's arg); at each ("see",
    poll, name) the screenshot checked against the headless picture."""
    last = [s for s in steps if s[0] != "see"][-1]
    for step in steps:
        what, _, arg = step
        if what == "corner":
            point(window, 0, 0, mode)
        elif what == "see":
            size, share = showing(window, pictures[arg], 30, same)
            check(share < same, "in the window: %s as the headless run shows it (%.4f differ)" % (arg, share))
        else:
            # The picture before the click or key, the pointer already
            # there: the wait is for what the click did, not the move.
            if what != "key" and arg is not None:
                point(window, arg[0], arg[1], mode)
            before = screenshot(window)
            if what == "key":
                xdo("key", "--window", window, arg[2])
            else:
                xdo("click", "--window", window, "3" if what == "right" else "1")
            if step is last:
                continue
            if pause is None:
                changed(window, before)
            else:
                time.sleep(pause)


def probewindow(command, title, work, what):
    """Starts the probe on the sdl back end in the folder and waits for its
    window (checked): (process, window id or None). The caller ends a
    process that is still running with stopprobe."""
    proc = subprocess.Popen(command, env=sdl_env(work), cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True)
    window = findwindow(title)
    check(window is not None, "%s: the window found on the X server" % what)
    if window is not None:
        drawn(window)
    return proc, window


def probeoutput(proc, timeout=30):
    """What the probe printed once it ended by itself (killed after the
    timeout)."""
    try:
        output, _ = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        output, _ = proc.communicate()
    return output


def stopprobe(proc):
    if proc.poll() is None:
        proc.kill()
        proc.wait()


def bothruns(headless, windowed, what):
    """A walk run headless, headless(work) giving the checkpoint pictures
    and what the run left, then in the window, windowed(work, pictures)
    giving what that run left, both in one fresh folder: the check that both
    left the same (what describes it, given both)."""
    with tempfile.TemporaryDirectory() as work:
        pictures, want = headless(work)
        if not pictures or want is None:
            return
        got = windowed(work, pictures)
        check(got == want, "both runs %s" % what(want, got))


def savedfile(path, mode="rb"):
    """What a run saved in the file, None when it saved nothing."""
    if not os.path.exists(path):
        return None
    with open(path, mode) as f:
        return f.read()
