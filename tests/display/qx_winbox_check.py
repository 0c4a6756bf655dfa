#!/usr/bin/env python3
"""The toolkit in a real X window (run under xvfb-run).

Runs the toolkit probe on the headless back end, which dumps its frame as a
PNG, then on the sdl back end in a window; takes a screenshot of that window
from the X server (ImageMagick's import) and compares it with the headless
frame pixel by pixel. Prints one line per check and "N passed, N failed".
"""
import os
import subprocess
import sys
import tempfile
import time

from PIL import Image

results = []


def check(ok, what):
    results.append(ok)
    print(("ok: " if ok else "FAILED: ") + what, flush=True)


def main(probe):
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, QX_DRIVER="headless", QX_HEADLESS_DUMP=folder)
        done = subprocess.run([probe], env=env, capture_output=True, text=True, timeout=60)
        check(done.returncode == 0 and "install 0" in done.stdout, "the headless probe ran: %s" % done.stdout.strip())
        frames = sorted(f for f in os.listdir(folder) if f.startswith("frame-"))
        check(bool(frames), "the headless frame was dumped")
        if not frames:
            return
        headless = Image.open(os.path.join(folder, frames[-1])).convert("RGB")

        env = dict(os.environ, QX_DRIVER="sdl", QX_NO_MESSAGEBOX="1")
        proc = subprocess.Popen([probe], env=env, stdout=subprocess.PIPE, text=True)
        ready = False
        end = time.time() + 60
        while time.time() < end:
            line = proc.stdout.readline()
            if not line:
                break
            if line.strip() == "ready":
                ready = True
                break
        check(ready, "the sdl probe opened its window")
        if not ready:
            proc.kill()
            return
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "qx_winbox_probe"],
                               capture_output=True, text=True, timeout=30)
        window = found.stdout.split()[0] if found.stdout.split() else None
        check(window is not None, "the window found on the X server")
        if window is None:
            proc.kill()
            return
        shot = os.path.join(folder, "window.png")
        # The first frames may take a while on a loaded machine.
        for _ in range(20):
            time.sleep(0.5)
            subprocess.run(["import", "-window", window, shot], check=True, timeout=30)
            x11 = Image.open(shot).convert("RGB")
            if x11.size == headless.size and x11.getpixel((320, 240)) != (0, 0, 0):
                break
        check(x11.size == headless.size, "the window is %s: %s" % (headless.size, x11.size))
        if x11.size == headless.size:
            # 16-bit pixels widened to 8 bits per channel by shifts (headless)
            # or by the display's own rounding: at most 7 apart per channel.
            a, b = headless.load(), x11.load()
            bad = [(x, y, a[x, y], b[x, y]) for y in range(headless.size[1]) for x in range(headless.size[0])
                   if max(abs(p - q) for p, q in zip(a[x, y], b[x, y])) > 8]
            check(not bad, "the screenshot equals the headless frame (%d pixels differ, first %s)"
                  % (len(bad), bad[:3]))
        subprocess.run(["xdotool", "key", "--window", window, "Escape"], timeout=20)
        try:
            proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            proc.kill()


main(sys.argv[1])
print("%d passed, %d failed" % (results.count(True), results.count(False)))
sys.exit(0 if results and all(results) else 1)
