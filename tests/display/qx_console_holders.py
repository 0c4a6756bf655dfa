#!/usr/bin/python3
"""The holders and registrations of the program as shipped (QX_DRIVER=console).

Usage: qx_console_holders.py <zerlan> [part of a case's name]

Every module that holds records a script handed it, and every table or hook
a module registers with a floor below it, is registered when the engine
installs. A test program can see them registered where the program itself
does not (the order in which the objects of a program start is the link's),
so each case here is a script run by the program a user runs:
`QX_DRIVER=console zerlan case.kes`, in a folder of its own.

HELD: one row per holder (or operation taking a record over): a free of a
record it holds is refused naming it, the script runs on to its end, and the
program ends with status 1 for the script's error (never by a signal).
IN EFFECT: one row per other registration: what the script asks of it
happens, and the program ends with status 0 (status 1 for the script
machine's hook, whose row is an error the hook reports).
Exit status 0 when every case holds; each failure is printed.
"""
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qx_builder_chunks as chunks  # noqa: E402

LIMIT = 60.0  # seconds a case may take before it counts as hung
failures = []


def check(what, condition, detail=""):
    if not condition:
        failures.append("%s%s" % (what, (": " + detail) if detail else ""))


BOX = "0.0,0.0,0.0,1.0,1.0,1.0,0,2,255,255,255,255"


def held(operation, kind):
    """The refusal of an operation on a record the holder of that kind holds."""
    return "%s() error: held by a %s (0x" % (operation, kind)


# (what, script lines, the refusals it must print). The lines run inside
# "label main"; the records sit in $a101 onwards. After the refusal each
# row lets the record go as its holder allows, so that nothing is freed
# twice at the end whatever the holder does.
HELD = [
    ("level editor", ["$a101=qx_base_new()", '$a102=qx_world3d_new("w")', "$a103=qx_scn3d_new()",
                      "qx_baseed_setptrbase($a101)", "qx_baseed_setptrworld3d($a102)", "qx_baseed_setptrscn3d($a103)",
                      "qx_base_free($a101)", "qx_world3d_free($a102)", "qx_scn3d_free($a103)",
                      "qx_baseed_setptrbase(0)", "qx_baseed_setptrworld3d(0)", "qx_baseed_setptrscn3d(0)",
                      "qx_base_free($a101)", "qx_world3d_free($a102)", "qx_scn3d_free($a103)"],
     [held("qx_base_free", "level editor"), held("qx_world3d_free", "level editor"),
      held("qx_scn3d_free", "level editor")]),
    ("ground generator", ['$a101=qx_bitmap_create("height",16,16,16)', "qx_groundgenerator_setbitmapheight($a101)",
                          "qx_bitmap_free($a101)", "qx_groundgenerator_free()"],
     [held("qx_bitmap_free", "ground generator")]),
    ("image editor", ['$a101=qx_bitmap_create("picture",16,16,16)', "qx_limnar_setbitmap($a101)",
                      "qx_bitmap_free($a101)", "qx_limnar_getbitmap()", "qx_bitmap_getsizex($a0)"],
     [held("qx_bitmap_free", "image editor")]),
    # The builder takes the picture it imports over: not one a scene holds.
    ("world builder", ["$a101=qx_scn3d_new()", '$a102=qx_bitmap_create("grid",16,16,8)',
                       "qx_scn3d_insertmaterial3d($a101,$a102)", "qx_wbuilder_importbitmap($a102)",
                       "qx_scn3d_free($a101)"],
     [held("qx_wbuilder_importbitmap", "scene")]),
    ("importer description", ["$a101=qx_importer3d_new()", "$a102=qx_scn3d_new()",
                              "qx_importer3d_scenemergescene($a101,$a102)", "qx_scn3d_free($a102)",
                              "qx_importer3d_free($a101)"],
     [held("qx_scn3d_free", "description")]),
    ("3D frame", ["qx_morvatin_installeng3d(0)", "$a101=qx_scn3d_new()", 'qx_scn3d_createbox($a101,"b",%s)' % BOX,
                  "qx_scn3d_install($a101)", "qx_eng3d_begin3d()", "qx_scn3d_display($a101)", "qx_scn3d_free($a101)",
                  "qx_eng3d_end3d()", "qx_scn3d_uninstall($a101)", "qx_scn3d_free($a101)"],
     ["qx_scn3d_free() error: queued for drawing until the frame ends"]),
    ("world", ['$a101=qx_world3d_new("w")', "$a102=qx_scn3d_new()", 'qx_scn3d_createbox($a102,"b",%s)' % BOX,
               "qx_world3d_insertsector($a101,$a102)", "qx_scn3d_free($a102)", "qx_world3d_free($a101)"],
     [held("qx_scn3d_free", "world")]),
    ("skin", ['$a101=qx_world3d_new("w")', "$a102=qx_skin_new()", "$a103=qx_scn3d_new()",
              'qx_scn3d_createbox($a103,"b",%s)' % BOX, "qx_skin_setscn3d($a101,$a102,$a103)",
              "qx_skin_getscn3d($a102,0)", "qx_scn3d_free($a0)", "qx_skin_free($a101,$a102)", "qx_world3d_free($a101)"],
     [held("qx_scn3d_free", "skin")]),
    ("level", ["$a101=qx_base_new()", '$a102=qx_world3d_new("w")', "qx_base_insertworld3d($a101,$a102)",
               "qx_world3d_free($a102)", "qx_base_free($a101)"],
     [held("qx_world3d_free", "level")]),
    # A level's model holds its skin through the level.
    ("model", ["$a101=qx_base_new()", '$a102=qx_world3d_new("w")', "qx_base_insertworld3d($a101,$a102)",
               'qx_base_insertmodel($a101,"m")', 'qx_base_getnamedmodel($a101,"m")', "$a103=$a0",
               "$a104=qx_scn3d_new()", 'qx_scn3d_createbox($a104,"b",%s)' % BOX,
               "qx_model_insertskin($a101,$a103,$a104)", "qx_model_getskin($a103)", "qx_skin_free($a102,$a0)",
               "qx_base_free($a101)"],
     [held("qx_skin_free", "level")]),
    ("scene", ["$a101=qx_scn3d_new()", '$a102=qx_bitmap_create("t",16,16,16)',
               "qx_scn3d_insertmaterial3d($a101,$a102)", "qx_bitmap_free($a102)", "qx_scn3d_free($a101)"],
     [held("qx_bitmap_free", "scene")]),
    ("material", ["$a101=qx_material3d_new()", '$a102=qx_bitmap_create("t",16,16,16)',
                  "qx_material3d_setbitmap($a101,$a102)", "qx_bitmap_free($a102)", "qx_material3d_free($a101)"],
     [held("qx_bitmap_free", "material")]),
]

# The plug-in the editor mode's entries close: its uninstall says so.
PLUGIN = """label install
return 0
label uninstall
qx_winbox_printconsol("plug-in uninstalled")
return 0
label getname
return "probe plug-in"
label main
return 0
"""

# (what, script lines, files written beside the script, what the run must
# show: lines printed in that order, a grid file's content, or lines of the
# error report).
IN_EFFECT = [
    # The start floor's entries: the editor's exit closes the plug-ins
    # through them.
    ("the editor mode's entries",
     ['$a101=qx_kestools_loadkes("plugin.kes")', "qx_morvatin_insertplugin($a101)", "qx_morvatin_getnbplugin()",
      'qx_kestools_printint("plug-ins",$d0)', "qx_baseed_exit()", "qx_morvatin_getnbplugin()",
      'qx_kestools_printint("plug-ins",$d0)'],
     {"plugin.kes": PLUGIN}, ("lines", ["plug-ins:1", "plug-in uninstalled", "plug-ins:0"])),
    # The help tree lists the level the editor edits, with its models.
    ("the help tree's project",
     ["$a101=qx_base_new()", 'qx_base_insertmodel($a101,"probe model")', "qx_baseed_setptrbase($a101)",
      "$a102=qx_winbox_texteditorcreatetreeselect(0)", "$a103=qx_mem_alloc(512)",
      "$d101=qx_winbox_getnbtreeselect($a102)", "$d102=0",
      "while $d102,<,$d101",
      "qx_winbox_gettreeselect($a102,$d102,$d103,$a103,$d104)",
      "if $d104,<,2", "qx_winbox_printconsol($a103)", "endif",
      "$d102+=1", "wend",
      "qx_winbox_closetreeselect($a102)", "qx_mem_dealloc($a103)",
      "qx_baseed_setptrbase(0)", "qx_base_free($a101)"],
     {}, ("lines", ["Base model", "probe model"])),
    # The level editor frees the project's grid through the builder's table.
    ("the builder's table",
     ['qx_wbuilder_load("grid.wbr")', 'qx_wbuilder_save("loaded.wbr")', "qx_baseed_freeproject()",
      'qx_wbuilder_save("freed.wbr")'],
     {"grid.wbr": chunks.wbui_write(chunks.wbui_fixture("full"))},
     ("files", {"loaded.wbr": (2, 3), "freed.wbr": (0, 0)})),
    # The heap below the script machine reports a script's wrong free
    # through the machine's hook: the line of the script is named.
    ("the script machine's hook",
     ["$a101=qx_mem_alloc(16)", "$a102=$a101", "$a102+=1", "qx_mem_dealloc($a102)", "qx_mem_dealloc($a101)"],
     {}, ("error", ["Could not deallocate unknow block", "Error KES line:5"])),
]


def runscript(zerlan, lines, files):
    """Runs the script of those lines from a fresh folder; (status, out, err, folder
    contents) or None when it did not end in time."""
    body = ["label main"] + lines + ['qx_winbox_printconsol("script ended")', "return 0"]
    env = dict(os.environ, QX_DRIVER="console")
    env.pop("DISPLAY", None)
    with tempfile.TemporaryDirectory() as folder:
        for name, content in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(content if isinstance(content, bytes) else content.encode())
        with open(os.path.join(folder, "case.kes"), "w") as f:
            f.write("\n".join(body) + "\n")
        try:
            done = subprocess.run([zerlan, "case.kes"], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=LIMIT)
        except subprocess.TimeoutExpired:
            return None
        kept = {}
        for name in os.listdir(folder):
            with open(os.path.join(folder, name), "rb") as f:
                kept[name] = f.read()
    return done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace"), kept


def grid(data):
    """The blocks across and down of a world builder file's grid, or None."""
    at = data.find(b"GRID") if data else -1
    return struct.unpack_from("<ii", data, at + 8) if at >= 0 and at + 16 <= len(data) else None


def in_order(lines, wanted):
    """Whether lines starting with the wanted texts appear in that order."""
    at = 0
    for line in lines:
        if at < len(wanted) and line.strip().startswith(wanted[at]):
            at += 1
    return at == len(wanted)


def main():
    zerlan = os.path.abspath(sys.argv[1])
    only = sys.argv[2] if len(sys.argv) > 2 else ""
    for what, lines, refusals in HELD:
        if only not in what:
            continue
        what = "held by the " + what
        ran = runscript(zerlan, lines, {})
        check("%s: ends" % what, ran is not None, "still running after %d s" % LIMIT)
        if ran is None:
            continue
        status, out, err, _ = ran
        told = "%d\n%s\n%s" % (status, out[-1500:], err[-1500:])
        check("%s: ends without a signal" % what, status >= 0, told)
        check("%s: exit status 1 after the script error" % what, status == 1, told)
        check("%s: refused, naming its holder, on standard error" % what, in_order(err.split("\n"), refusals), told)
        check("%s: the script runs on to its end" % what, "script ended" in out, told)
    for what, lines, files, shown in IN_EFFECT:
        if only not in what:
            continue
        ran = runscript(zerlan, lines, files)
        check("%s: ends" % what, ran is not None, "still running after %d s" % LIMIT)
        if ran is None:
            continue
        status, out, err, kept = ran
        told = "%d\n%s\n%s" % (status, out[-3000:], err[-1500:])
        check("%s: ends without a signal" % what, status >= 0, told)
        check("%s: the script runs on to its end" % what, "script ended" in out, told)
        if shown[0] == "lines":
            check("%s: exit status 0" % what, status == 0, told)
            check("%s: prints %s" % (what, " then ".join(shown[1])), in_order(out.split("\n"), shown[1]), told)
        elif shown[0] == "files":
            check("%s: exit status 0" % what, status == 0, told)
            for name, size in shown[1].items():
                check("%s: %s holds a grid of %d x %d" % ((what, name) + size), grid(kept.get(name)) == size,
                      repr(grid(kept.get(name))))
        else:
            check("%s: exit status 1 after the script error" % what, status == 1, told)
            check("%s: reports %s" % (what, " then ".join(shown[1])), in_order(err.split("\n"), shown[1]), told)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
