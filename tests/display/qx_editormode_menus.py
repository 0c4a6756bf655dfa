"""What the editor-mode checks share: the places of the menu bar's titles,
their lists and child lists, the centred request and name boxes at the
mode's 1024 x 768, clicks that wait for the picture to settle, and the
program started by the README's command from a fresh folder."""
import os
import shutil
import subprocess
import time

from qx_display_common import findwindow, point, screenshot, xdo

MODE = (1024, 768)
CW, CH = 8, 12  # the menu font's cell (font 2)
STEP = 7 * CW + 3  # one title of the menu bar


def title(t):
    """The menu bar's title t (from 0)."""
    return 17 + t * STEP + 10, 8


def item(t, i):
    """Item i (from 0) of title t's list."""
    return 17 + t * STEP + 20, 18 + 10 + i * CH + CH // 2


def child(t, parent, i):
    """Item i of the child list opened from item parent of title t's list
    (the child list stands two titles to the right, its first row level with
    the pointer that opened it)."""
    y = item(t, parent)[1] - 12
    return 17 + (t + 2) * STEP + 20, y + 10 + i * CH + CH // 2


def centred(width, height):
    """The content corner of a centred window of width x height units (a
    20-pixel title bar, 4-pixel borders)."""
    w, h = 2 * width + 2, 2 * height + 2
    return (MODE[0] - w) // 2 + 4, (MODE[1] - h - 20) // 2 + 20


REQUEST_OK = (centred(286, 72)[0] + 8, centred(286, 72)[1] + 124)
NAME_FIELD = (centred(264, 26)[0] + 200, centred(264, 26)[1] + 8)
NAME_OK = (centred(264, 26)[0] + 8, centred(264, 26)[1] + 32)


def settle(window, seconds=4, before=None):
    """Waits for the picture to change from before (when given; a second at
    most: a click may show nothing), then until it stays the same for three
    looks in a row (a blinking text cursor may keep it changing: then the
    seconds given)."""
    if before is not None:
        end = time.time() + 1
        while time.time() < end:
            shot = screenshot(window)
            if shot.size[0] == 0 or shot.tobytes() != before:
                break
            time.sleep(0.03)
    end, last, still = time.time() + seconds, None, 0
    while time.time() < end and still < 3:
        shot = screenshot(window)
        if shot.size[0] == 0:
            return  # the window is gone
        data = shot.tobytes()
        still = still + 1 if data == last else 0
        last = data
        time.sleep(0.05)


def click(window, place, button="1"):
    point(window, place[0], place[1], MODE)
    time.sleep(0.1)  # the pointer drawn where it went
    before = screenshot(window).tobytes()
    xdo("mousedown", button)
    time.sleep(0.08)
    xdo("mouseup", button)
    settle(window, before=before)


def near(colour, want, step=12):
    return colour is not None and all(abs(a - b) <= step for a, b in zip(colour, want))


def pixel(window, place):
    """The colour shown at a pixel of the mode (the window may be scaled)."""
    shot = screenshot(window)
    if shot.size[0] == 0:
        return None
    return shot.getpixel((place[0] * shot.size[0] // MODE[0], place[1] * shot.size[1] // MODE[1]))


def waitfor(test, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        if test():
            return True
        time.sleep(0.1)
    return False


def typed(text, delay):
    """Types the text by xdotool at delay milliseconds a key."""
    xdo("type", "--delay", str(delay), text)
    time.sleep(0.3)


def named(window, place, name, delay=120, pace=None):
    """A name dialog's field clicked, emptied and the name typed (by pace,
    a function of the text, when given)."""
    click(window, place)
    for _ in range(14):
        xdo("key", "BackSpace")
        time.sleep(0.06)
    if pace is None:
        typed(name, delay)
    else:
        pace(name)


def create(window, name, delay=120, pace=None):
    """Project > Create: both questions answered Ok, the name typed."""
    click(window, title(2))
    click(window, item(2, 4))
    for _ in range(2):
        click(window, REQUEST_OK)
    named(window, NAME_FIELD, name, delay, pace)
    xdo("key", "Return")
    time.sleep(0.3)
    click(window, NAME_OK)


def freshcopy(folder, program, script):
    """The program and its editor start script alone in folder/bin, as a
    new user has them: the program's path."""
    bin_ = os.path.join(folder, "bin")
    os.makedirs(bin_, exist_ok=True)
    zerlan = os.path.join(bin_, "zerlan")
    if not os.path.exists(zerlan):
        try:
            os.link(program, zerlan)
        except OSError:
            shutil.copy2(program, zerlan)
        shutil.copy(script, os.path.join(bin_, "editor.kes"))
    return zerlan


def editor(folder, zerlan, log):
    """"zerlan --editor" started from the folder (not the program's own),
    its output to log: the process and its window (None if none came)."""
    env = dict(os.environ, XDG_DATA_HOME=folder, SDL_VIDEODRIVER="x11")
    for name in ("QX_DRIVER", "QX_INPUT_REPLAY", "QX_INPUT_RECORD"):
        env.pop(name, None)
    proc = subprocess.Popen([zerlan, "--editor"], cwd=folder, env=env, stdout=log, stderr=subprocess.STDOUT)
    return proc, findwindow("Zerlan", 30)


def ended(proc, seconds=30):
    """The program's status once it ended (None if it did not in time)."""
    try:
        return proc.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        return None
