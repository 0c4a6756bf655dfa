#!/usr/bin/python3
"""Script operations that fail in the text console (QX_DRIVER=console).

Usage: qx_console_failures.py <zerlan> [--address-limit]

Each case is a script run as a user runs one (`zerlan script.kes`) in a
fresh folder with a save folder of its own: an OBJ file imported and saved
as a scene where memory runs out (the script heap's own limit, QX_ARENA_MB;
with --address-limit also the process's address space, where the lists of
the reader and of the conversion run out: not under a sanitizer, which
reserves far more than any such limit), saves into names that cannot be
written, and save records written while another process holds the save
folder's lock as a running game does. None may end the program but by its
status; each says what failed, leaves no file where the failed one would
be and keeps the files that were there. The OBJ files are generated here.
Exit status 0 when every case holds; each failure is printed.
"""
import fcntl
import os
import resource
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the checkout
from qx_console_models import objgrid, rtggrid  # noqa: E402

LIMIT = 60.0  # seconds a case may take
failures = []


def check(what, condition, detail=""):
    if not condition:
        failures.append("%s%s" % (what, (": " + detail) if detail else ""))


IMPORTRTG = ['$a101=qx_converter3d_importrtg("grid.rtg")', 'qx_scn3d_save($a101,"grid.scn")']
IMPORT = ['$a101=qx_converter3d_importobj("grid.obj")', 'qx_scn3d_save($a101,"grid.scn")']
SAVES = ['$a101=qx_world3d_new("w")', 'qx_world3d_save($a101,"plain.txt/w.wrld",0)',
         '$a102=qx_base_new()', '$a103=qx_world3d_new("l")', "qx_base_insertworld3d($a102,$a103)",
         'qx_base_save($a102,"plain.txt/l.lev")', 'qx_baseed_saveproject("")',
         "qx_base_free($a102)", "qx_world3d_free($a101)"]
RECORD = ["$a101=qx_mem_alloc(32)", 'qx_driver_memorycardsave("zerlan",$a101,32)', "qx_mem_dealloc($a101)"]
PROFILE = b"the player's profile, as the game wrote it"


def quads(folder, n):
    objgrid(os.path.join(folder, "grid.obj"), n)


def triangles(folder, n):
    objgrid(os.path.join(folder, "grid.obj"), n, True)


def plainfile(folder):
    with open(os.path.join(folder, "plain.txt"), "w") as f:
        f.write("a file")


# (what, prepare(folder), script lines, environment, address limit in MB or
# None, lock held by another process, exit status, texts that must be
# printed, files that must not be there, files that must hold what they
# held). The script runs inside "label main"; it prints "script ended" last.
CASES = [
    ("a small OBJ of quads imported and saved", lambda f: quads(f, 10), IMPORT, {"QX_ARENA_MB": "64"}, None,
     False, 0, [], [], []),
    ("an OBJ of quads past the script heap's limit", lambda f: quads(f, 300), IMPORT, {"QX_ARENA_MB": "64"}, None,
     False, 1, ["Not enough memory, file:", "qx_converter3d_readobj() error: not enough memory to read grid.obj",
                "qx_converter3d_importobj() error: not enough memory"], ["grid.scn"], []),
    ("an OBJ of triangles past the script heap's limit", lambda f: triangles(f, 300), IMPORT,
     {"QX_ARENA_MB": "64"}, None, False, 1, ["qx_converter3d_importobj() error: not enough memory", "grid.obj"],
     ["grid.scn"], []),
    ("an OBJ of triangles past the address space's limit", lambda f: triangles(f, 120), IMPORT,
     {"QX_ARENA_MB": "256"}, 300, False, 1, ["qx_converter3d_importobj() error: not enough memory", "grid.obj"],
     ["grid.scn"], []),
    ("a small RTG scene imported and saved", lambda f: rtggrid(os.path.join(f, "grid.rtg"), 10), IMPORTRTG,
     {"QX_ARENA_MB": "64"}, None, False, 0, [], [], []),
    ("an RTG scene past the script heap's limit", lambda f: rtggrid(os.path.join(f, "grid.rtg"), 300), IMPORTRTG,
     {"QX_ARENA_MB": "64"}, None, False, 1, ["not enough memory", "grid.rtg"], ["grid.scn"], []),
    ("saves into names that cannot be written", plainfile, SAVES, {}, None, False, 1,
     ["qx_world3d_save() error: file not written:", "plain.txt/w.wrld: Not a directory",
      "qx_base_save() error: file not written:", "plain.txt/l.lev: Not a directory",
      "qx_baseed_saveproject() error: file not written:", "no file named"],
     ["plain.txt/w.wrld", "plain.txt/l.lev"], ["plain.txt"]),
    ("a save record written while another copy holds the save folder", None, RECORD, {}, None, True, 1,
     ["qx_driver_memorycardsave() error: the save folder {saves} is in use by another copy of the program"], [],
     ["{saves}/morvatin_zerlan.sav"]),
    ("a save record written with the save folder free", None, RECORD, {}, None, False, 0, [], [], []),
]


def run(zerlan, case):
    what, prepare, lines, extra, limit, locked, status, texts, absent, kept = case
    with tempfile.TemporaryDirectory() as folder:
        saves = os.path.join(folder, "data", "zerlan")
        os.makedirs(saves)
        profile = os.path.join(saves, "morvatin_zerlan.sav")
        with open(profile, "wb") as f:
            f.write(PROFILE)
        if prepare:
            prepare(folder)
        with open(os.path.join(folder, "case.kes"), "w") as f:
            f.write("\n".join(["label main"] + lines + ['qx_winbox_printconsol("script ended")', "return 0"]) + "\n")
        before = {}
        for name in kept:
            path = os.path.join(folder, name.replace("{saves}", saves))
            with open(path, "rb") as f:
                before[path] = f.read()
        env = dict(os.environ, QX_DRIVER="console", XDG_DATA_HOME=os.path.join(folder, "data"), **extra)
        env.pop("DISPLAY", None)
        holder = None
        if locked:
            holder = open(os.path.join(saves, "morvatin.lock"), "w")
            fcntl.flock(holder, fcntl.LOCK_EX | fcntl.LOCK_NB)

        def cap():
            if limit:
                resource.setrlimit(resource.RLIMIT_AS, (limit << 20, limit << 20))

        try:
            done = subprocess.run([zerlan, "case.kes"], cwd=folder, env=env, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=LIMIT, preexec_fn=cap)
        except subprocess.TimeoutExpired:
            check("%s: ends" % what, False, "still running after %d s" % LIMIT)
            return
        finally:
            if holder:
                holder.close()
        said = (done.stdout + done.stderr).decode(errors="replace")
        tail = said[-3000:]
        check("%s: ends without a signal" % what, done.returncode >= 0, "signal %d" % -done.returncode)
        check("%s: exit status" % what, done.returncode == status, "%d\n%s" % (done.returncode, tail))
        check("%s: runs to its end" % what, "script ended" in said, tail)
        for text in texts:
            text = text.replace("{saves}", saves)
            check("%s: says %s" % (what, text), text in said, tail)
        for name in absent:
            path = os.path.join(folder, name.replace("{saves}", saves))
            check("%s: nothing written as %s" % (what, name), not os.path.exists(path))
        for path, bytes_ in before.items():
            now = open(path, "rb").read() if os.path.exists(path) else None
            check("%s: %s kept" % (what, os.path.basename(path)), now == bytes_, repr(now))
        # With the folder free the record is written, and the lock let go.
        if not locked and lines is RECORD:
            check("%s: the record written" % what, open(profile, "rb").read()[:4] == b"SAVE")
            with open(os.path.join(saves, "morvatin.lock"), "w") as lock:
                try:
                    fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                except OSError:
                    check("%s: the lock let go" % what, False)


def main():
    zerlan = os.path.abspath(sys.argv[1])
    limits = "--address-limit" in sys.argv[2:]
    for case in CASES:
        if case[4] and not limits:
            continue
        run(zerlan, case)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
