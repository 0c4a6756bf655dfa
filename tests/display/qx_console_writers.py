#!/usr/bin/python3
"""Every writer of a whole file, in places where it cannot write (QX_DRIVER=console).

Usage: qx_console_writers.py <zerlan> [part of a place's name]

One script calls every writer a script can call, each onto a file of its own
that holds bytes of an older save, and prints what each answered. The script
runs as a user runs one (`zerlan writers.kes`) once for each place:
  written        a folder that can be written: every writer answers success,
                 its file is replaced, and the run ends with status 0;
  read-only      the folder mounted read-only (a mount namespace of the run's
                 own: the run is root, whom permission bits do not stop);
  missing        a folder that is not there (the save records' folder where
                 a plain file stands in its path);
  folder         a folder where each file would be;
  full disk      a small memory file system filled to its last byte;
  device, FIFO, socket
                 a character device, a FIFO or a socket where each file would
                 be (a FIFO would block a writer that opened it; a device
                 would be replaced by a plain file).
In every place but the first each writer answers its failure value, says
"<operation>() error: file not written:" and "<path>: <why>" on standard
error (the save record: "Not a directory" where its folder's path holds a
file), the older file (or whatever stood there) stays as it was, no
temporary is left, and the run ends with status 1.
Each check is printed, then "N passed, N failed"; exit status 0 when every
check holds.
"""
import os
import socket
import stat
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qx_display_common import check as checked, finish  # noqa: E402

LIMIT = 120.0  # seconds a run may take


def check(what, condition, detail=""):
    checked(condition, what + (": " + detail if detail and not condition else ""))


# (label, file name, script lines that make the record in $a101 onwards,
# the call with {path} for the file's path, the operation that says the
# failure, success value, failure value). The save record's file is the
# save folder's morvatin_kept.sav; its call names no path. String arrays
# are no script's records: their writer's table is qx_file_replace's.
RECORD = "morvatin_kept.sav"
WRITERS = [
    ("scene", "scene.scn", ["$a101=qx_scn3d_new()"], 'qx_scn3d_save($a101,"{path}")', "qx_scn3d_save", 0, -1),
    ("world", "world.wrld", ['$a101=qx_world3d_new("w")'], 'qx_world3d_save($a101,"{path}",0)',
     "qx_world3d_save", 0, -1),
    ("level", "level.lev", ["$a101=qx_base_new()", '$a102=qx_world3d_new("l")', "qx_base_insertworld3d($a101,$a102)"],
     'qx_base_save($a101,"{path}")', "qx_base_save", 0, -1),
    ("project", "game.prj", [], 'qx_baseed_saveproject("{path}")', "qx_baseed_saveproject", 0, -1),
    ("picture lmd", "picture.lmd", ['$a101=qx_bitmap_create("p",16,16,8)'], 'qx_bitmap_save($a101,"{path}")',
     "qx_bitmap_save", 0, -1),
    ("picture lmr", "picture.lmr", ['$a101=qx_bitmap_create("p",16,16,8)'], 'qx_bitmap_savelmr($a101,"{path}")',
     "qx_bitmap_savelmr", 0, -1),
    ("picture tga", "picture.tga", ['$a101=qx_bitmap_create("p",16,16,8)'], 'qx_bitmap_savetga($a101,"{path}")',
     "qx_bitmap_savetga", 0, -1),
    ("picture gif", "picture.gif", ['$a101=qx_bitmap_create("p",16,16,8)'], 'qx_bitmap_savegif($a101,"{path}")',
     "qx_bitmap_savegif", 0, -1),
    ("field", "sheet.fld", ["$a101=qx_field_new()", 'qx_field_insertkey($a101,"key","value","edit")'],
     'qx_field_save($a101,"{path}")', "qx_field_save", 0, -1),
    ("material", "stone.mat", ["$a101=qx_material3d_new()"], 'qx_material3d_save($a101,"{path}")',
     "qx_material3d_save", 0, -1),
    ("light", "lamp.lgt", ["$a101=qx_light_new()"], 'qx_light_save($a101,"{path}")', "qx_light_save", 0, -1),
    ("path", "walk.pth", ["$a101=qx_path_new()"], 'qx_path_save($a101,"{path}")', "qx_path_save", 0, -1),
    ("path-finding", "ways.pfd", ["$a101=qx_pathfind_new()"], 'qx_pathfind_save($a101,"{path}")',
     "qx_pathfind_save", 0, -1),
    ("event box", "door.evb", ["$a101=qx_eventbox_new()"], 'qx_eventbox_save($a101,"{path}")',
     "qx_eventbox_save", 0, -1),
    ("pack", "data.pak", ["$a101=qx_mem_clearalloc(64)"], 'qx_packfile_save("{path}","member",$a101,1,64)',
     "qx_packfile_save", 0, -1),
    ("sound", "tone.snd", ['$a101=qx_sound_create("tone",22050,0,256)'], 'qx_sound_save($a101,"{path}")',
     "qx_sound_save", 0, -1),
    ("sound wav", "tone.wav", ['$a101=qx_sound_create("tone",22050,0,256)'], 'qx_sound_savewav($a101,"{path}")',
     "qx_sound_savewav", 0, -1),
    ("text", "notes.etx", ["$a101=qx_winbox_texteditornew()", 'qx_winbox_texteditorinsertline($a101,"a line",0,-1,0)'],
     'qx_winbox_texteditorsave($a101,"{path}")', "qx_winbox_texteditorsave", 0, -1),
    ("text plain", "notes.txt", ["$a101=qx_winbox_texteditornew()",
                                 'qx_winbox_texteditorinsertline($a101,"a line",0,-1,0)'],
     'qx_winbox_texteditorsavetxt($a101,"{path}")', "qx_winbox_texteditorsavetxt", 0, -1),
    ("Kes", "code.kex", ["$a101=qx_kes_getindexedclass(0)"], 'qx_kes_save($a101,"{path}")', "qx_kes_save", 0, -1),
    ("disassembly", "code.lst", ["$a101=qx_kes_getindexedclass(0)"], 'qx_kes_disassembletofile($a101,"{path}")',
     "qx_kes_disassembletofile", 0, -1),
    ("OBJ", "shape.obj", ["$a101=qx_scn3d_new()"], 'qx_converter3d_exportobj($a101,"{path}")',
     "qx_converter3d_exportobj", 0, -1),
    ("AXA", "shape.axa", ["$a101=qx_scn3d_new()"], 'qx_converter3d_exportaxa($a101,"{path}")',
     "qx_converter3d_exportaxa", 0, -1),
    ("world builder", "grid.wbr", [], 'qx_wbuilder_save("{path}")', "qx_wbuilder_save", 0, -1),
    ("ground", "ground.gnd", [], 'qx_groundgenerator_save("{path}")', "qx_groundgenerator_save", 0, -1),
    ("graph", "graph.grp", ["$a101=qx_grapheditor_new()"], 'qx_grapheditor_save($a101,"{path}")',
     "qx_grapheditor_save", 0, -1),
    ("skin", "body.skn", [], 'qx_skin_save(0,"{path}")', "qx_skin_save", 1, 0),
    ("profile record", RECORD, ["$a101=qx_mem_clearalloc(32)"], 'qx_driver_memorycardsave("kept",$a101,32)',
     "qx_driver_memorycardsave", 1, 0),
]

# The places: (name, reason said, how the run is wrapped). The folder the
# writers write in is "out" of the run's folder; the save folder is
# "out/data/zerlan" (XDG_DATA_HOME=out/data) but where said otherwise.
MOUNTED_READONLY = "mount --bind out out && mount -o remount,bind,ro out out"
MOUNTED_FULL = ("mount -t tmpfs -o size=512k tmpfs out && cp -a seed/. out/ && "
                "(dd if=/dev/zero of=out/filler bs=4096 2>/dev/null; true) && "
                "(dd if=/dev/zero of=out/filler2 bs=1 2>/dev/null; true)")
PLACES = [
    ("written", None),
    ("read-only", "Read-only file system"),
    ("missing", "No such file or directory"),
    ("folder", "Is a directory"),
    ("full disk", "No space left on device"),
    ("device", "not a regular file"),
    ("FIFO", "not a regular file"),
    ("socket", "not a regular file"),
]


def script():
    lines = ["label main"]
    for label, name, make, call, operation, good, bad in WRITERS:
        lines += make
        lines.append(call.replace("{path}", "out/" + name))
        lines.append('qx_kestools_printint("answered %s",$d0)' % label)
    lines += ['qx_winbox_printconsol("script ended")', "return 0"]
    return "\n".join(lines) + "\n"


def old(name):
    return ("the older save of " + name).encode()


def target(folder, name):
    if name == RECORD:
        return os.path.join(folder, "out", "data", "zerlan", name)
    return os.path.join(folder, "out", name)


def lay(folder, place):
    """Sets the place up; the environment's save folder and the shell line
    to run before the program (None: no mount namespace)."""
    out = os.path.join(folder, "out")
    data = os.path.join(out, "data")
    saves = os.path.join(data, "zerlan")
    os.makedirs(os.path.join(folder, "seed" if place == "full disk" else "out", "data", "zerlan"))
    if place == "missing":
        # Writers name out/<file> with no out; the save folder's path holds
        # a plain file.
        os.rmdir(saves)
        os.rmdir(data)
        os.rmdir(out)
        with open(os.path.join(folder, "plain"), "w") as f:
            f.write("a file")
        return os.path.join(folder, "plain", "data"), None
    base = os.path.join(folder, "seed") if place == "full disk" else out
    for label, name, *_ in WRITERS:
        path = target(folder, name).replace(out, base, 1)
        if place == "folder":
            os.mkdir(path)
        elif place == "device":
            os.mknod(path, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        elif place == "FIFO":
            os.mkfifo(path, 0o666)
        elif place == "socket":
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.bind(path)
            s.close()
        else:
            with open(path, "wb") as f:
                f.write(old(name))
    if place == "read-only":
        return data, MOUNTED_READONLY
    if place == "full disk":
        os.mkdir(out)
        return data, MOUNTED_FULL
    return data, None


def state(path):
    """What stands at the path: its kind and, for a file, its bytes."""
    try:
        st = os.lstat(path)
    except FileNotFoundError:
        return None
    if stat.S_ISREG(st.st_mode):
        with open(path, "rb") as f:
            return ("file", f.read())
    if stat.S_ISDIR(st.st_mode):
        return ("folder", tuple(sorted(os.listdir(path))))
    if stat.S_ISCHR(st.st_mode):
        return ("device", st.st_rdev)
    if stat.S_ISFIFO(st.st_mode):
        return ("fifo",)
    if stat.S_ISSOCK(st.st_mode):
        return ("socket",)
    return ("other", st.st_mode)


# Made by the run beside the files: the save folder's lock, the full disk's
# fillers.
MADE = ("data/zerlan/morvatin.lock", "filler", "filler2")


def listing(folder):
    """Every name under the folder (temporaries begin with a dot) but those
    the run makes beside the files."""
    names = []
    for root, dirs, files in os.walk(folder):
        names += [os.path.relpath(os.path.join(root, n), folder) for n in dirs + files]
    return sorted(n for n in names if n not in MADE)


def run(zerlan, place, reason):
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "writers.kes"), "w") as f:
            f.write(script())
        data, mount = lay(folder, place)
        before = {name: state(target(folder, name).replace("/out/", "/seed/", 1) if place == "full disk"
                              else target(folder, name)) for _, name, *_ in WRITERS}
        names = listing(os.path.join(folder, "seed" if place == "full disk" else "out"))
        env = dict(os.environ, QX_DRIVER="console", XDG_DATA_HOME=data)
        env.pop("DISPLAY", None)
        command = [zerlan, "writers.kes"]
        if mount:
            # The mounts live in a namespace of the run's own; the memory
            # file system is copied out before the namespace ends.
            after = "; status=$?; cp -a out/. after/; exit $status" if place == "full disk" else ""
            if place == "full disk":
                os.mkdir(os.path.join(folder, "after"))
            command = ["unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                       '%s && "$0" writers.kes%s' % (mount, after), zerlan]
        try:
            done = subprocess.run(command, cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  stdin=subprocess.DEVNULL, timeout=LIMIT)
        except subprocess.TimeoutExpired:
            check("%s: ends" % place, False, "still running after %d s" % LIMIT)
            return
        out = done.stdout.decode(errors="replace")
        err = done.stderr.decode(errors="replace")
        tail = (out + err)[-3000:]
        check("%s: ends without a signal" % place, done.returncode >= 0, "signal %d" % -done.returncode)
        check("%s: exit status" % place, done.returncode == (0 if reason is None else 1),
              "%d\n%s" % (done.returncode, tail))
        check("%s: runs to its end" % place, "script ended" in out, tail)
        errlines = err.splitlines()
        seen = os.path.join(folder, "after" if place == "full disk" else "out")
        for label, name, make, call, operation, good, bad in WRITERS:
            what = "%s: %s" % (place, label)
            answered = "answered %s:%d" % (label, good if reason is None else bad)
            check("%s answers %s" % (what, answered.rsplit(":", 1)[1]), answered in out.splitlines(), tail)
            said = "%s() error: file not written:" % operation
            if name == RECORD:
                path = os.path.join(data, "zerlan", name)
            else:
                path = "out/" + name
            if reason is None:
                check("%s says nothing" % what, said not in err, tail)
                now = state(target(folder, name))
                check("%s replaces its file" % what, now is not None and now[0] == "file" and now != before[name]
                      and len(now[1]) > 0, repr(now))
                continue
            check("%s says it on standard error" % what, said in errlines, err[-2000:])
            if said in errlines:
                at = errlines.index(said)
                why = errlines[at + 1] if at + 1 < len(errlines) else ""
                because = "Not a directory" if place == "missing" and name == RECORD else reason
                check("%s says which file and why" % what, why == "%s: %s" % (path, because), why)
            if place != "missing":
                now = state(os.path.join(seen, os.path.relpath(target(folder, name), os.path.join(folder, "out"))))
                check("%s keeps what stood there" % what, now == before[name], "%r, was %r" % (now, before[name]))
        if place != "missing":
            left = listing(seen)
            check("%s: no temporary left" % place, left == names, repr(sorted(set(left) ^ set(names))))
        else:
            check("%s: nothing made" % place, not os.path.exists(os.path.join(folder, "out")))


def main():
    zerlan = os.path.abspath(sys.argv[1])
    wanted = sys.argv[2] if len(sys.argv) > 2 else ""
    for place, reason in PLACES:
        if wanted in place:
            run(zerlan, place, reason)
    finish()


if __name__ == "__main__":
    main()
