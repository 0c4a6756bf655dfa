#!/usr/bin/python3
"""Every writer of a whole file, in places where it cannot write (QX_DRIVER=console).

Usage: qx_console_writers.py <zerlan> [part of a place's name]

One script calls every writer a script can call, each onto a file of its own
that holds bytes of an older save, and prints what each answered. The script
runs as a user runs one (`zerlan writers.kes`) once for each place:
  written        a folder that can be written: every writer answers success,
                 its file is replaced, and the run ends with status 0;
  read-only      the folder mounted read-only (a mount namespace of the run's
                 own, in a user namespace where the run is root, whom
                 permission bits do not stop);
  missing        a folder that is not there (the save records' folder where
                 a plain file stands in its path);
  folder         a folder where each file would be;
  full disk      a small memory file system filled to its last byte;
  size limit     the run's file-size limit at 0 bytes (ulimit -f): no write
                 may add a byte to any file, and none ends the program;
  device, FIFO, socket
                 a character device, a FIFO or a socket where each file would
                 be (a FIFO would block a writer that opened it; a device
                 would be replaced by a plain file);
  link, chained link, dangling link
                 each file's name a symbolic link (relative) to a file in
                 another folder; a link to an absolute link to a relative one
                 in a third folder; a link to a name where nothing is yet:
                 each writer answers success, the file at the end of the
                 links gets the new bytes (a dangling link's is made where it
                 points), every link stays as it was, status 0;
  link to a folder, a FIFO, a device
                 refused as the folder, FIFO or device itself is;
  hard link      each file with a second name (a hard link) beside it:
                 the file saved to gets the new bytes, the other name
                 keeps the old ones (a new file takes the name).
In every place that cannot be written each writer answers its failure value,
says "<operation>() error: file not written:" and "<path>: <why>" on
standard error (the save record: "Not a directory" where its folder's path
holds a file), the older file (or whatever stood there) stays as it was, no
temporary is left, and the run ends with status 1.
One more place, refused, runs the saves that are refused before any file is
touched (a picture larger than its format holds, a level without a world, a
save that finds no memory left): each answers its failure value and says
which file and why in the same two lines, and the old file stays.
Then the writers that read a file by name, found by rule from the engine's
sources (readers below), each on a target that is a disk file and one that
is a memory file: the new content is built from the old bytes whole. And a
save into a name of the program's own streams (/dev/stdout, /dev/stderr,
/dev/fd/1, /proc/self/fd/N, a link to one) while they go to files: written
into the stream between the console lines, never replacing the file; and
every writer that adds to its target, onto those names while the logs hold
bytes already: each log ends with its old bytes once, then the new ones.
Each check is printed, then "N passed, N failed"; exit status 0 when every
check holds. Where the system refuses the namespaces the mounting places
are said skipped, and the run ends with the skip status (77) when every
other check holds.
"""
import os
import re
import resource
import socket
import stat
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qx_display_common import NOMOUNTS, check as checked, finish, ownmounts, skip  # noqa: E402
from qx_console_shortage import TABLE, UNFILL, fill  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from qx_sourcefiles import code, readsources  # noqa: E402

LIMIT = 120.0  # seconds a run may take


def check(what, condition, detail=""):
    checked(condition, what + (": " + detail if detail and not condition else ""))


# (label, file name, script lines that make the record in $a101 onwards,
# the call with {path} for the file's path, the operation that says the
# failure (or the operations, one of which does), success value, failure
# value; None where the operation answers nothing). The save record's file
# is the save folder's morvatin_kept.sav; its call names no path. The
# texture cache's is the cache folder's file of the picture's name; the
# texture is made whether or not the cache can be written. String arrays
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
    ("private source", "priv.h", [], 'qx_kestools_createprivatesource("{path}","src.h")',
     "qx_kestools_createprivatesource", 0, -1),
    ("document source", "doc.txt", [], 'qx_kestools_createdocsource("{path}","src.h")', "qx_kestools_createdocsource",
     0, -1),
    ("bytes as C", "blob.c", [], 'qx_kestools_convertbintoc("src.h","{path}","blob")', "qx_kestools_convertbintoc", 0,
     -1),
    ("bytes as Kes", "blob.kes", [], 'qx_kestools_convertbintokes("src.h","{path}","blob")',
     "qx_kestools_convertbintokes", 0, -1),
    ("compiled code", "object.kex", ["qx_baseed_freeproject()", "qx_baseed_insertbasic()",
                                     "$a101=qx_mem_clearalloc(16)", "qx_baseed_basicsetobject(0,16,$a101)"],
     'qx_baseed_basicsetkexname(0,"{path}")\nqx_baseed_basicexport(0)', "qx_baseed_basicexport", None, None),
    # A frame of 320 x 240 stored as it is: more than a full disk takes.
    ("video", "clip.vid", ["$a101=qx_videostream_new()", "qx_videostream_setframepersecond($a101,10)"],
     '$d120=qx_videostream_open($a101,"{path}",0)\nif $d120,==,1\n$d121=qx_videostream_write($a101)\n'
     'qx_videostream_close($a101)\nif $d121,<,0\n$d120=0\nendif\nendif\n$d0=$d120',
     ("qx_videostream_open", "qx_videostream_close"), 1, 0),
    ("texture cache", "stone.txc", ["$a101=qx_material3d_new()", '$a102=qx_bitmap_create("stone",16,16,16)',
                                    "qx_material3d_setbitmap($a101,$a102)",
                                    'qx_material3d_setcachedtexturedirectory("out")'],
     "$a103=qx_material3d_getcachedtexture($a101,0,16)\n$d0=0\nif $a103,!=,0\n$d0=1\nendif",
     "qx_material3d_getcachedtexture", 1, 1),
]

# The saves refused before any file is touched, run in a place of their own:
# (label, file name, script lines, the call, the operation, failure value,
# why). The world builder's save runs with the script heap filled to its
# last byte (QX_ARENA_MB keeps the filling short).
REFUSED = [
    ("picture wider than a .lmr", "wide.lmr", ['$a101=qx_bitmap_create("p",65537,1,8)'],
     'qx_bitmap_savelmr($a101,"{path}")', "qx_bitmap_savelmr", -1,
     "larger than the 65536 x 65536 pixels a .lmr file holds"),
    ("picture wider than a .tga", "wide.tga", ['$a101=qx_bitmap_create("p",65536,1,8)'],
     'qx_bitmap_savetga($a101,"{path}")', "qx_bitmap_savetga", -1,
     "larger than the 65535 x 65535 pixels a .tga file holds"),
    ("picture wider than a .gif", "wide.gif", ['$a101=qx_bitmap_create("p",65536,1,8)'],
     'qx_bitmap_savegif($a101,"{path}")', "qx_bitmap_savegif", -1,
     "larger than the 65535 x 65535 pixels a .gif file holds"),
    ("level without a world", "bare.lev", ["$a101=qx_base_new()"], 'qx_base_save($a101,"{path}")', "qx_base_save", -1,
     "the level has no world to be saved in"),
    ("world builder without memory", "grid.wbr", ["$a112=qx_mem_clearalloc(%d)" % (4 * TABLE)],
     "\n".join(fill(0) + ['qx_wbuilder_save("{path}")', "$d125=$d0"] + UNFILL + ["$d0=$d125"]),
     "qx_wbuilder_save", -1, "not enough memory"),
]
REFUSED_ARENA_MB = "32"

# The places: (name, reason said; None where everything is written). The
# folder the writers write in is "out" of the run's folder; the save folder
# is "out/data/zerlan" (XDG_DATA_HOME=out/data) but where said otherwise.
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
    ("size limit", "File too large"),
    ("device", "not a regular file"),
    ("FIFO", "not a regular file"),
    ("socket", "not a regular file"),
    ("hard link", None),
    ("link", None),
    ("chained link", None),
    ("dangling link", None),
    ("link to a folder", "Is a directory"),
    ("link to a FIFO", "not a regular file"),
    ("link to a device", "not a regular file"),
    ("refused", "refused"),
]
LINKED = {"link", "chained link", "dangling link", "link to a folder", "link to a FIFO", "link to a device"}
# The kestools rows read this source.
SOURCE = "qx_publicstart\nint qx_public_a;\nqx_publicend\nqx_docstart\na document line\nqx_docend\n"


def rows(place):
    return [(label, name, make, call, operation, bad, bad) for label, name, make, call, operation, bad, _ in
            REFUSED] if place == "refused" else WRITERS


def script(place):
    lines = ["label main"]
    for label, name, make, call, operation, good, bad in rows(place):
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


def real(folder, name):
    """Where the links of a linked place lead: the file in "shared"."""
    return os.path.join(folder, "shared", name)


def makething(path, place, name):
    """What stands at the path: a folder, a device, a FIFO, a socket, or a
    file of older bytes, by the place's name."""
    if place.endswith("folder"):
        os.mkdir(path)
    elif place.endswith("device"):
        os.mknod(path, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
    elif place.endswith("FIFO"):
        os.mkfifo(path, 0o666)
    elif place == "socket":
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.bind(path)
        s.close()
    elif place != "dangling link":
        with open(path, "wb") as f:
            f.write(old(name))


def lay(folder, place):
    """Sets the place up; the environment's save folder and the shell line
    to run before the program (None: no mount namespace)."""
    out = os.path.join(folder, "out")
    data = os.path.join(out, "data")
    saves = os.path.join(data, "zerlan")
    with open(os.path.join(folder, "src.h"), "w") as f:
        f.write(SOURCE)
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
    if place in LINKED:
        os.makedirs(os.path.join(folder, "shared"))
        os.makedirs(os.path.join(folder, "mid"))
    for label, name, *_ in rows(place):
        path = target(folder, name).replace(out, base, 1)
        if place not in LINKED:
            makething(path, "file" if place in ("refused", "hard link", "size limit") else place, name)
            if place == "hard link":
                os.link(path, path + ".other")
            continue
        makething(real(folder, name), place, name)
        # Relative links, read from the folder of the link holding them; the
        # chain goes through an absolute one in a third folder.
        ending = os.path.relpath(real(folder, name), os.path.dirname(path))
        if place == "chained link":
            middle = os.path.join(folder, "mid", name)
            os.symlink(os.path.relpath(real(folder, name), os.path.dirname(middle)), middle)
            ending = middle
        os.symlink(ending, path)
    if place == "read-only":
        return data, MOUNTED_READONLY
    if place == "full disk":
        os.mkdir(out)
        return data, MOUNTED_FULL
    return data, None


def state(path):
    """What stands at the path: its kind and, for a file, its bytes; a link
    and what it holds."""
    try:
        st = os.lstat(path)
    except FileNotFoundError:
        return None
    if stat.S_ISLNK(st.st_mode):
        return ("link", os.readlink(path))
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
    return sorted(n for n in names if n not in MADE and not n.endswith("/" + MADE[0]))


def watched(folder, place):
    """The folders whose names the run may change: where the files are, and
    where their links lead."""
    if place == "full disk":
        return [os.path.join(folder, "seed")]
    if place in LINKED:
        return [os.path.join(folder, f) for f in ("out", "mid", "shared")]
    return [os.path.join(folder, "out")]


def snapshot(folder, place):
    """What stands at each writer's name, and at the end of its links."""
    seen = {}
    for _, name, *_ in rows(place):
        at = target(folder, name)
        if place == "full disk":
            at = at.replace("/out/", "/seed/", 1)
        seen[name] = [state(at)]
        if place in LINKED:
            seen[name] += [state(os.path.join(folder, "mid", name)), state(real(folder, name))]
    return seen


def run(zerlan, place, reason):
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "writers.kes"), "w") as f:
            f.write(script(place))
        data, mount = lay(folder, place)
        before = snapshot(folder, place)
        names = {w: listing(w) for w in watched(folder, place)}
        env = dict(os.environ, QX_DRIVER="console", XDG_DATA_HOME=data)
        if place == "refused":
            env["QX_ARENA_MB"] = REFUSED_ARENA_MB
        env.pop("DISPLAY", None)
        command = [zerlan, "writers.kes"]
        if mount:
            # The mounts live in a namespace of the run's own; the memory
            # file system is copied out before the namespace ends.
            own = ownmounts()
            if own is None:
                skip(place, NOMOUNTS)
                return
            after = "; status=$?; cp -a out/. after/; exit $status" if place == "full disk" else ""
            if place == "full disk":
                os.mkdir(os.path.join(folder, "after"))
            command = own + ["/bin/sh", "-c", '%s && "$0" writers.kes%s' % (mount, after), zerlan]

        def limited():
            resource.setrlimit(resource.RLIMIT_FSIZE, (0, 0))

        try:
            done = subprocess.run(command, cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  stdin=subprocess.DEVNULL, timeout=LIMIT,
                                  preexec_fn=limited if place == "size limit" else None)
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
        now = snapshot(folder, place) if place != "full disk" else None
        for number, (label, name, make, call, operation, good, bad) in enumerate(rows(place)):
            what = "%s: %s" % (place, label)
            if good is not None:
                answered = "answered %s:%d" % (label, good if reason is None else bad)
                check("%s answers %s" % (what, answered.rsplit(":", 1)[1]), answered in out.splitlines(), tail)
            operations = operation if isinstance(operation, tuple) else (operation,)
            saids = ["%s() error: file not written:" % o for o in operations]
            if name == RECORD:
                path = os.path.join(data, "zerlan", name)
            else:
                path = "out/" + name
            if reason is None:
                check("%s says nothing" % what, not any(said in err for said in saids), tail)
                if place in LINKED:
                    check("%s keeps its links" % what, now[name][:2] == before[name][:2],
                          "%r, was %r" % (now[name][:2], before[name][:2]))
                    written = now[name][2]
                else:
                    written = now[name][0]
                check("%s replaces its file" % what, written is not None and written[0] == "file" and
                      written[1] != old(name) and len(written[1]) > 0, repr(written)[:200])
                if place == "hard link":
                    other = state(target(folder, name) + ".other")
                    check("%s leaves the file's other name on the old bytes" % what, other == ("file", old(name)),
                          repr(other)[:200])
                continue
            said = next((said for said in saids if said in errlines), saids[0])
            check("%s says it on standard error" % what, said in errlines, err[-2000:])
            if said in errlines:
                at = errlines.index(said)
                why = errlines[at + 1] if at + 1 < len(errlines) else ""
                because = "Not a directory" if place == "missing" and name == RECORD else \
                    REFUSED[number][6] if place == "refused" else reason
                check("%s says which file and why" % what, why == "%s: %s" % (path, because), why)
            if place == "full disk":
                kept = state(os.path.join(folder, "after", os.path.relpath(target(folder, name),
                                                                           os.path.join(folder, "out"))))
                check("%s keeps what stood there" % what, kept == before[name][0],
                      "%r, was %r" % (kept, before[name][0]))
            elif place != "missing":
                check("%s keeps what stood there" % what, now[name] == before[name],
                      "%r, was %r" % (now[name], before[name]))
        if place == "missing":
            check("%s: nothing made" % place, not os.path.exists(os.path.join(folder, "out")))
            return
        for w, was in names.items():
            seen = os.path.join(folder, "after") if place == "full disk" else w
            left = listing(seen)
            if place == "dangling link" and w.endswith("shared"):
                was = sorted(was + [name for _, name, *_ in rows(place)])
            check("%s: no temporary left in %s" % (place, os.path.basename(w)), left == was,
                  repr(sorted(set(left) ^ set(was))))


# ---- Writers that read their target ----
#
# Found by rule from the sources: every function of the engine that calls
# the one writer (qx_filereplace_write or begin, or the file layer's
# qx_file_openreplace), directly or through a helper of its own file, and
# reads a file by name. Each such writer has a row below, run on a target
# that is a disk file and on one that is a memory file of the same name
# (read from the disk file, which stays beside it): the new content is
# built from the old bytes whole, the memory file gets it, the disk file
# under a memory file stays as it was. The rest are said why they have
# none.
WRITERCALL = re.compile(r"\bqx_filereplace_(?:write|begin)\s*\(|\bqx_file_openreplace\s*\(")
READCALL = re.compile(r"\bqx_file_open\s*\([^;]*QX_FILE_READ|\bqx_file_getsize\s*\(|\breadwhole\s*\(|"
                      r"\bcopyfrom\s*\(|\bcopyfile\s*\(|\bqx_bitmap_readfile\s*\(|\bqx_packfile_load\s*\(|"
                      r"\bQX_KES_READSAID\s*\(\s*qx_packfile_load\b|"
                      r"\bqx_filememory_install\s*\(")
OLD = b"the old bytes \x00\x01\xfe\xff of the target, kept whole\n"
SRC = b"bytes appended\n"
MEMBER = b"the member's bytes"
T = "target.bin"
CONTAINER = ['qx_filevirtual_createopen("c.dat")', 'qx_filevirtual_createaddfile("member.src","%s")' % T,
             "qx_filevirtual_createclose()"]
HELPLINE = b'  qx_help_content "Start","Guide",0,0,0\n'
# (function found by the rule, the calls with {t} for the target, what the
# target holds after them: from its old bytes, whether it was a memory file,
# the container's bytes).
READERS = [
    ("qx_filevirtual_attach", CONTAINER + ['qx_filevirtual_attach("c.dat","{t}")'],
     lambda old, mem, c: old + c + struct.pack("<i", len(old))),
    ("qx_file_append", ['qx_file_append("src.bin","{t}")'], lambda old, mem, c: old + SRC),
    ("appendcontent", ['qx_help_htmlsetcontent("{t}")', 'qx_help_htmlopen("doc.html","Guide")',
                       'qx_help_titl0("Start",255,0,0,0)', "qx_help_htmlclose()", 'qx_help_htmlsetcontent("")'],
     lambda old, mem, c: old + HELPLINE),
    ("qx_file_copy", ['qx_file_copy("{t}","{t}")'], lambda old, mem, c: old),
    ("qx_file_middle", ['qx_file_middle("{t}","{t}",4,9)'], lambda old, mem, c: old[4:13]),
    ("convertbin", ['qx_kestools_convertbintoc("{t}","{t}","blob")'],
     lambda old, mem, c: ctext(old)),
    ("extractsource", ['qx_kestools_createprivatesource("{t}","{t}")'],
     lambda old, mem, c: SOURCE.replace("qx_public", "qx_privat").encode().split(b"qx_privatstart\n")[1]
     .split(b"qx_privatend")[0] if old == SOURCE.encode() else None),
    # The member is read by its name: a memory file of that name is what
    # is extracted, into the disk file; without one, the container's.
    ("qx_filevirtual_extract", CONTAINER + ['qx_filevirtual_extract("c.dat")'],
     lambda old, mem, c: None if mem else MEMBER),
]
NOROW = {
    "transfer": "the body of qx_file_copy, append and middle, each a row",
    "qx_morvatin_unpackfile": "the editor mode's Tools > Unpack file, behind a file selector: it reads the "
                              "packed file and writes the name inside it",
    "qx_winbox_wbeditorsave": "reads its file only to keep the .bak copy, through qx_file_copy (a row)",
}


def calls(row, target):
    """The row's script lines onto the target."""
    return [line.replace("{t}", target) for line in row[1]]


def adds(row):
    """Whether the row's writer adds to its target: what it leaves is the
    old bytes, then more."""
    after = row[2](OLD, False, b"container")
    return after is not None and after.startswith(OLD) and len(after) > len(OLD)


def ctext(old):
    """What convertbintoc makes of the bytes: the array's lines, 64 bytes a
    line."""
    lines = ["qx_uint8 blob[]=", "{"]
    for at in range(0, len(old), 64):
        part = old[at:at + 64]
        lines.append("  " + ",".join("0x%02x" % b for b in part) + ("," if at + 64 < len(old) else ""))
    return ("\n".join(lines) + "\n};\n").encode()


def functions(text):
    """(name, body) of each function defined at the start of a line."""
    lines = code(text).split("\n")
    out, i = [], 0
    while i < len(lines):
        line = lines[i]
        if line and not line[0].isspace() and "(" in line and not line.startswith(("namespace", "}", "#", "template")):
            j = i
            while j < len(lines) and not lines[j].rstrip().endswith(("{", ";", "}")):
                j += 1
            if j < len(lines) and lines[j].rstrip().endswith("{"):
                k = j + 1
                while k < len(lines) and not lines[k].startswith("}"):
                    k += 1
                name = re.search(r"(\w+)\s*$", line.split("(")[0])
                out.append((name.group(1) if name else line, "\n".join(lines[i:k + 1])))
                i = k + 1
                continue
        i += 1
    return out


def readingwriters(root):
    """The functions the rule finds, by name."""
    files = readsources(root, ["engine"], [])
    found = set()
    for name, text in files.items():
        if os.path.basename(name).startswith("qx_filereplace."):
            continue
        defined = functions(text)
        helpers = {n for n, body in defined if WRITERCALL.search(body)}
        for n, body in defined:
            writes = n in helpers or any(re.search(r"\b%s\s*\(" % h, body) for h in helpers if h != n)
            if writes and READCALL.search(body):
                found.add(n)
    return found


def readers(zerlan):
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    found = readingwriters(root)
    rows = {r[0] for r in READERS}
    check("readers: every writer that reads a file has a row", found <= rows | set(NOROW),
          "no row: " + " ".join(sorted(found - rows - set(NOROW))))
    check("readers: every row's writer still reads a file", rows | set(NOROW) <= found,
          "not found: " + " ".join(sorted((rows | set(NOROW)) - found)))
    for memory in (False, True):
        where = "memory file" if memory else "disk file"
        with tempfile.TemporaryDirectory() as folder:
            lines = ["label main"]
            for number, (function, *_) in enumerate(READERS):
                sub = os.path.join(folder, "r%d" % number)
                os.makedirs(sub)
                old = SOURCE.encode() if function == "extractsource" else OLD
                for name, data in ((T, old), ("src.bin", SRC), ("member.src", MEMBER)):
                    with open(os.path.join(sub, name), "wb") as f:
                        f.write(data)
                lines.append('qx_file_setcurrentdirectory("%s")' % sub)
                if memory:
                    lines.append('qx_filememory_install("%s")' % T)
                lines += calls(READERS[number], T)
                if memory:
                    lines += ['qx_file_copy("%s","memory.out")' % T, 'qx_filememory_uninstall("%s")' % T]
            lines += ['qx_winbox_printconsol("script ended")', "return 0"]
            with open(os.path.join(folder, "readers.kes"), "w") as f:
                f.write("\n".join(lines) + "\n")
            # The container's bytes, for the attach row: as the builder
            # writes it, read back from a run of its own.
            env = dict(os.environ, QX_DRIVER="console", XDG_DATA_HOME=os.path.join(folder, "data"))
            env.pop("DISPLAY", None)
            done = subprocess.run([zerlan, "readers.kes"], cwd=folder, env=env, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=LIMIT)
            tail = (done.stdout + done.stderr).decode(errors="replace")[-2000:]
            check("readers, %s: runs to its end with status 0" % where,
                  done.returncode == 0 and b"script ended" in done.stdout, tail)
            for number, (function, _, want) in enumerate(READERS):
                sub = os.path.join(folder, "r%d" % number)
                container = open(os.path.join(sub, "c.dat"), "rb").read() \
                    if os.path.exists(os.path.join(sub, "c.dat")) else None
                old = SOURCE.encode() if function == "extractsource" else OLD
                disk = open(os.path.join(sub, T), "rb").read()
                expected = want(old, memory, container)
                if memory:
                    got = open(os.path.join(sub, "memory.out"), "rb").read() \
                        if os.path.exists(os.path.join(sub, "memory.out")) else None
                    if expected is None:  # extract: the memory file read, the disk file written
                        check("readers, %s: %s reads the memory file" % (where, function), disk == old and got == old,
                              "disk %r, memory %r" % (disk[:60], (got or b"")[:60]))
                        continue
                    check("readers, %s: %s builds on the old bytes" % (where, function), got == expected,
                          "%r, wanted %r" % ((got or b"")[:120], expected[:120]))
                    check("readers, %s: %s leaves the disk file of the name" % (where, function), disk == old,
                          repr(disk[:60]))
                else:
                    check("readers, %s: %s builds on the old bytes" % (where, function), disk == expected,
                          "%r, wanted %r" % (disk[:120], (expected or b"")[:120]))
                check("readers, %s: %s leaves no temporary" % (where, function),
                      not [n for n in os.listdir(sub) if n.endswith(".tmp")])


# ---- Names of the process's own streams ----
#
# A save to a name that leads to one of the program's own open streams,
# while the console's output goes to a file (`zerlan x.kes > log.txt`): the
# whole file is written into the stream where it stands, between the
# console lines said before and after it; the log keeps its name and is
# never replaced (the same file), and no temporary is left. (name, the
# stream it leads to: 1 standard output, 2 standard error.)
STREAMS = [("/dev/stdout", 1), ("/dev/fd/1", 1), ("/proc/self/fd/1", 1), ("/dev/stderr", 2), ("/proc/self/fd/2", 2),
           ("linked.scn", 1)]


def streams(zerlan):
    for name, fd in STREAMS:
        with tempfile.TemporaryDirectory() as folder:
            os.mkdir(os.path.join(folder, "tmp"))
            if name == "linked.scn":
                os.symlink("/dev/stdout", os.path.join(folder, name))
            with open(os.path.join(folder, "streams.kes"), "w") as f:
                f.write("label main\nqx_winbox_printconsol(\"first console line\")\n$a1=qx_scn3d_new()\n"
                        "$d1=qx_scn3d_save($a1,\"%s\")\nqx_kestools_printint(\"answered\",$d1)\n"
                        "qx_scn3d_free($a1)\nqx_winbox_printconsol(\"last console line\")\nreturn 0\n" % name)
            env = dict(os.environ, QX_DRIVER="console", XDG_DATA_HOME=os.path.join(folder, "data"),
                       TMPDIR=os.path.join(folder, "tmp"))
            env.pop("DISPLAY", None)
            logs = [os.path.join(folder, "log.txt"), os.path.join(folder, "err.txt")]
            with open(logs[0], "wb") as out, open(logs[1], "wb") as err:
                inodes = [os.fstat(out.fileno()).st_ino, os.fstat(err.fileno()).st_ino]
                done = subprocess.run([zerlan, "streams.kes"], cwd=folder, env=env, stdout=out, stderr=err,
                                      stdin=subprocess.DEVNULL, timeout=LIMIT)
            said = [open(p, "rb").read() for p in logs]
            what = "stream %s" % name
            tail = repr(said[0][-600:] + said[1][-600:])
            check("%s: status 0" % what, done.returncode == 0, "%d %s" % (done.returncode, tail))
            check("%s: the logs keep their names, never replaced" % what,
                  [os.stat(p).st_ino for p in logs] == inodes)
            log = said[fd - 1]
            scene = log.find(b"SCEN")
            check("%s: the scene is written into the stream" % what, scene >= 0, tail)
            check("%s: answers success" % what, b"answered:0" in said[0], tail)
            check("%s: the console line before stays" % what, b"first console line\n" in said[0][:max(scene, 0)]
                  if fd == 1 else b"first console line\n" in said[0], tail)
            check("%s: the console line after reaches the log" % what, said[0].rstrip().endswith(b"last console line")
                  or b"last console line\n" in said[0][scene:], tail)
            check("%s: no temporary left" % what, os.listdir(os.path.join(folder, "tmp")) == [] and
                  not [n for n in os.listdir(folder) if n.startswith(".")])


# ---- Writers that add to a stream of the process ----
#
# A writer that adds to its target (an append, a container attached to its
# host, the help writer's content file: the readers above whose new content
# is the old bytes, then more) onto a name of the program's own streams,
# while they go to logs that already hold bytes (`zerlan x.kes >> log.txt`):
# the log holds its bytes once, then the new ones, exactly as a disk file of
# the same old bytes would end, between the console lines said before and
# after. Every function of the engine that asks the file layer for the bytes
# such a writer keeps (qx_file_getkeptsize) is one of these rows or their
# shared body.
OLDLOG = [b"the log's old line\n", b"the error log's old line\n"]
KEPTCALL = re.compile(r"\bqx_file_getkeptsize\s*\(")


def addingstreams(zerlan):
    adding = [row for row in READERS if adds(row)]
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    asking = {n for text in readsources(root, ["engine"], []).values() for n, body in functions(text)
              if KEPTCALL.search(body)}
    check("adding writers: every one that asks for the kept bytes has a row",
          asking <= {row[0] for row in adding} | {"transfer", "qx_file_getkeptsize"},
          " ".join(sorted(asking)))
    check("adding writers: found", len(adding) >= 3, " ".join(row[0] for row in adding))
    for name, fd in STREAMS:
        with tempfile.TemporaryDirectory() as folder:
            os.mkdir(os.path.join(folder, "tmp"))
            if name == "linked.scn":
                os.symlink("/dev/stdout", os.path.join(folder, name))
            for file, data in ((T, OLD), ("src.bin", SRC), ("member.src", MEMBER)):
                with open(os.path.join(folder, file), "wb") as f:
                    f.write(data)
            # The container is built first: its builder says its steps.
            lines = ["label main"] + CONTAINER + ['qx_winbox_printconsol("first console line")']
            for row in adding:
                lines.append('qx_winbox_printconsol("before %s")' % row[0])
                lines += [c for c in calls(row, name) if c not in CONTAINER]
                lines.append('qx_winbox_printconsol("after %s")' % row[0])
            lines += ['qx_winbox_printconsol("last console line")', "return 0"]
            with open(os.path.join(folder, "adding.kes"), "w") as f:
                f.write("\n".join(lines) + "\n")
            env = dict(os.environ, QX_DRIVER="console", XDG_DATA_HOME=os.path.join(folder, "data"),
                       TMPDIR=os.path.join(folder, "tmp"))
            env.pop("DISPLAY", None)
            logs = [os.path.join(folder, "log.txt"), os.path.join(folder, "err.txt")]
            with open(logs[0], "wb") as out, open(logs[1], "wb") as err:
                out.write(OLDLOG[0])
                err.write(OLDLOG[1])
                out.flush()
                err.flush()
                inodes = [os.fstat(out.fileno()).st_ino, os.fstat(err.fileno()).st_ino]
                done = subprocess.run([zerlan, "adding.kes"], cwd=folder, env=env, stdout=out, stderr=err,
                                      stdin=subprocess.DEVNULL, timeout=LIMIT)
            said = [open(p, "rb").read() for p in logs]
            # The logs as the writers leave them: each builds on what its
            # stream holds at its turn, as on a disk file of those bytes.
            container = open(os.path.join(folder, "c.dat"), "rb").read() \
                if os.path.exists(os.path.join(folder, "c.dat")) else b""
            what = "adding to stream %s" % name
            check("%s: status 0" % what, done.returncode == 0, "%d %r" % (done.returncode, said))
            check("%s: the logs keep their names" % what, [os.stat(p).st_ino for p in logs] == inodes)
            out, err = said
            check("%s: the output log holds its old line once, at its start, and each line after once" % what,
                  out.startswith(OLDLOG[0]) and out.count(OLDLOG[0]) == 1 and
                  out.count(b"first console line\n") == 1 and out.endswith(b"last console line\nOperations done.\n"),
                  repr(out[:300]))
            # Each writer's new bytes end what the program says while it
            # runs (its own lines come first), and are what it leaves on a
            # disk file that holds what the log held before them.
            at, errlog = 0, OLDLOG[1]
            for row in adding:
                before = out.find(b"before %s\n" % row[0].encode(), at)
                after = out.find(b"after %s\n" % row[0].encode(), max(before, 0))
                if fd == 1:
                    grows = len(row[2](b"x", False, container)) - 1
                    held = out[:after - grows]
                    new = row[2](held, False, container)[len(held):]
                    got, start = out[after - grows:after], after - grows
                else:
                    new = row[2](errlog, False, container)[len(errlog):]
                    got, start = err[len(errlog):len(errlog) + len(new)], len(errlog)
                    errlog += new
                check("%s: %s adds its bytes once, after what the log held" % (what, row[0]),
                      before >= 0 and after > before and (fd == 2 or start > before) and got == new,
                      "%r, wanted %r" % (got[:100], new[:100]))
                at = max(after, at)
            check("%s: the error log holds its old bytes once, then the new" % what, err == errlog,
                  "%r, wanted %r" % (err[:200], errlog[:200]))
            check("%s: no temporary left" % what, os.listdir(os.path.join(folder, "tmp")) == [] and
                  not [n for n in os.listdir(folder) if n.startswith(".")])


def main():
    zerlan = os.path.abspath(sys.argv[1])
    wanted = sys.argv[2] if len(sys.argv) > 2 else ""
    for place, reason in PLACES:
        if wanted in place:
            run(zerlan, place, reason)
    if wanted in "readers":
        readers(zerlan)
    if wanted in "streams":
        streams(zerlan)
        addingstreams(zerlan)
    finish()


if __name__ == "__main__":
    main()
