#!/usr/bin/env python3
"""The installed keyboard in a real X window under a window manager (run
under xvfb-run).

The display probe installs the keyboard (U uninstalls it, I installs it
again); another program on the desktop (the desktop probe) looks at what
the X server keeps. While the keyboard is installed and the window has the
focus: Alt+Tab reaches the program instead of the window manager, no other
client can grab the keyboard, the Super keys typed into another program's
window (the desktop probe's) do nothing there while other keys reach it,
Alt+Tab, which the window manager holds, is said once on the console, AccessX's hot keys are off while the sticky
and filter keys are off (and stay on while one of them is on), and the
screensaver does not come on. Uninstalled, everything is as it was: Alt+Tab
is the window manager's again, the keyboard can be grabbed, the Super keys
reach other windows, the hot keys
are on and the screensaver comes on. The stop of a program that did not
uninstall, and the close of its window, put the hot keys back too.
Prints one line per check and "N passed, N failed" at the end.
Usage: qx_keyboard_window.py display_probe desktop_probe
"""
import subprocess
import sys
import time

from qx_display_common import Probe, check, closebutton, findwindow, finish, windowmanager, xdo

# XKB's enabled controls.
SLOWKEYS, BOUNCEKEYS, STICKYKEYS, ACCESSXKEYS = 0x2, 0x4, 0x8, 0x40
# Idle seconds after which the screensaver comes on (set on the server).
SAVER = 1


def desktop(*args):
    """The desktop probe's answer, its first line."""
    done = subprocess.run([DESKTOP, *args], capture_output=True, text=True, timeout=20)
    return done.stdout.strip() if done.returncode == 0 else "failed: " + done.stderr.strip()


def controls(mask=None, values=None):
    """The enabled controls (after setting those of mask to values)."""
    answer = desktop("accessx", *(() if mask is None else ("%x" % mask, "%x" % values)))
    return int(answer.split()[1], 16) if answer.startswith("accessx ") else None


def press(key):
    """A key pressed through the server (XTEST), held across frames, as a
    person types it: it goes where the server sends it (the grab, the
    window manager's bindings, the focus)."""
    xdo("keydown", key)
    time.sleep(0.2)
    xdo("keyup", key)


def alttab(probe):
    """Alt+Tab through the server: whether the program saw Tab down."""
    xdo("keydown", "Alt_L")
    time.sleep(0.1)
    xdo("keydown", "Tab")
    seen = probe.wait(lambda l: l == "key 15 -1", 2) is not None
    xdo("keyup", "Tab")
    time.sleep(0.1)
    xdo("keyup", "Alt_L")
    time.sleep(0.5)
    return seen


def typedelsewhere(probe, window, keys):
    """The keys pressed through the server while another program's window
    has the focus: those that reached it (None when it did not open), and
    whether the program saw a key meanwhile. The program's window gets the
    focus back."""
    other = subprocess.Popen([DESKTOP, "typed", "3"], stdout=subprocess.PIPE, text=True)
    got = None
    try:
        if other.stdout.readline().strip() == "ready":
            time.sleep(0.3)
            probe.lines.clear()
            for key in keys:
                press(key)
            answer = other.communicate(timeout=20)[0].strip()
            got = answer.split()[1:] if answer.startswith("typed") else None
    finally:
        if other.poll() is None:
            other.kill()
            other.wait()
    seen = probe.wait(lambda l: l.startswith("key "), 0.5)
    xdo("windowactivate", "--sync", window)
    xdo("windowfocus", "--sync", window)
    time.sleep(0.5)
    return got, seen


def refusals(probe):
    """The console's lines that say a key is held by another program."""
    return [l for l in probe.every if l.startswith("console keyboard:")]


def saverafter():
    """The screensaver's state after twice its timeout without input."""
    time.sleep(2.5 * SAVER)
    return desktop("saverstate")


def toggled(probe, key, what):
    press(key)
    check(probe.wait(lambda l: l == "keyboard " + what) is not None, "%s: the keyboard %s" % (key, what))
    time.sleep(0.3)


def started(what):
    """The probe with its keyboard installed and its window focused."""
    probe = Probe([PROBE, "keyboard"])
    ready = probe.wait(lambda l: l == "keyboard installed", 60) is not None and probe.wait(lambda l: l == "ready")
    window = findwindow("qx_display_probe") if ready else None
    check(window is not None, "%s: the probe's window opened, its keyboard installed" % what)
    if window is None:
        probe.proc.kill()
        return probe, None
    xdo("windowactivate", "--sync", window)
    xdo("windowfocus", "--sync", window)
    time.sleep(0.5)
    return probe, window


def ended(probe, what):
    try:
        code = probe.proc.wait(timeout=20)
    except subprocess.TimeoutExpired:
        probe.proc.kill()
        code = None
    check(code == 0, "%s: the probe ended cleanly (%s)" % (what, code))


def installed_and_uninstalled():
    probe, window = started("install")
    if window is None:
        return
    check(controls() & ACCESSXKEYS == 0, "installed: AccessX's hot keys off (sticky and filter keys off)")
    check(desktop("grab") == "grab taken", "installed: another client cannot grab the keyboard")
    check(alttab(probe), "installed: Alt+Tab reaches the program")
    check(desktop("rootkey", "Super_L") == "rootkey taken" and desktop("rootkey", "Super_R") == "rootkey taken",
          "installed: the Super keys held on the root window")
    # A key sender presses Super_L with Super_R and lets it go first: the
    # grab of one key alone would end there and let Super_R's release go.
    got, seen = typedelsewhere(probe, window, ["Super_L", "Super_R", "a"])
    check(got == ["a", "-a"],
          "installed: the Super keys typed into another window do nothing there, neither pressed nor released; "
          "A reaches it (%s)" % got)
    check(seen is None, "installed: the program reads no key typed into another window (%s)" % seen)
    said = refusals(probe)
    check(len(said) == 1 and "Alt+Tab" in said[0] and "Super" not in said[0],
          "installed: Alt+Tab, held by the window manager, said once on the console (%s)" % said)
    state = saverafter()
    check(state == "saver off", "installed: the screensaver stays off (%s)" % state)
    toggled(probe, "u", "uninstalled")
    check(controls() & ACCESSXKEYS != 0, "uninstalled: AccessX's hot keys on again")
    check(desktop("grab") == "grab free", "uninstalled: the keyboard free for another client")
    check(not alttab(probe), "uninstalled: Alt+Tab is the window manager's")
    check(desktop("rootkey", "Super_L") == "rootkey free", "uninstalled: the Super keys free on the root window")
    got, seen = typedelsewhere(probe, window, ["Super_L", "a"])
    check(got == ["Super_L", "-Super_L", "a", "-a"],
          "uninstalled: the Super keys reach another window again (%s)" % got)
    state = saverafter()
    check(state == "saver on", "uninstalled: the screensaver comes on (%s)" % state)
    # A feature in use keeps its hot key, to be turned off with it.
    controls(STICKYKEYS, STICKYKEYS)
    toggled(probe, "i", "installed")
    check(controls() & ACCESSXKEYS != 0, "installed with sticky keys on: their hot keys stay on")
    toggled(probe, "u", "uninstalled")
    controls(STICKYKEYS, 0)
    toggled(probe, "i", "installed")
    check(controls() & ACCESSXKEYS == 0, "installed again: AccessX's hot keys off")
    check(len(refusals(probe)) == 1, "installed again: the refusal not said again")
    press("Escape")
    check(probe.wait(lambda l: l == "stopped") is not None, "Escape stops the probe, its keyboard installed")
    ended(probe, "stop")
    check(controls() & ACCESSXKEYS != 0, "the stop put AccessX's hot keys back")
    check(desktop("rootkey", "Super_L") == "rootkey free", "the stop gave the Super keys back")


def closed_installed():
    probe, window = started("close")
    if window is None:
        return
    check(controls() & ACCESSXKEYS == 0, "close: AccessX's hot keys off")
    check(desktop("rootkey", "Super_R") == "rootkey taken", "close: the Super keys held")
    closebutton(window)
    ended(probe, "close")
    check(controls() & ACCESSXKEYS != 0, "the close put AccessX's hot keys back")
    check(desktop("rootkey", "Super_R") == "rootkey free", "the close gave the Super keys back")


def main():
    manager = windowmanager()
    start = controls(ACCESSXKEYS | STICKYKEYS | SLOWKEYS | BOUNCEKEYS, ACCESSXKEYS)
    check(start is not None and start & (ACCESSXKEYS | STICKYKEYS | SLOWKEYS | BOUNCEKEYS) == ACCESSXKEYS,
          "the server's AccessX hot keys on, sticky and filter keys off (%s)" % start)
    desktop("saver", str(SAVER))
    check(saverafter() == "saver on", "the screensaver comes on before the program starts")
    press("shift")  # the screensaver off again
    installed_and_uninstalled()
    closed_installed()
    if manager:
        manager.kill()
        manager.wait()


PROBE, DESKTOP = sys.argv[1], sys.argv[2]
main()
finish()
