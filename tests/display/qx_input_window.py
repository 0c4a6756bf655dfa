#!/usr/bin/env python3
"""Nothing a person types or clicks is lost, in a real X window (run under
xvfb-run), with xdotool as the keyboard and the mouse (XTEST: what the
server gets from real devices).

The toolkit: a dialog's text field clicked, a line typed at 20 ms a key and,
in a second run, at a human pace (60 to 200 ms a key, drawn at random),
then Ok clicked once, right after the last key: the field must hold the
whole line and that one click must end the dialog by Ok. The game: a
dossier of 13 pages, its next button clicked 12 times by `xdotool click`
(press and release at once, as a touchpad's tap), then its back button:
the screen must have shown the last page.
Prints one line per check and "N passed, N failed".
Usage: qx_input_window.py typing_probe quickclick_probe archive
"""
import random
import sys
import tempfile
import time

from qx_display_common import check, finish, point, probeoutput, probeplaces, probewindow, stopprobe, xdo

MODE = (1024, 768)
LINE = "label Ok 1234 Select x=10"


def typed(pace):
    """The line typed into the focused window: at a fixed delay in ms, or
    key by key at random delays of 60 to 200 ms (pace None)."""
    if pace is not None:
        xdo("type", "--delay", str(pace), LINE)
        return
    draw = random.Random(89)
    for c in LINE:
        xdo("type", "--delay", "0", c)
        time.sleep(draw.uniform(0.06, 0.2))


def typing(probe, places, pace, what):
    with tempfile.TemporaryDirectory() as work:
        proc, window = probewindow([probe], "qx_typing_probe", work, what)
        try:
            if window is None:
                return
            xdo("windowfocus", "--sync", window)
            point(window, places["field"][0], places["field"][1], MODE)
            xdo("click", "1")
            time.sleep(0.3)
            typed(pace)
            point(window, places["ok"][0], places["ok"][1], MODE)
            xdo("click", "1")
            lines = probeoutput(proc).splitlines()
            check("text " + LINE in lines, "%s: the field holds every key typed: %s" %
                  (what, [l for l in lines if l.startswith("text")]))
            check("ended ok" in lines and "steps 2" in lines, "%s: one click on Ok ended the dialog: %s" %
                  (what, [l for l in lines if l.startswith(("ended", "steps"))]))
        finally:
            stopprobe(proc)


def quickclicks(probe, archive):
    with tempfile.TemporaryDirectory() as work:
        proc, window = probewindow([probe, archive], "^Zerlan$", work, "the dossier")
        try:
            if window is None:
                return
            places = {}
            for line in proc.stdout:
                words = line.split()
                if words[:1] == ["place"] and len(words) == 4:
                    places[words[1]] = (int(words[2]), int(words[3]))
                if words == ["ready"]:
                    break
            check(set(places) == {"next", "back"}, "the dossier's buttons: %s" % places)
            if set(places) != {"next", "back"}:
                return
            point(window, places["next"][0], places["next"][1], MODE)
            for _ in range(12):
                xdo("click", "1")
                time.sleep(0.25)
            point(window, places["back"][0], places["back"][1], MODE)
            xdo("click", "1")
            lines = probeoutput(proc).splitlines()
            check("page 12" in lines, "12 quick clicks turned 12 pages: %s" % [l for l in lines if l.startswith("page")])
        finally:
            stopprobe(proc)


def main(typingprobe, quickprobe, archive):
    places = probeplaces([typingprobe, "place"], "place")
    check(set(places) >= {"field", "ok"}, "the dialog's places: %s" % places)
    if set(places) >= {"field", "ok"}:
        typing(typingprobe, places, 20, "20 ms a key")
        typing(typingprobe, places, None, "60 to 200 ms a key")
    quickclicks(quickprobe, archive)


main(*sys.argv[1:4])
finish()
