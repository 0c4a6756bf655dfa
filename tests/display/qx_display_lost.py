#!/usr/bin/env python3
"""The X server ending under the program's window (a logout, a remote
display dropping): the program must say so once on standard error, keep
what a close of its window keeps (its input recording) and end with a
failure status within seconds, without a word to the gone server (which
would spin for ever).

Each case starts the program in a window of an X server of its own (Xvfb,
not xvfb-run: the check ends the server), and ends the server: while the
game plays, while an input recording is replayed into the window, and
while the program waits in the background, the focus taken from it.
Prints one line per check and "N passed, N failed" at the end.
Usage: qx_display_lost.py program desktop_probe
"""
import os
import subprocess
import sys
import tempfile
import time

from qx_display_common import check, findwindow, finish, xdo

# How long the program may take to end once its server is gone.
WITHIN = 3.0
# A recording whose last event lies far beyond the run: the replay is still
# playing when the server ends.
REPLAY = "1 motion 4 4 0\n1000000 keydown 30 0 0\n"


def xserver():
    """An X server on a display no other has: (process, ":N"), or (process,
    None) when it did not start."""
    read, write = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    return proc, (":" + number.decode().strip()) if number.strip() else None


def background(window, desktop):
    """The window given the focus, then the focus taken away: the program
    waits in the background for the system's events."""
    xdo("windowfocus", "--sync", window)
    time.sleep(0.5)
    subprocess.run([desktop, "unfocus"], timeout=20)
    time.sleep(1.0)


# name | what the run plays | what is done before the server ends | an event its recording must hold
CASES = [
    ("in play", None, None, "activate"),
    ("a replay running into the window", REPLAY, None, None),
    ("waiting in the background", None, background, "deactivate"),
]


def run(program, desktop, name, replay, before, recorded):
    server, display = xserver()
    check(display is not None, "%s: an X server of its own" % name)
    if display is None:
        server.kill()
        server.wait()
        return
    os.environ["DISPLAY"] = display
    try:
        lost(program, desktop, name, replay, before, recorded, server, display)
    finally:
        if server.poll() is None:
            server.kill()
            server.wait()


def lost(program, desktop, name, replay, before, recorded, server, display):
    """The program in a window of the server, the server ended: the checks."""
    with tempfile.TemporaryDirectory() as folder:
        record = os.path.join(folder, "record.txt")
        env = dict(os.environ, QX_DRIVER="sdl", QX_NO_MESSAGEBOX="1", XDG_DATA_HOME=folder, SDL_AUDIODRIVER="dummy",
                   QX_INPUT_RECORD=record)
        env.pop("QX_INPUT_REPLAY", None)
        if replay:
            env["QX_INPUT_REPLAY"] = os.path.join(folder, "replay.txt")
            with open(env["QX_INPUT_REPLAY"], "w") as f:
                f.write(replay)
        # Standard error into a file: a pipe nobody reads could fill and stop the program.
        errors = open(os.path.join(folder, "stderr.txt"), "w+")
        proc = subprocess.Popen([program], env=env, cwd=folder, stdout=subprocess.DEVNULL, stderr=errors)
        window = findwindow("^Zerlan$")
        check(window is not None, "%s: the program's window opened on %s" % (name, display))
        if window is not None:
            time.sleep(2.0)  # a few frames drawn
            if before:
                before(window, desktop)
        check(proc.poll() is None, "%s: the program runs until its server ends" % name)
        server.kill()
        server.wait()
        gone = time.time()
        try:
            code = proc.wait(timeout=30)
            took = time.time() - gone
        except subprocess.TimeoutExpired:
            proc.kill()
            code = proc.wait()
            took = None
        errors.seek(0)
        said = errors.read()
        errors.close()
        check(took is not None and took <= WITHIN,
              "%s: the program ended within %.0f s of its server (%s)" %
              (name, WITHIN, "%.2f s" % took if took is not None else "still running after 30 s: killed"))
        check(code is not None and code > 0, "%s: with a failure status (%s)" % (name, code))
        lines = [l for l in said.splitlines() if "the display %s is gone" % display in l]
        check(len(lines) == 1 and "X connection to" not in said,
              "%s: the loss said once on standard error: %r" % (name, said.strip()[-300:]))
        kept = open(record).read() if os.path.exists(record) else ""
        check(kept.startswith("# zerlan input script") and (recorded is None or (" %s " % recorded) in kept),
              "%s: the input recording kept as a close keeps it%s" %
              (name, "" if recorded is None else ", with the window's %s" % recorded))


def main():
    program, desktop = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    for case in CASES:
        run(program, desktop, *case)


main()
finish()
