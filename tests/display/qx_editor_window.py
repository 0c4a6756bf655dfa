#!/usr/bin/env python3
"""The level editor in a real X window (run under xvfb-run) against the
headless back end.

The probe loads a fixture level, draws one frame of the editor's view in
view mode 0 and then runs the move loop. Played headless from an input
recording (the pointer placed, one left-button drag of 40 pixels, Escape),
then on the sdl back end with the same input through xdotool: the view
frame is drawn word for word alike, the window's screenshot shows it, and
both runs end with status 0 and the same camera angles (the drag turned the
camera). Then the actor dialog on actor 0: a click on "Posx", the value
erased and 120 typed with Enter, a click on the close box; both runs leave
actor 0 at x = 120.

With --texture, the texture editor on a level whose world has three
textures: "Text1" clicked (its material dialog, closed again), the File
menu's "Statistic" (the console, closed again) and "Exit"; with --scripts,
the project's script chooser on three scripts, the first marked for
recompiling (its row padded to "(*)"): one click on the second script arms
it, a second chooses it. Each is played headless from an input recording,
the frames at the checkpoints written by the probe, then in the window by
xdotool: each checkpoint's screenshot must equal the headless frame, and
both runs must end alike (the same statistic lines, the second script
chosen).
Prints one line per check and "N passed, N failed" at the end.
Usage: qx_editor_window.py [--texture | --scripts] probe
"""
import os
import subprocess
import sys
import tempfile
import time

from qx_display_common import (bothruns, check, differing, findwindow, finish, headless_env, playwalk, polledpictures,
                               probeoutput, probeplaces, probewindow, screenshot, sdl_env, stopprobe, walkrecording,
                               windowframe, wordsfile, xdo)

SIZE = (1024, 768)
SAME = 0.0005
# The pointer placed while the view frame shows, then, in the move loop, the
# left button down, a move of 40 pixels to the right, the button up, and
# Escape once the turn has died down.
RECORDING = """# the pointer placed, a drag of 40 pixels, Escape
3 position 500 400
20 buttondown 0
21 position 540 400
22 buttonup 0
60 keydown 1
60 char 27
61 keyup 1
"""


# The actor dialog, once the move loop has ended: "Posx" clicked, its value
# erased, 120 typed with Enter, the window closed. The places come from the
# probe ("dialog X Y CX CY").
def dialogrecording(px, py, cx, cy):
    lines = ["70 position %d %d" % (px, py), "71 buttondown 0", "72 buttonup 0"]
    frame = 74
    keys = [(14, 8)] * 5 + [(2, ord("1")), (3, ord("2")), (11, ord("0")), (28, 13)]
    for scancode, char in keys:
        lines += ["%d keydown %d" % (frame, scancode), "%d char %d" % (frame, char), "%d keyup %d" % (frame + 1, scancode)]
        frame += 2
    frame += 4
    lines += ["%d position %d %d" % (frame, cx, cy), "%d buttondown 0" % (frame + 1), "%d buttonup 0" % (frame + 2)]
    return "\n".join(lines) + "\n"


def dialogplaces(output):
    for line in output.splitlines():
        if line.startswith("dialog "):
            return tuple(int(v) for v in line.split()[1:])
    return None


def actorx(output):
    for line in output.splitlines():
        if line.startswith("actorx "):
            return float(line.split()[1])
    return None


def angles(output):
    for line in output.splitlines():
        if line.startswith("angles "):
            return tuple(int(v) for v in line.split()[1:])
    return None


def main():
    probe = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        # A run without a recording only tells where the dialog's gadgets are.
        first = subprocess.run([probe, os.path.join(folder, "places.raw")], env=headless_env(folder), cwd=folder,
                               capture_output=True, text=True, timeout=120)
        places = dialogplaces(first.stdout)
        check(places is not None, "headless: the dialog's places told: %s" % (places,))
        if places is None:
            return
        recording = os.path.join(folder, "input.txt")
        with open(recording, "w") as f:
            f.write(RECORDING + dialogrecording(*places))
        headless = os.path.join(folder, "headless.raw")
        frames = os.path.join(folder, "frames")
        os.mkdir(frames)
        done = subprocess.run([probe, headless],
                              env=headless_env(folder, QX_INPUT_REPLAY=recording, QX_HEADLESS_DUMP=frames), cwd=folder,
                              capture_output=True, text=True, timeout=120)
        # The last frame presented: the dialog showing 120, before its close.
        dumped = sorted(os.listdir(frames), key=lambda n: int("".join(c for c in n if c.isdigit()) or 0))
        dialogframe = None
        if dumped:
            from PIL import Image
            dialogframe = Image.open(os.path.join(frames, dumped[-1])).convert("RGB")
        check(dialogframe is not None and dialogframe.size == SIZE, "headless: the dialog's frame dumped")
        check(done.returncode == 0, "headless: the probe ended with status 0 (%d): %s" %
              (done.returncode, (done.stdout + done.stderr).strip()[-300:]))
        want = wordsfile(headless, SIZE)
        check(want is not None and len(set(want)) > 5, "headless: the view frame written")
        turned = angles(done.stdout)
        # The probe starts at pitch -400 and yaw 0: a drag to the right
        # turns the camera left, the pitch stays.
        check(turned is not None and turned[0] == -400 and turned[1] < 0 and turned[2] == 0,
              "headless: the drag turned the camera sideways: %s" % (turned,))
        check(actorx(done.stdout) == 120, "headless: the dialog left actor 0 at x = 120: %s" % actorx(done.stdout))
        if want is None:
            return

        windowed = os.path.join(folder, "window.raw")
        proc = subprocess.Popen([probe, windowed], env=sdl_env(folder), cwd=folder, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True)
        try:
            window = findwindow("^qx_editor_probe$")
            check(window is not None, "window: opened")
            if window is None:
                return
            windowframe(window, windowed, want, SIZE, SAME, "window")
            xdo("mousemove", "--window", window, "500", "400")
            time.sleep(0.5)
            open(windowed + ".go", "w").close()
            time.sleep(0.5)
            xdo("mousedown", "--window", window, "1")
            time.sleep(0.3)
            xdo("mousemove", "--window", window, "540", "400")
            time.sleep(0.3)
            xdo("mouseup", "--window", window, "1")
            time.sleep(1.0)
            xdo("key", "--window", window, "Escape")
            # The dialog opens once the loop has ended and told its places.
            told, line = "", ""
            while proc.poll() is None and not line.startswith("dialog "):
                line = proc.stdout.readline()
                told += line
            time.sleep(1.0)
            px, py, cx, cy = places
            xdo("mousemove", "--window", window, str(px), str(py))
            time.sleep(0.3)
            xdo("click", "--window", window, "1")
            time.sleep(0.5)
            for _ in range(5):
                xdo("key", "--window", window, "BackSpace")
                time.sleep(0.1)
            for key in ("1", "2", "0", "Return"):
                xdo("key", "--window", window, key)
                time.sleep(0.1)
            time.sleep(0.5)
            xdo("mousemove", "--window", window, str(cx), str(cy))
            time.sleep(0.3)
            if dialogframe is not None:
                # The dialog's content, as the headless run's last frame shows
                # it (the view behind differs: the held button flew the camera
                # for as long as it was held).
                box = (px - 8, py - 90, px - 8 + 602, py - 90 + 190)
                want_dialog = dialogframe.crop(box)
                end = time.time() + 30
                while True:
                    share = differing(screenshot(window).crop(box), want_dialog)
                    if share < SAME or time.time() > end:
                        break
                    time.sleep(0.05)
                check(share < SAME, "window: the dialog shows as in the headless frame (%.4f differ)" % share)
            xdo("click", "--window", window, "1")
            try:
                output, _ = proc.communicate(timeout=30)
            except subprocess.TimeoutExpired:
                proc.kill()
                output, _ = proc.communicate()
            output = told + output
            check(proc.returncode == 0, "window: the probe ended with status 0 (%s)" % proc.returncode)
            check(angles(output) == turned, "window: the same camera angles: %s and %s" % (angles(output), turned))
            check(actorx(output) == 120, "window: the dialog left actor 0 at x = 120: %s" % actorx(output))
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()


# The walks of the texture editor and of the script chooser: (what, poll,
# place name or checkpoint name), the places from the probe; the pointer
# starts in the top left corner in both runs.
TEXTURE = [("corner", 2, None), ("see", 15, "the texture editor"), ("click", 30, "Text1"), ("see", 50, "Text1's material dialog"),
           ("click", 70, "Material close"), ("click", 90, "File"), ("see", 110, "the File menu"),
           ("click", 130, "Statistic"), ("see", 150, "the statistic in the console"),
           ("click", 170, "Console close"), ("click", 190, "File"), ("click", 210, "Exit")]
SCRIPTS = [("corner", 2, None), ("see", 15, "the chooser"), ("click", 30, "Second"), ("see", 50, "the second script armed"),
           ("click", 70, "Second")]
# Three textures of 64 x 64: the video memory sums of the area alone.
STATISTIC = ["Number of textures: 3", "Texture size 4 bits in video memory: 9216",
             "Texture size 8 bits in video memory: 12480", "Texture size 16 bits in video memory: 24576",
             "Texture size s3tc in video memory: 6144", "Texture size 32 bits in video memory: 49152"]


def ending(output, part):
    """What a part's run leaves: the statistic lines, or the chosen script."""
    prefix = "stat " if part == "texture" else "chosen "
    return [line[len(prefix):] for line in output.splitlines() if line.startswith(prefix)]


def dialogpart(probe, part, walk):
    places = probeplaces([probe, part, "{work}"], "place")
    named = all(arg in places for what, _, arg in walk if what == "click")
    check(named, "the places the walk clicks: %s" % places)
    if not named:
        return
    steps = [(what, poll, places[arg] if what == "click" else arg) for what, poll, arg in walk]
    seen = [(poll, name) for what, poll, name in steps if what == "see"]

    def headless(work):
        replay = os.path.join(work, "walk.txt")
        with open(replay, "w") as f:
            f.write(walkrecording(steps, absolute=True))
        env = headless_env(work, QX_INPUT_REPLAY=replay, QX_PROBE_POLLS=",".join(str(p) for p, _ in seen))
        done = subprocess.run([probe, part, work], env=env, cwd=work, capture_output=True, text=True, timeout=120)
        want = ending(done.stdout, part)
        check(done.returncode == 0, "headless: the probe ended with status 0 (%d): %s" %
              (done.returncode, (done.stdout + done.stderr).strip()[-300:]))
        if part == "texture":
            check(all(line in want for line in STATISTIC) and len(want) == 7,
                  "headless: the statistic of three 64 x 64 textures: %s" % want)
        else:
            check(want == ["1"], "headless: the second script chosen: %s" % want)
        return polledpictures(work, seen, SIZE, SAME), want

    def windowed(work, pictures):
        proc, window = probewindow([probe, part, work], "^qx_editor_probe$", work, "window")
        try:
            if window is None:
                return None
            playwalk(window, steps, pictures, SIZE, SAME)
            output = probeoutput(proc)
            check(proc.returncode == 0, "window: the probe ended with status 0 (%s)" % proc.returncode)
            return ending(output, part)
        finally:
            stopprobe(proc)

    bothruns(headless, windowed, lambda want, got: "ended alike: %s and %s" % (want, got))


if sys.argv[1] == "--texture":
    dialogpart(sys.argv[2], "texture", TEXTURE)
elif sys.argv[1] == "--scripts":
    dialogpart(sys.argv[2], "scripts", SCRIPTS)
else:
    main()
finish()
