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

Then every operation a script can call that reads a file by name, given a
missing file, a folder, a file it may not read (run as an unprivileged user
when the tests run as root, who reads everything) and a file whose bytes
are not what the operation reads: each says on one line of standard error
which file and why, the script goes on, and the run ends with status 1.
Files read as they are meant to say nothing, and so do the program's own
searches for optional files. A file named on the command line is told the
same way.
Exit status 0 when every case holds; each failure is printed.
"""
import concurrent.futures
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


# Every operation a script can call that reads a file by name: (operation,
# script lines reading the file {f}, the file's name, why a file of other
# bytes is not read, or None where any bytes read: texts, and the scene
# formats that read what they understand and leave the rest). The bytes
# given are a line that does not compile and a line of words.
D = "damaged or not a "
LOADERS = [
    ("qx_bitmap_load", ['$a1=qx_bitmap_load("{f}")'], "p.lmd",
     "not a picture of the engine's own format (no whole LMND chunk)"),
    ("qx_bitmap_loadall", ['$a1=qx_bitmap_loadall("{f}")'], "p.lmd",
     "not a picture of the engine's own format (no whole LMND chunk)"),
    ("qx_bitmap_loadlmr", ['$a1=qx_bitmap_loadlmr("{f}")'], "p.lmr",
     "not a whole .lmr picture (its header, palette or pixels)"),
    ("qx_bitmap_loadiff", ['$a1=qx_bitmap_loadiff("{f}")'], "p.iff", "not an IFF picture (no FORM chunk)"),
    ("qx_bitmap_loadpcx", ['$a1=qx_bitmap_loadpcx("{f}")'], "p.pcx", "the file is too short for a PCX picture"),
    ("qx_bitmap_loadgif", ['$a1=qx_bitmap_loadgif("{f}")'], "p.gif",
     "not a GIF picture (it does not begin with GIF87a or GIF89a)"),
    ("qx_bitmap_loadtga", ['$a1=qx_bitmap_loadtga("{f}")'], "p.tga",
     "TGA image type 49 is not read (colour-mapped, true-colour and grey pictures are, plain or run-length)"),
    ("qx_bitmap_loadbmp", ['$a1=qx_bitmap_loadbmp("{f}")'], "p.bmp", "the file is too short for a BMP picture"),
    ("qx_bitmap_loaddds", ['$a1=qx_bitmap_loaddds("{f}")'], "p.dds", "the file is too short for a DDS picture"),
    ("qx_sound_load", ['$a1=qx_sound_load("{f}")'], "s.snd", D + "sound file"),
    ("qx_sound_loadwav", ['$a1=qx_sound_loadwav("{f}")'], "s.wav", D + "WAV sound"),
    ("qx_sound_loadall", ['$a1=qx_sound_loadall("{f}")'], "s.snd", D + "sound file"),
    ("qx_sound_initmusic", ['qx_sound_initmusic("{f}",200,0)'], "s.wav", D + "WAV sound"),
    ("qx_scn3d_load", ['$a1=qx_scn3d_load("{f}")'], "x.scn", D + "scene file"),
    ("qx_world3d_load", ['$a1=qx_world3d_load("{f}",0)'], "x.wld", D + "world file"),
    ("qx_base_load", ['$a1=qx_base_load("{f}")'], "x.bse", D + "level file"),
    ("qx_model_load", ['$a2=qx_base_new()', '$a1=qx_model_load($a2,"{f}")', "qx_base_free($a2)"], "x.mdl",
     D + "model file"),
    ("qx_skin_load", ['$a2=qx_world3d_new("w")', '$a1=qx_skin_load($a2,"{f}")', "qx_world3d_free($a2)"], "x.skn",
     D + "skin file"),
    ("qx_material3d_load", ['$a1=qx_material3d_load("{f}")'], "x.mat", D + "material file"),
    ("qx_octree_load", ['$a1=qx_octree_load("{f}")'], "x.otr", "damaged or not an octree file"),
    ("qx_light_load", ['$a1=qx_light_load("{f}")'], "x.lgt", D + "light file"),
    ("qx_path_load", ['$a1=qx_path_load("{f}")'], "x.pth", D + "path file"),
    ("qx_pathfind_load", ['$a1=qx_pathfind_load("{f}")'], "x.pfd", D + "path-finding graph file"),
    ("qx_eventbox_load", ['$a1=qx_eventbox_load("{f}")'], "x.evt", "damaged or not an event box file"),
    ("qx_field_load", ['$a1=qx_field_load("{f}")'], "x.fld", D + "field file"),
    ("qx_grapheditor_load", ['$a1=qx_grapheditor_load("{f}")'], "x.grp", D + "graph file"),
    ("qx_converter3d_importobj", ['$a1=qx_converter3d_importobj("{f}")'], "x.obj", None),
    ("qx_converter3d_importrtg", ['$a1=qx_converter3d_importrtg("{f}")'], "x.rtg", None),
    ("qx_converter3d_importaxa", ['$a1=qx_converter3d_importaxa("{f}")'], "x.axa", "damaged or not an AXA scene"),
    ("qx_converter3d_preimportaxa", ['$a1=qx_converter3d_preimportaxa("{f}")'], "x.axa", "damaged or not an AXA scene"),
    ("qx_kes_compile", ['$a1=qx_kes_compile("{f}")'], "x.kes", "does not compile"),
    ("qx_kes_load", ['$a1=qx_kes_load("{f}")'], "x.kex", D + "compiled script"),
    ("qx_kes_loadprecompiledheader", ['qx_kes_loadprecompiledheader("{f}")'], "x.kph", D + "precompiled header"),
    ("qx_kestools_compile", ['$a1=qx_kestools_compile("{f}")'], "x.kes", "does not compile"),
    ("qx_kestools_loadkes", ['$a1=qx_kestools_loadkes("{f}")'], "x.kex", "does not compile, or damaged"),
    ("qx_kestools_includekes", ['qx_kestools_includekes("{f}")'], "x.kes", None),
    ("qx_kestools_includekph", ['qx_kestools_includekph("{f}")'], "x.kph", D + "precompiled header"),
    ("qx_kestools_readkes", ['qx_kestools_readkes("{f}",$d1,$a1)'], "x.kes", None),
    ("qx_kestools_linkkex", ['qx_kestools_linkkex("out.kex","{f}")'], "x.kex", None),
    ("qx_kestools_printkexmemory", ['qx_kestools_printkexmemory("{f}")'], "x.kex", None),
    ("qx_kestools_packkez", ['qx_kestools_packkez("out.kez","{f}")'], "x.kex", None),
    ("qx_kestools_createprivatesource", ['qx_kestools_createprivatesource("out.kes","{f}")'], "x.kes", None),
    ("qx_kestools_createdocsource", ['qx_kestools_createdocsource("out.kes","{f}")'], "x.kes", None),
    ("qx_kestools_convertbintoc", ['qx_kestools_convertbintoc("{f}","out.c","data")'], "x.bin", None),
    ("qx_kestools_convertbintokes", ['qx_kestools_convertbintokes("{f}","out.kes","data")'], "x.bin", None),
    ("qx_packfile_load", ['qx_packfile_load("{f}",0,$a1,$d1)'], "x.pak", D + "packed file"),
    ("qx_filememory_install", ['qx_filememory_install("{f}")'], "x.bin", None),
    ("qx_filevirtual_insert", ['$a1=qx_filevirtual_insert("{f}",0)'], "x.dat", D + "container"),
    ("qx_filevirtual_extract", ['qx_filevirtual_extract("{f}")'], "x.dat", D + "container"),
    ("qx_filevirtual_attach", ['qx_filevirtual_attach("{f}","host.bin")'], "x.dat", None),
    # The host the container is attached to is read too.
    ("qx_filevirtual_attach", ['qx_filevirtual_attach("host.bin","{f}")'], "x.bin", None),
    ("qx_filevirtual_createaddfile",
     ['qx_filevirtual_createopen("out.dat")', 'qx_filevirtual_createaddfile("{f}","m")',
      "qx_filevirtual_createclose()"], "x.bin", None),
    ("qx_filevirtual_createaddpackfile",
     ['qx_filevirtual_createopen("out.dat")', 'qx_filevirtual_createaddpackfile("{f}","m",2)',
      "qx_filevirtual_createclose()"], "x.bin", None),
    ("qx_file_copy", ['qx_file_copy("{f}","out.bin")'], "x.bin", None),
    ("qx_file_append", ['qx_file_append("{f}","out.bin")'], "x.bin", None),
    ("qx_file_middle", ['qx_file_middle("{f}","out.bin",0,1)'], "x.bin", None),
    ("qx_videostream_open", ['$a2=qx_videostream_new()', 'qx_videostream_open($a2,"{f}",1)',
                             "qx_videostream_free($a2)"], "x.vid", D + "video stream"),
    ("qx_limnar_viewvideo", ['qx_limnar_viewvideo("{f}","",0,0,0)'], "x.vid", D + "video stream"),
    ("qx_winbox_texteditorload", ['$a1=qx_winbox_texteditorload("{f}")'], "x.etx", D + "text document"),
    ("qx_winbox_texteditorloadtxt", ['$a1=qx_winbox_texteditorloadtxt("{f}")'], "x.txt", None),
    ("qx_wbuilder_load", ['qx_wbuilder_load("{f}")'], "x.wbu", D + "world builder file"),
    ("qx_groundgenerator_load", ['qx_groundgenerator_load("{f}")'], "x.grd", D + "ground generator file"),
    ("qx_baseed_loadproject", ['qx_baseed_loadproject(0,"{f}")'], "x.prj", "not a project file"),
    ("qx_help_ifile", ['qx_help_ifile("{f}",0,0,0,0)'], "x.txt", None),
]
# What each kind of file is, and why it is not read.
PLACES = [("missing", "No such file or directory"), ("folder", "Is a directory"),
          ("unreadable", "Permission denied"), ("damaged", None)]
OTHER = "$d1=(3+\nthis is not what its name says\n"
# Reads of files that are what their operation reads say nothing and end
# the run with status 0: (what, files to write, script lines). Empty texts
# are texts; the program's own searches for optional files (its start-up
# script, plug-ins, options) stay quiet in every run.
GOOD = [
    ("a picture and a world written and read back",
     {}, ['$a1=qx_bitmap_create("p",4,4,16)', 'qx_bitmap_save($a1,"p.lmd")', '$a2=qx_bitmap_load("p.lmd")',
          '$a3=qx_bitmap_loadall("p.lmd")', "qx_bitmap_free($a1)", "qx_bitmap_free($a2)", "qx_bitmap_free($a3)",
          '$a4=qx_world3d_new("w")', 'qx_world3d_save($a4,"w.wld",0)', '$a5=qx_world3d_load("w.wld",0)',
          "qx_world3d_free($a4)", "qx_world3d_free($a5)"]),
    ("a script compiled and empty texts read",
     {"good.kes": "label main\nreturn 0\n", "empty.txt": ""},
     ['$a1=qx_kes_compile("good.kes")', "qx_kes_free($a1)", '$a2=qx_winbox_texteditorloadtxt("empty.txt")',
      "qx_winbox_texteditorfree($a2)", 'qx_kestools_includekes("empty.txt")', 'qx_filememory_install("empty.txt")',
      'qx_filememory_uninstall("empty.txt")', 'qx_file_copy("empty.txt","copy.txt")']),
]
# Files named on the command line, opened by their extension: (name, why a
# file of other bytes is not read). A name that is not there is missing; a
# folder, a file it may not read and one of other bytes are said with why.
OPENED = [("x.scn", D + "scene file"), ("x.wld", D + "world file"), ("x.bse", D + "level file"),
          ("s.snd", D + "sound file"), ("p.lmd", "not a picture of the engine's own format (no whole LMND chunk)")]


# The script's own writes of a file opened by name (qx_file_open for
# writing), made in place: the old bytes past what is written stay. A write
# that fails is said once for its handle with the file and why, and the run
# ends with status 1: (what, the file's name, its old bytes or None for no
# file, script lines on the handle in $d10 with 60,000 zeroed bytes in $a11,
# the run's file-size limit in bytes or None, exit status, what each write
# answered, the lines said on standard error, the file's bytes after).
WRITE = '$d12=qx_file_write($d10,$a11,%d)\nqx_kestools_printint("wrote",$d12)'
OLDBYTES = b"the older bytes of the file"
INPLACE = [
    ("a write over a longer file", "data.bin", b"o" * 100, [WRITE % 60], None, 0, [60], [],
     b"\0" * 60 + b"o" * 40),
    ("a write past the file-size limit, and one after it", "data.bin", OLDBYTES, [WRITE % 60000, WRITE % 100],
     4096, 1, [4096, 0], ["qx_file_write() error: file not written:", "data.bin: File too large"], b"\0" * 4096),
    ("a close that cannot write out what was written", "data.bin", OLDBYTES, [WRITE % 100], 0, 1, [100],
     ["qx_file_close() error: file not written:", "data.bin: File too large"], OLDBYTES),
    ("a file opened for writing in a missing folder", "none/data.bin", None, [WRITE % 100], None, 1, [0],
     ["qx_file_open() error: file not written:", "none/data.bin: No such file or directory"], None),
]


def inplace(zerlan, what, name, old, lines, limit, status, answers, errors, after):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, name)
        if old is not None:
            with open(path, "wb") as f:
                f.write(old)
        script(folder, ['qx_file_open("%s",$d10,0)' % name, "$a11=qx_mem_clearalloc(60000)"] + lines +
               ["qx_file_close($d10)", "qx_mem_dealloc($a11)"])
        env = dict(os.environ, QX_DRIVER="console", XDG_DATA_HOME=os.path.join(folder, "data"))
        env.pop("DISPLAY", None)

        def cap():
            if limit is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        try:
            done = subprocess.run([zerlan, "case.kes"], cwd=folder, env=env, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=LIMIT, preexec_fn=cap)
        except subprocess.TimeoutExpired:
            check("%s: ends" % what, False, "still running after %d s" % LIMIT)
            return
        out = done.stdout.decode(errors="replace")
        err = done.stderr.decode(errors="replace").splitlines()
        tail = (out + "\n".join(err))[-1500:]
        check("%s: ends without a signal" % what, done.returncode >= 0, "signal %d" % -done.returncode)
        check("%s: exit status %d" % (what, status), done.returncode == status, "%d\n%s" % (done.returncode, tail))
        check("%s: runs to its end" % what, "script ended" in out, tail)
        check("%s: the writes answer %s" % (what, answers),
              [line for line in out.splitlines() if line.startswith("wrote:")] == ["wrote:%d" % n for n in answers],
              tail)
        said = [line for line in err if "error: file not written:" in line]
        at = err.index(said[0]) if said else -1
        check("%s: says %s" % (what, errors or "nothing"),
              len(said) == (1 if errors else 0) and (not errors or err[at:at + 2] == errors), tail)
        now = open(path, "rb").read() if os.path.exists(path) else None
        check("%s: the file holds what was written" % what, now == after, repr(now)[:200])


def unprivileged():
    """Runs the program as nobody where the tests run as root."""
    if os.geteuid() == 0:
        os.setgroups([])
        os.setgid(65534)
        os.setuid(65534)


def place(folder, name, kind):
    path = os.path.join(folder, name)
    if kind == "folder":
        os.mkdir(path)
    elif kind in ("unreadable", "damaged"):
        with open(path, "w") as f:
            f.write(OTHER)
        if kind == "unreadable":
            os.chmod(path, 0)


def runread(zerlan, arguments, folder, kind):
    env = dict(os.environ, QX_DRIVER="console", XDG_DATA_HOME=os.path.join(folder, "data"))
    env.pop("DISPLAY", None)
    # Nobody may enter the folder and write there; only the file is refused.
    os.chmod(folder, 0o777)
    try:
        return subprocess.run([zerlan] + arguments, cwd=folder, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=LIMIT,
                              preexec_fn=unprivileged if kind == "unreadable" else None)
    except subprocess.TimeoutExpired:
        return None


def script(folder, lines):
    with open(os.path.join(folder, "case.kes"), "w") as f:
        f.write("\n".join(["label main"] + lines + ['qx_winbox_printconsol("script ended")', "return 0"]) + "\n")


def said(what, done, expected):
    """The run ended by its status 1 and told the one line expected."""
    if done is None:
        check("%s: ends" % what, False, "still running after %d s" % LIMIT)
        return ""
    err = done.stderr.decode(errors="replace")
    tail = (done.stdout + done.stderr).decode(errors="replace")[-1500:]
    check("%s: exit status 1" % what, done.returncode == 1, "%d\n%s" % (done.returncode, tail))
    lines = [line for line in err.splitlines() if "not read" in line or "file missing" in line]
    check("%s: says %s" % (what, expected), lines == [expected], "\n".join(lines) or tail)
    return done.stdout.decode(errors="replace")


def readcase(zerlan, operation, lines, name, why, kind, reason):
    what = "%s of a %s file" % (operation, kind)
    with tempfile.TemporaryDirectory() as folder:
        place(folder, name, kind)
        with open(os.path.join(folder, "host.bin"), "w") as f:
            f.write("the host")
        script(folder, [line.replace("{f}", name) for line in lines])
        out = said(what, runread(zerlan, ["case.kes"], folder, kind),
                   "%s() error: file not read: %s: %s" % (operation, name, why or reason))
        check("%s: the script goes on" % what, "script ended" in out, out[-500:])


def goodcase(zerlan, what, files, lines):
    with tempfile.TemporaryDirectory() as folder:
        for name, text in files.items():
            with open(os.path.join(folder, name), "w") as f:
                f.write(text)
        script(folder, lines)
        done = runread(zerlan, ["case.kes"], folder, None)
        if done is None:
            check("%s: ends" % what, False)
            return
        text = (done.stdout + done.stderr).decode(errors="replace")
        check("%s: exit status 0" % what, done.returncode == 0, text[-1500:])
        check("%s: says nothing of files" % what, "not read" not in text and "file missing" not in text, text[-1500:])
        check("%s: runs to its end" % what, "script ended" in text, text[-1500:])


def openedcase(zerlan, name, why, kind, reason):
    what = "%s named on the command line, a %s file" % (name, kind)
    with tempfile.TemporaryDirectory() as folder:
        place(folder, name, kind)
        if kind == "missing":
            expected = "Error: file missing: " + name
        elif kind == "damaged":
            expected = "qx_morvatin_command() error: file not read: %s: %s" % (name, reason)
        else:
            expected = "Error: file not read: %s: %s" % (name, why)
        said(what, runread(zerlan, [name], folder, kind), expected)


def reads(zerlan):
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        jobs = []
        for operation, lines, name, reason in LOADERS:
            for kind, why in PLACES:
                if kind == "damaged" and reason is None:
                    continue
                jobs.append(pool.submit(readcase, zerlan, operation, lines, name, why, kind, reason))
        for what, files, lines in GOOD:
            jobs.append(pool.submit(goodcase, zerlan, what, files, lines))
        for name, reason in OPENED:
            for kind, why in PLACES:
                jobs.append(pool.submit(openedcase, zerlan, name, why, kind, reason))
        for job in jobs:
            job.result()


def main():
    zerlan = os.path.abspath(sys.argv[1])
    limits = "--address-limit" in sys.argv[2:]
    for case in CASES:
        if case[4] and not limits:
            continue
        run(zerlan, case)
    reads(zerlan)
    for case in INPLACE:
        inplace(zerlan, *case)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
