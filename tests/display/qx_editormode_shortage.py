#!/usr/bin/python3
"""The editor mode short of memory, through "zerlan --editor" on the headless
back end, answered by an input recording.

Usage: qx_editormode_shortage.py <zerlan>

For each k of a grid of bytes left, a fresh folder holds the program and, in
place of its editor start script, one whose main makes a level with a light
(the designer's work, never saved: its bytes written to clean.bse above
the program's folder), fills
the script heap with blocks until only k bytes are free (as
qx_console_shortage.py does), runs the editor mode, and frees the fillers.
The recording closes the window, answers Ok to "Do you want to quit
Morvatin?" and Cancel to "Do you want to save your level?".

Asserted for every k: the program ends by its status, 0 or 1, never a
signal nor the heap's fatal report; its script runs to its end; no
temporary file is left. Ended by the recording (status 0), it asked both
questions. Ended for want of memory (status 1), it said so, and said where
the level was kept: that copy, recovery.bse beside the program, holds the
level as it was (the bytes of clean.bse); no question was asked.

Then, at the first k that ends for want of memory, two places where the
copy must not go where it went: "taken", where an earlier recovery.bse
stands beside the program and recovery.1.bse is a link to the designer's
real level elsewhere (the copy is made as recovery.2.bse, the earlier copy
and the linked level keep their bytes, the link stays); and "read-only",
the program's folder mounted read-only (a mount namespace of the run's own,
in a user namespace where the run is root, whom permission bits do not
stop), where the copy goes to the user's data folder
(XDG_DATA_HOME/zerlan/recovery.bse) and is said with that name.
Exit status 0 when every k holds; each failure is printed. Where the system
refuses the namespaces the read-only place is said skipped, and the run
ends with the skip status (77) when everything else holds.
"""
import os
import subprocess
import sys
import tempfile

from qx_display_common import NOMOUNTS, SKIPPED, ownmounts, skip, skipped

# The arena the heap grows in, and how much of it the filling leaves to the
# heap's growth: the bytes left are k and at most that.
ARENA_MB = 32
MARGIN = 2621440
LIMIT = 120.0  # seconds one run may take
# Bytes left: none and a little, where every turn runs short, through the
# stretch where the mode starts and runs short a few turns later, up to
# where it runs whole. QX_SHORTAGE_STEPS=<n> asks for n steps from 0 to
# 8 MB instead (130 for a fine sweep, by hand).
COARSE = [0, 4096, 65536, 1048576, 2097152, 4194304, 5242880, 5505024, 5898240, 6291456, 8388608]


def grid():
    steps = int(os.environ.get("QX_SHORTAGE_STEPS", "0") or 0)
    if steps < 2:
        return COARSE
    return sorted({(8 << 20) * i // (steps - 1) // 4 * 4 for i in range(steps)})
TABLE = 16384  # filler slots
MODE = (1024, 768)
failures = []


def check(what, condition, detail=""):
    if not condition:
        failures.append("%s%s" % (what, (": " + detail) if detail else ""))


def centred(width, height):
    """The content corner of a centred window of width x height units."""
    w, h = 2 * width + 2, 2 * height + 2
    return (MODE[0] - w) // 2 + 4, (MODE[1] - h - 20) // 2 + 20


# The request box's Ok and Cancel.
REQUEST_OK = (centred(286, 72)[0] + 8, centred(286, 72)[1] + 124)
REQUEST_CANCEL = (centred(286, 72)[0] + 8 + 2 * 254, centred(286, 72)[1] + 124)


def fill(k):
    """Lines leaving k bytes free: a reserve of k taken first; then 1 MB
    blocks while the heaps hold less than the arena but for MARGIN (each new
    heap the heap grows by still fits in the arena); then blocks sized from
    the largest free block (at most 1 MB) while it holds more than a few
    hundred bytes; the reserve given back. No request of the filling fails:
    a script error would open the debugger. Heap blocks, not free-list
    cells (qx_console_shortage.py says why)."""
    lines = ["qx_mem_nofreelist()"]
    if k > 0:
        lines.append("$a111=qx_mem_alloc(%d)" % k)
    keep = "qx_array_setcellvoid(%d,$a112,4,$d111,0,$a113)" % TABLE
    lines += ["$d111=0", "$d115=qx_lowmem_gettotal()", "while $d115,<,%d" % ((ARENA_MB << 20) - MARGIN),
              "$a113=qx_mem_alloc(1048576)", keep, "$d111+=1", "$d115=qx_lowmem_gettotal()", "wend",
              "$d113=qx_lowmem_getmax()", "while $d113,>,512", "if $d113,>,1048576", "$d113=1048576", "endif",
              "$d113-=256", "$a113=qx_mem_alloc($d113)", keep, "$d111+=1", "$d113=qx_lowmem_getmax()", "wend"]
    if k > 0:
        lines.append("qx_mem_dealloc($a111)")
    return lines + ["qx_mem_usefreelist()"]


UNFILL = ["$d112=0", "while $d112,<,$d111", "$a113=qx_array_getcellvoid(%d,$a112,4,$d112,0)" % TABLE,
          "qx_mem_dealloc($a113)", "$d112+=1", "wend"]


def script(k):
    lines = ["label startup", "end -1515870811", "", "label main",
             "$a101=qx_base_new()", '$a102=qx_world3d_new("l")', "qx_base_insertworld3d($a101,$a102)",
             'qx_base_insertlight($a101,"lamp")', 'qx_base_save($a101,"../clean.bse")', "qx_baseed_setptrbase($a101)",
             "$a112=qx_mem_clearalloc(%d)" % (4 * TABLE)]
    lines += fill(k) + ["qx_morvatin_main()"] + UNFILL
    lines += ["qx_mem_dealloc($a112)", 'qx_winbox_printconsol("script ended")', "end 0"]
    return "\n".join(lines) + "\n"


def recording():
    """The close, Ok to the quit, Cancel to the save; frames apart."""
    events = ["5 close"]
    frame = 10
    for x, y in (REQUEST_OK, REQUEST_CANCEL):
        events += ["%d position %d %d" % (frame, x, y), "%d buttondown 0" % (frame + 2),
                   "%d buttonup 0" % (frame + 3)]
        frame += 10
    return "\n".join(events) + "\n"


EARLIER = b"an earlier recovery copy"
LINKED = b"the designer's level, linked"
READONLY = "mount --bind bin bin && mount -o remount,bind,ro bin bin"


def run(zerlan, k, place="beside"):
    with tempfile.TemporaryDirectory() as folder:
        bin_ = os.path.join(folder, "bin")
        os.makedirs(bin_)
        program = os.path.join(bin_, "zerlan")
        try:
            os.link(zerlan, program)
        except OSError:
            subprocess.run(["cp", zerlan, program], check=True)
        with open(os.path.join(bin_, "editor.kes"), "w") as f:
            f.write(script(k))
        with open(os.path.join(folder, "input.txt"), "w") as f:
            f.write(recording())
        env = dict(os.environ, QX_DRIVER="headless", XDG_DATA_HOME=folder, QX_ARENA_MB=str(ARENA_MB),
                   QX_INPUT_REPLAY=os.path.join(folder, "input.txt"))
        for name in ("QX_INPUT_RECORD", "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
            env.pop(name, None)
        name = "%d bytes left" % k + ("" if place == "beside" else " (%s)" % place)
        command = [program, "--editor"]
        recovery = os.path.join(bin_, "recovery.bse")
        if place == "taken":
            with open(recovery, "wb") as f:
                f.write(EARLIER)
            with open(os.path.join(folder, "real.bse"), "wb") as f:
                f.write(LINKED)
            os.symlink("../real.bse", os.path.join(bin_, "recovery.1.bse"))
        elif place == "read-only":
            own = ownmounts()
            if own is None:
                skip(name, NOMOUNTS)
                return None
            command = own + ["/bin/sh", "-c", '%s && exec "$0" --editor' % READONLY, program]
        try:
            done = subprocess.run(command, cwd=folder, env=env, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=LIMIT)
        except subprocess.TimeoutExpired:
            check("%s: ends" % name, False, "still running after %d s" % LIMIT)
            return None
        said = done.stdout.decode(errors="replace")
        tail = said[-2500:]
        check("%s: ends by its status, 0 or 1" % name, done.returncode in (0, 1),
              "status %d\n%s" % (done.returncode, tail))
        check("%s: no fatal report of the heap" % name, "memory manager error" not in said, tail)
        check("%s: the script runs to its end" % name, "script ended" in said, tail)
        leftovers = [f for f in os.listdir(bin_) if f.endswith(".tmp")]
        check("%s: no temporary file" % name, not leftovers, " ".join(sorted(leftovers)))
        copy = {"beside": recovery, "taken": os.path.join(bin_, "recovery.2.bse"),
                "read-only": os.path.join(folder, "zerlan", "recovery.bse")}[place]
        if place == "taken":
            check("%s: the earlier copy kept" % name, open(recovery, "rb").read() == EARLIER)
            check("%s: the link kept" % name, os.readlink(os.path.join(bin_, "recovery.1.bse")) == "../real.bse")
            check("%s: the linked level kept" % name,
                  open(os.path.join(folder, "real.bse"), "rb").read() == LINKED)
        if place == "read-only":
            check("%s: nothing made beside the program" % name, not os.path.exists(recovery))
        recovery = copy
        if done.returncode == 0:
            check("%s: ended by the recording, both questions asked" % name,
                  "Do you want to quit Morvatin?" in said and "Do you want to save your level?" in said, tail)
            check("%s: no recovery copy when the mode ends by its questions" % name, not os.path.exists(recovery))
        elif done.returncode == 1:
            check("%s: the end for want of memory said" % name,
                  "not enough memory, turn after turn: the editor mode ends" in said, tail)
            check("%s: nothing asked" % name, "Do you want to quit Morvatin?" not in said, tail)
            check("%s: the recovery copy said with its name" % name,
                  "the level is kept as: %s" % recovery in said, tail)
            clean = os.path.join(folder, "clean.bse")
            same = os.path.exists(recovery) and os.path.exists(clean) and \
                open(recovery, "rb").read() == open(clean, "rb").read()
            check("%s: %s holds the level as it was" % (name, os.path.basename(recovery)), same)
        return done.returncode


def main():
    zerlan = os.path.abspath(sys.argv[1])
    ends = {k: run(zerlan, k) for k in grid()}
    print("status by bytes left: %s" % ", ".join("%d: %s" % item for item in ends.items()))
    # The grid reaches both ends: the mode kept from starting by the
    # shortage, and the mode running whole.
    check("the grid holds a run that ended for want of memory", 1 in ends.values())
    check("the grid holds a run that ended by its questions", 0 in ends.values())
    short = [k for k, status in ends.items() if status == 1]
    for place in ("taken", "read-only") if short else ():
        status = run(zerlan, short[0], place)
        if status is not None:  # None: skipped
            check("%s: ends for want of memory" % place, status == 1)
    for f in failures:
        print("FAIL: " + f)
    print("%d failures" % len(failures))
    sys.exit(1 if failures else SKIPPED if skipped else 0)


main()
