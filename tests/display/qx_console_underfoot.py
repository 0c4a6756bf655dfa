#!/usr/bin/python3
"""Script operations that would pull from under the running program what it
runs on, in the text console (QX_DRIVER=console).

Usage: qx_console_underfoot.py <zerlan> [part of a case's name]

Each case is a script file run from the command line in a program of its
own, from a folder of its own inside an otherwise empty one, with an input
recording where the case has one:
- the heap's install anew, its reset, a heap laid into a script's block, the
  free lists forgotten, the driver's stop and start, the host table the
  stop frees: each refused with the script's error while the heap stays
  whole (the script then allocates, checks the heap and frees again);
- a screen mode set while the program waits in the background: the back
  buffer follows the mode, so the clear of the new size stays inside it,
  there and once the program is back;
- a project made with no input that can come: the name dialog is cancelled,
  and cancelled means nothing made.
None may end by a signal or hang; each ends with its status, runs to its
end, prints what the case says, and writes no file outside the script's and
the recording's.
Exit status 0 when every case holds; each failure is printed.
"""
import os
import subprocess
import sys
import tempfile

LIMIT = 60.0  # seconds a case may take before it counts as hung
failures = []


def check(what, condition, detail=""):
    if not condition:
        failures.append("%s%s" % (what, (": " + detail) if detail else ""))


# The heap still serves the script after a refusal.
HEAP_WHOLE = ["$a101=qx_mem_alloc(4096)", "qx_lowmem_checkall()", "qx_mem_dealloc($a101)",
              'qx_winbox_printconsol("heap whole")']
REFUSED = "error: refused while a script runs"

# The program in the background from its third frame on (the recording's
# deactivate), back at its fourth (the activate).
AWAY_AND_BACK = "2 deactivate\n3 activate\n"
FRAMES_TO_THE_BACKGROUND = ["qx_driver_readinput()"] * 3

# (what, script lines, recording or None, exit status, lines the output
# must hold)
CASES = [
    ("qx_lowmem_reset", ["qx_lowmem_reset()"] + HEAP_WHOLE, None, 1,
     ["qx_lowmem_reset() " + REFUSED, "heap whole"]),
    ("qx_lowmem_init", ["qx_lowmem_init(1048576)"] + HEAP_WHOLE, None, 1,
     ["qx_lowmem_init() " + REFUSED, "heap whole"]),
    ("qx_mem_install", ["$a102=qx_mem_alloc(64)", "qx_mem_install()", "qx_mem_dealloc($a102)"] + HEAP_WHOLE, None,
     1, ["qx_mem_install() " + REFUSED, "heap whole"]),
    ("qx_lowmem_addcustomheap into a block the script then frees",
     ["$a102=qx_mem_alloc(65536)", "qx_lowmem_addcustomheap($a102,65536)", "qx_mem_dealloc($a102)",
      "$a103=qx_mem_alloc(40000)", "qx_mem_dealloc($a103)"] + HEAP_WHOLE, None, 1,
     ["qx_lowmem_addcustomheap() " + REFUSED, "heap whole"]),
    ("qx_driver_stop", ["$a102=qx_mem_alloc(64)", "qx_driver_stop($a102,0)", "qx_mem_dealloc($a102)"] + HEAP_WHOLE,
     None, 1, ["qx_driver_stop() " + REFUSED, "heap whole"]),
    ("qx_driver_start", ['qx_driver_start(-1,"",4194304,0,0,0,0,0)'] + HEAP_WHOLE, None, 1,
     ["qx_driver_start() " + REFUSED, "heap whole"]),
    # The value the program's end hands the stop as its host table to free.
    ("qx_driver_setexternplugin", ["$a102=qx_driver_memalloc(64)", "qx_driver_setexternplugin($a102)",
                                   "qx_driver_memdealloc($a102)"] + HEAP_WHOLE, None, 1,
     ["qx_driver_setexternplugin() " + REFUSED, "heap whole"]),
    # Nothing refused: the free lists switched off and on under live cells.
    ("free lists switched under live cells",
     ["$a102=qx_mem_alloc(64)", "qx_mem_nofreelist()", "$a103=qx_mem_alloc(64)", "qx_mem_usefreelist()",
      "qx_mem_dealloc($a102)", "qx_mem_dealloc($a103)"] + HEAP_WHOLE, None, 0, ["heap whole"]),
    ("a mode set in the background",
     FRAMES_TO_THE_BACKGROUND +
     ["qx_screen_getnbmode()", 'qx_kestools_printint("modes in the background",$d0)',
      'qx_screen_insertmode(1024,768,16,0,0,0,"ddraw5")', 'qx_screen_setmode(1024,768,16,-1,"")',
      "qx_screen_clear()", "qx_lowmem_checkall()", "qx_screen_getsizex()", 'qx_kestools_printint("cleared",$d0)',
      "qx_driver_readinput()", "qx_screen_getnbmode()", 'qx_kestools_printint("back with modes",$d0)',
      "qx_screen_clear()", "qx_lowmem_checkall()", "qx_screen_getsizey()", 'qx_kestools_printint("cleared",$d0)'],
     AWAY_AND_BACK, 0, ["modes in the background:0", "cleared:1024", "back with modes:", "cleared:768"]),
    ("a mode past any back buffer's size",
     ['qx_screen_insertmode(20000,20000,16,0,0,0,"ddraw5")', 'qx_screen_setmode(20000,20000,16,-1,"")',
      "qx_screen_clear()", "qx_lowmem_checkall()", "qx_screen_getsizex()", 'qx_kestools_printint("cleared",$d0)'],
     None, 0, ["qx_screen_setmode() error: no back buffer for 20000 x 20000, the mode stays 640 x 480",
               "cleared:640"]),
    ("a project made where no input can come", ["qx_baseed_projectcreate()"], None, 0,
     ["Enter the new project name cancelled: no input can come."]),
]


def run(zerlan, what, lines, recording, status, expected):
    body = ["label main"] + lines + ['qx_winbox_printconsol("script ended")', "return 0"]
    env = dict(os.environ, QX_DRIVER="console")
    env.pop("DISPLAY", None)
    env.pop("QX_INPUT_REPLAY", None)
    with tempfile.TemporaryDirectory() as root:
        here = os.path.join(root, "run")
        os.mkdir(here)
        own = ["case.kes"]
        with open(os.path.join(here, "case.kes"), "w") as f:
            f.write("\n".join(body) + "\n")
        if recording:
            own.append("input.txt")
            with open(os.path.join(here, "input.txt"), "w") as f:
                f.write(recording)
            env["QX_INPUT_REPLAY"] = "input.txt"
        try:
            done = subprocess.run([zerlan, "case.kes"], cwd=here, env=env, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=LIMIT)
        except subprocess.TimeoutExpired:
            check("%s: ends" % what, False, "still running after %d s" % LIMIT)
            return
        left = sorted(os.listdir(root)), sorted(os.listdir(here))
    out = done.stdout.decode(errors="replace") + done.stderr.decode(errors="replace")
    tail = out[-2000:]
    check("%s: ends without a signal" % what, done.returncode >= 0, "signal %d\n%s" % (-done.returncode, tail))
    check("%s: exit status %d" % (what, status), done.returncode == status, "%d\n%s" % (done.returncode, tail))
    check("%s: runs to its end" % what, "script ended" in out, tail)
    for line in expected:
        check("%s: says %r" % (what, line), line in out, tail)
    check("%s: writes nothing outside its files" % what, left == (["run"], sorted(own)), repr(left))


def main():
    zerlan = os.path.abspath(sys.argv[1])
    only = sys.argv[2] if len(sys.argv) > 2 else ""
    for case in CASES:
        if only in case[0]:
            run(zerlan, *case)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
