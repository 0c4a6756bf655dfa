#!/usr/bin/env python3
"""The script editor in a real X window (run under xvfb-run) against the
headless back end.

The probe opens the editor on two lines. The walk clicks the first cell,
types "Hi ", selects the rest of the line (F1, End), copies it (F3), goes
to the end of the second line (Down, End), pastes (F4), saves (F9: the
probe answers the file selector with saved.txt) and closes the window (the
probe answers the quit question). It is played headless from an input
recording, its frames at the checkpoints dumped, then in the window by
xdotool: each checkpoint's screenshot must equal the headless frame but for
the blinking cursor, and both runs must save the same file, the one the
walk makes.
Prints one line per check and "N passed, N failed".
Usage: qx_texteditor_window.py probe
"""
import os
import subprocess
import sys
import time

from qx_display_common import (bothruns, check, differing, finish, headless_env, point, probeoutput, probeplaces,
                               probewindow, savedfile, showing, stopprobe, xdo)

MODE = (1024, 768)
# The cursor blinks by the passes since the last key: a cell's two rows.
SAME = 0.0005
F1, F3, F4, F9, END, DOWN = 0x3B, 0x3D, 0x3E, 0x43, 0x14F, 0x150

# The walk: (poll, what, argument); keys by set-1 code (0x100: extended)
# and their X names; checkpoints ("see", name) at the polls given.
WALK = [(10, "click", "first"), (20, "text", "Hi "), (40, "see", "typed"), (50, "key", (F1, "F1")),
        (54, "key", (END, "End")), (58, "key", (F3, "F3")), (62, "key", (DOWN, "Down")),
        (66, "key", (END, "End")), (70, "key", (F4, "F4")), (90, "see", "pasted"), (100, "key", (F9, "F9")),
        (110, "click", "close")]
SAVED = "Hi hello world\nsecond linehello world"


def places(probe):
    found = probeplaces([probe, "place"], "place")
    return {"first": (found["text"][0] + 4, found["text"][1] + 6), "close": found["close"]} if len(found) == 2 else {}


def recording(where):
    lines = []
    for poll, what, arg in WALK:
        if what == "click":
            x, y = where[arg]
            lines += ["%d position %d %d" % (poll - 2, x, y), "%d buttondown 0" % poll, "%d buttonup 0" % (poll + 1)]
        elif what == "text":
            lines += ["%d char %d" % (poll + 2 * i, ord(c)) for i, c in enumerate(arg)]
        elif what == "key":
            # The scan code and, apart, the extended flag, as the back ends post them.
            code, extended = arg[0] & 0x7F, arg[0] >> 8
            lines += ["%d keydown %d %d" % (poll, code, extended), "%d keyup %d %d" % (poll + 1, code, extended)]
    return "\n".join(lines) + "\n"


def headless(probe, where, work):
    from PIL import Image
    frames, out = os.path.join(work, "frames"), os.path.join(work, "headless")
    os.mkdir(frames)
    os.mkdir(out)
    replay = os.path.join(work, "walk.txt")
    with open(replay, "w") as f:
        f.write(recording(where))
    seen = [(arg, poll) for poll, what, arg in WALK if what == "see"]
    env = headless_env(work, QX_INPUT_REPLAY=replay, QX_HEADLESS_DUMP=frames,
                       QX_HEADLESS_DUMPFRAMES=",".join(str(poll) for _, poll in seen))
    done = subprocess.run([probe, out], env=env, cwd=work, capture_output=True, text=True, timeout=60)
    saved = os.path.join(out, "saved.txt")
    check(done.returncode == 0 and os.path.exists(saved), "headless: the walk saved saved.txt: %s" % done.stdout.strip())
    pictures = {}
    for name, poll in seen:
        path = os.path.join(frames, "frame-%06d.png" % poll)
        check(os.path.exists(path), "headless: frame %d presented (%s)" % (poll, name))
        if os.path.exists(path):
            pictures[name] = Image.open(path).convert("RGB")
    if len(pictures) != 2:
        return None, None
    check(differing(pictures["typed"], pictures["pasted"]) > SAME, "headless: typed and pasted differ")
    text = savedfile(saved, "r")
    check(text == SAVED, "headless: the saved text is the walk's: %r" % text)
    return pictures, text


def windowed(probe, where, pictures, work):
    out = os.path.join(work, "window")
    os.mkdir(out)
    proc, window = probewindow([probe, out], "qx_texteditor_probe", work, "the editor")
    try:
        if window is None:
            return None
        for _, what, arg in WALK:
            if what == "click":
                point(window, where[arg][0], where[arg][1], MODE)
                xdo("click", "--window", window, "1")
            elif what == "text":
                xdo("type", "--window", window, "--delay", "60", arg)
            elif what == "key":
                xdo("key", "--window", window, "--delay", "60", arg[1])
            elif what == "see":
                size, share = showing(window, pictures[arg], 30, SAME)
                check(share < SAME, "in the window: %s as the headless run shows it (%.4f differ)" % (arg, share))
            # A pause between steps, as a person makes.
            time.sleep(0.3)
        out_text = probeoutput(proc)
        saved = os.path.join(out, "saved.txt")
        check("saved" in out_text and os.path.exists(saved), "in the window: the walk saved saved.txt: %s" %
              out_text.strip())
        return savedfile(saved, "r")
    finally:
        stopprobe(proc)


def main(probe):
    where = places(probe)
    check(len(where) == 2, "the editor's places: %s" % where)
    if len(where) != 2:
        return
    bothruns(lambda work: headless(probe, where, work), lambda work, pictures: windowed(probe, where, pictures, work),
             lambda want, got: "saved the same file: %r" % got)


main(sys.argv[1])
finish()
