#!/usr/bin/python3
"""Script operations run short of memory at every point, through `zerlan`.

Usage: qx_console_shortage.py <zerlan> [row name ...]

For each operation (a table row) one console script (QX_DRIVER=console,
QX_ARENA_MB=32) runs in a folder of its own. It first runs the operation
with memory to spare and writes what it made (the clean output). Then, for
each k of a grid of bytes left, it fills the script heap with blocks until
only k bytes are free, runs the operation, frees the fillers, checks the
heap (qx_lowmem_checkall: damage ends the program with its report), writes
what the operation made when it made anything, frees it, and runs the
operation once more with memory to spare, writing its output again.

Asserted for every row: the program ends by its status and not a signal,
runs to the script's end, reports no block still allocated at its end
(debug mode 1), leaves no temporary file; every output made short of memory
is the clean one (an error, or a whole result), and every output of the run
after it is the clean one (nothing left half made).

The grid is coarse by default (CI's budget); QX_SHORTAGE_STEPS=<n> asks for
n steps from 0 to 4 MB instead (159 for the fine sweep, by hand).
Exit status 0 when every row holds; each failure is printed.
"""
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the checkout
from qx_console_models import objgrid, rtggrid  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from qx_builder_chunks import wbui_fixture, wbui_write  # noqa: E402

ARENA_MB = 32
LIMIT = 600.0  # seconds a row may take
# Bytes left: small amounts where an operation's first requests fail, a few
# larger ones where it fails half-way: with over 2 MB left an import of the
# grid model gets as far as its scene check and the packing of its
# pictures, and runs short there (the packer's work block at 2 MB, its
# match tables at 3 MB).
COARSE = [0, 1024, 2048, 4096, 8192, 12288, 16384, 20480, 24576, 65536, 262144, 1048576, 2097152, 2359296, 2490368,
          3145728]
failures = []


def check(what, condition, detail=""):
    if not condition:
        failures.append("%s%s" % (what, (": " + detail) if detail else ""))


def grid():
    steps = int(os.environ.get("QX_SHORTAGE_STEPS", "0") or 0)
    if steps < 2:
        return COARSE
    top = 4 << 20
    return sorted({top * i // (steps - 1) // 4 * 4 for i in range(steps)})


def objfile(folder):
    objgrid(os.path.join(folder, "grid.obj"), 12)


def rtgfile(folder):
    rtggrid(os.path.join(folder, "grid.rtg"), 12)


def text(folder):
    with open(os.path.join(folder, "notes.txt"), "w") as f:
        f.write("".join("line %d of the notes, with some words to make it longer\n" % i for i in range(400)))


def grid_file(folder):
    """A world builder file of blocks, pictures, models, instances and lights."""
    with open(os.path.join(folder, "b.wbr"), "wb") as f:
        f.write(wbui_write(wbui_fixture("full")))


def source(folder):
    with open(os.path.join(folder, "small.kes"), "w") as f:
        f.write("label main\n" + "".join("$d%d=%d\n" % (101 + i % 20, i) for i in range(300)) + "return 0\n")


SCENE = ['$a101=qx_converter3d_importobj("grid.obj")', 'qx_scn3d_save($a101,"grid.scn")', "qx_scn3d_free($a101)"]
LEVEL = ["$a101=qx_base_new()", '$a102=qx_world3d_new("l")', "qx_base_insertworld3d($a101,$a102)",
         'qx_base_insertmodel($a101,"first model")', 'qx_base_insertmodel($a101,"second model")',
         'qx_base_save($a101,"l.lev")', "qx_base_free($a101)"]
FIELD = ["$a101=qx_field_new()"] + ['qx_field_insertkey($a101,"key%d","value %d","")' % (i, i) for i in range(60)] + \
        ['qx_field_save($a101,"f.fld")', "qx_field_free($a101)"]
SOUND = ['$a101=qx_sound_create("tone",22050,0,20000)', "qx_sound_generatesinus($a101,440,8000)",
         'qx_sound_save($a101,"tone.snd")', "qx_sound_free($a101)"]
# A complete tree of four levels (15 children a node): some 3,600 nodes.
OCTREE = ["$a101=qx_octree_new(0,0,0,1024,128,0,0)", 'qx_octree_save($a101,"o.otr")', "qx_octree_free($a101)"]
# A project of a field, three scripts (one of them the notes) and two graphs;
# what the editor holds with no project is saved as "before".
PROJECT = ["qx_baseed_freeproject()", 'qx_baseed_saveproject("before.prj")', "$a101=qx_field_new()"] + \
          ['qx_field_insertkey($a101,"key%d","value %d","")' % (i, i) for i in range(20)] + \
          ["qx_baseed_projectsetfield($a101)"] + ["qx_baseed_insertbasic()"] * 3 + \
          ["$a102=qx_baseed_getindexedbasic(1)", 'qx_baseed_setindexedbasic(1,qx_winbox_texteditorloadtxt("notes.txt"))',
           "qx_winbox_texteditorfree($a102)",
           'qx_baseed_basicsetlevel(2,"first level")'] + ["qx_baseed_insertgrapheditor()"] * 2 + \
          ['qx_baseed_saveproject("p.prj")', "qx_baseed_freeproject()"]
PICTURE = ['$a101=qx_bitmap_create("p",64,48,16)', 'qx_bitmap_save($a101,"p.lmd")', "qx_bitmap_free($a101)"]
# The notes with a picture, packed as the help writer packs its documents,
# as "notes.etx". A picture the heap cannot take is a part of the file, as
# the lines are.
PICTURED = ['$a108=qx_winbox_texteditorloadtxt("notes.txt")', '$a109=qx_bitmap_create("p",64,48,16)',
            "qx_bitmap_drawbox($a109,3,3,40,30,255,200,30,60,0,255,255,255,255)",
            "qx_winbox_texteditorinsertbitmap($a108,$a109)", "qx_winbox_texteditorinsertline($a108,\"\",-1,0,0)",
            "qx_winbox_texteditorcrunch($a108,5)", 'qx_winbox_texteditorsave($a108,"notes.etx")',
            "qx_winbox_texteditorfree($a108)"]

# A picture to save: drawn, so that each format has something to say.
PAINTED = ['$a109=qx_bitmap_create("p",256,192,16)', "qx_bitmap_drawbox($a109,3,3,140,90,255,200,30,60,0,255,255,255,255)"]

# (name, files made here, script lines making the input, the operation
# (its result in $a110), what writes the result to {out}, what frees it,
# the output's extension[, what frees the input lines' records at the end]).
# An operation that changes a record it is given
# (a sphere into a scene) fails by leaving the record as it was: its input
# lines write that record as "before" + the extension, which an output made
# short of memory may equal too.
ROWS = [
    ("scene", objfile, SCENE, '$a110=qx_scn3d_load("grid.scn")', 'qx_scn3d_save($a110,"{out}")',
     "qx_scn3d_free($a110)", ".scn"),
    ("world", None, ['$a101=qx_world3d_new("w")', 'qx_world3d_save($a101,"w.wrld",0)', "qx_world3d_free($a101)"],
     '$a110=qx_world3d_load("w.wrld",0)', 'qx_world3d_save($a110,"{out}",0)', "qx_world3d_free($a110)", ".wrld"),
    ("level", None, LEVEL, '$a110=qx_base_load("l.lev")', 'qx_base_save($a110,"{out}")', "qx_base_free($a110)",
     ".lev"),
    ("picture", None, PICTURE, '$a110=qx_bitmap_load("p.lmd")', 'qx_bitmap_save($a110,"{out}")',
     "qx_bitmap_free($a110)", ".lmd"),
    ("OBJ", objfile, [], '$a110=qx_converter3d_importobj("grid.obj")', 'qx_scn3d_save($a110,"{out}")',
     "qx_scn3d_free($a110)", ".scn"),
    ("RTG", rtgfile, [], '$a110=qx_converter3d_importrtg("grid.rtg")', 'qx_scn3d_save($a110,"{out}")',
     "qx_scn3d_free($a110)", ".scn"),
    ("AXA", objfile, ['$a101=qx_converter3d_importobj("grid.obj")', 'qx_converter3d_exportaxa($a101,"grid.axa")',
                      "qx_scn3d_free($a101)"],
     '$a110=qx_converter3d_importaxa("grid.axa")', 'qx_scn3d_save($a110,"{out}")', "qx_scn3d_free($a110)", ".scn"),
    ("text", text, ['$a101=qx_winbox_texteditorloadtxt("notes.txt")', 'qx_winbox_texteditorsave($a101,"notes.etx")',
                    "qx_winbox_texteditorfree($a101)"], '$a110=qx_winbox_texteditorload("notes.etx")', 'qx_winbox_texteditorsave($a110,"{out}")',
     "qx_winbox_texteditorfree($a110)", ".etx"),
    ("text with a picture", text, PICTURED,
     '$a110=qx_winbox_texteditorload("notes.etx")', 'qx_winbox_texteditorsave($a110,"{out}")',
     "qx_winbox_texteditorfree($a110)", ".etx"),
    ("plain text", text, [], '$a110=qx_winbox_texteditorloadtxt("notes.txt")',
     'qx_winbox_texteditorsave($a110,"{out}")', "qx_winbox_texteditorfree($a110)", ".etx"),
    ("field", None, FIELD, '$a110=qx_field_load("f.fld")', 'qx_field_save($a110,"{out}")', "qx_field_free($a110)",
     ".fld"),
    ("sound", None, SOUND, '$a110=qx_sound_load("tone.snd")', 'qx_sound_save($a110,"{out}")',
     "qx_sound_free($a110)", ".snd"),
    ("sphere", None, ["$a101=qx_scn3d_new()", 'qx_scn3d_save($a101,"before.scn")', "qx_scn3d_free($a101)"],
     '$a110=qx_scn3d_new()\nqx_scn3d_createsphere($a110,"ball",0,0,0,10,12,0,0,255,200,100,50)',
     'qx_scn3d_save($a110,"{out}")', "qx_scn3d_free($a110)", ".scn"),
    ("skin", None, ['$a108=qx_world3d_new("w")', "$a101=qx_skin_new()", 'qx_skin_save($a101,"s.skn")',
                    "qx_skin_free($a108,$a101)"],
     '$a110=qx_skin_load($a108,"s.skn")', 'qx_skin_save($a110,"{out}")', "qx_skin_free($a108,$a110)", ".skn",
     ["qx_world3d_free($a108)"]),
    ("graph", None, ["$a101=qx_grapheditor_new()"] + ["qx_grapheditor_insertnode($a101)"] * 40 +
     ['qx_grapheditor_save($a101,"g.grp")', "qx_grapheditor_free($a101)"],
     '$a110=qx_grapheditor_load("g.grp")', 'qx_grapheditor_save($a110,"{out}")', "qx_grapheditor_free($a110)",
     ".grp"),
    ("ground", None, [], "qx_groundgenerator_free()\n$a109=qx_bitmap_create(\"h\",32,32,8)\n"
     "qx_groundgenerator_setbitmapheight($a109)\n$a110=qx_groundgenerator_generatescn3d()",
     'qx_scn3d_save($a110,"{out}")', "qx_scn3d_free($a110)", ".scn", ["qx_groundgenerator_free()"]),
    # A load that fails leaves the grid there was: a new one, saved as
    # "before" and made again after each load.
    ("world-builder", grid_file, ["qx_wbuilder_new()", 'qx_wbuilder_save("before.wbr")'],
     'qx_wbuilder_load("b.wbr")', 'qx_wbuilder_save("{out}")', "qx_wbuilder_new()", ".wbr", ["qx_wbuilder_free()"]),
    # Saves: what a save short of memory leaves under the name is the old
    # file (the clean run's) or the whole new one.
    ("scene save", objfile, SCENE + ['$a109=qx_scn3d_load("grid.scn")'], 'qx_scn3d_save($a109,"saved.scn")',
     'qx_file_copy("saved.scn","{out}")', "", ".scn", ["qx_scn3d_free($a109)"]),
    ("level save", None, LEVEL + ['$a109=qx_base_load("l.lev")'], 'qx_base_save($a109,"saved.lev")',
     'qx_file_copy("saved.lev","{out}")', "", ".lev", ["qx_base_free($a109)"]),
    ("pack save", None, ["$a109=qx_mem_clearalloc(200000)", "qx_dsp_fill($a109,200000,7)"],
     'qx_packfile_save("saved.pak","member",$a109,1,200000)', 'qx_file_copy("saved.pak","{out}")', "", ".pak",
     ["qx_mem_dealloc($a109)"]),
    ("TGA save", None, PAINTED, 'qx_bitmap_savetga($a109,"saved.tga")', 'qx_file_copy("saved.tga","{out}")', "",
     ".tga", ["qx_bitmap_free($a109)"]),
    ("GIF save", None, PAINTED, 'qx_bitmap_savegif($a109,"saved.gif")', 'qx_file_copy("saved.gif","{out}")', "",
     ".gif", ["qx_bitmap_free($a109)"]),
    ("LMR save", None, PAINTED, 'qx_bitmap_savelmr($a109,"saved.lmr")', 'qx_file_copy("saved.lmr","{out}")', "",
     ".lmr", ["qx_bitmap_free($a109)"]),
    ("octree", None, OCTREE, '$a110=qx_octree_load("o.otr")', 'qx_octree_save($a110,"{out}")',
     "qx_octree_free($a110)", ".otr"),
    ("project", text, PROJECT, 'qx_baseed_loadproject(0,"p.prj")', 'qx_baseed_saveproject("{out}")',
     "qx_baseed_freeproject()", ".prj"),
    ("compile", source, [], '$a110=qx_kestools_compile("small.kes")', 'qx_kes_save($a110,"{out}")',
     "qx_kes_free($a110)", ".kex"),
]

TABLE = 16384  # filler slots


def fill(k):
    """Lines leaving k bytes free: a reserve of k taken first, the heap
    filled with blocks halving from 1 MB, the reserve given back. The
    fillers are heap blocks, not free-list cells: a free list keeps the
    blocks its cells came from, and fillers taken from free lists would
    leave such blocks scattered over the heap after every step, splitting
    it a little more each time for everything the sweep runs after."""
    lines = ["qx_mem_nofreelist()"]
    if k > 0:
        lines.append("$a111=qx_mem_alloc(%d)" % k)
    lines += ["$d111=0", "$d112=1048576", "while $d112,>,31", "$a113=qx_mem_alloc($d112)",
              "$d113=qx_mem_getblocksize($a113)", "if $d113,==,0", "$d112/=2", "else",
              "qx_array_setcellvoid(%d,$a112,4,$d111,0,$a113)" % TABLE, "$d111+=1", "endif", "wend"]
    if k > 0:
        lines.append("qx_mem_dealloc($a111)")
    return lines + ["qx_mem_usefreelist()"]


UNFILL = ["$d112=0", "while $d112,<,$d111", "$a113=qx_array_getcellvoid(%d,$a112,4,$d112,0)" % TABLE,
          "qx_mem_dealloc($a113)", "$d112+=1", "wend"]


def script(row, ks):
    name, make, setup, op, use, free, ext = row[:7]
    teardown = row[7] if len(row) > 7 else []
    op = op.split("\n")

    # What the operation made, when it made anything: a record in $a110, or
    # else what its use lines find (a module's state, a file).
    record = "$a110=" in "\n".join(op)
    frees = [free] if free else []

    def using(out):
        lines = [use.replace("{out}", out + ext)] + frees
        return ["if $a110,!=,0"] + lines + ["endif"] if record else lines

    def made(out):
        return op + using(out)

    lines = ["label main", "qx_sys_setdebugmode(1)"] + setup + made("clean")
    lines.append("$a112=qx_mem_clearalloc(%d)" % (4 * TABLE))
    for k in ks:
        lines += ['qx_winbox_printconsol("== bytes left %d")' % k] + fill(k) + op + UNFILL
        lines += ["qx_lowmem_checkall()"] + using("short%d" % k)
        lines += made("again%d" % k)
    lines += ["qx_mem_dealloc($a112)"] + teardown + ['qx_winbox_printconsol("script ended")', "return 0"]
    return "\n".join(lines) + "\n"


def run(zerlan, row, ks):
    name, make, ext = row[0], row[1], row[6]
    with tempfile.TemporaryDirectory() as folder:
        os.makedirs(os.path.join(folder, "data"))
        if make:
            make(folder)
        with open(os.path.join(folder, "sweep.kes"), "w") as f:
            f.write(script(row, ks))
        env = dict(os.environ, QX_DRIVER="console", XDG_DATA_HOME=os.path.join(folder, "data"),
                   QX_ARENA_MB=str(ARENA_MB))
        env.pop("DISPLAY", None)
        try:
            done = subprocess.run([zerlan, "sweep.kes"], cwd=folder, env=env, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=LIMIT)
        except subprocess.TimeoutExpired:
            check("%s: ends" % name, False, "still running after %d s" % LIMIT)
            return
        said = done.stdout.decode(errors="replace")
        tail = said[-2500:]
        check("%s: ends without a signal" % name, done.returncode >= 0, "signal %d\n%s" % (-done.returncode, tail))
        check("%s: runs to its end" % name, "script ended" in said, tail)
        check("%s: nothing left allocated" % name, "still allocated" not in said,
              said[said.find("Memory block still allocated"):][:200] if "still allocated" in said else "")
        leftovers = [f for f in os.listdir(folder) if f.endswith(".tmp")]
        check("%s: no temporary file" % name, not leftovers, " ".join(sorted(leftovers)))
        clean = os.path.join(folder, "clean" + ext)
        if not os.path.exists(clean):
            check("%s: the clean run writes its output" % name, False, tail)
            return
        want = open(clean, "rb").read()
        before = os.path.join(folder, "before" + ext)
        unchanged = open(before, "rb").read() if os.path.exists(before) else None
        # A save that fails short of memory says it once, through the one
        # writer, with its file: no second line of its own for the shortage.
        saved = re.search(r"(qx_\w+_save\w*)\(\$a109,\"(saved\.\w+)\"|(qx_packfile_save)\(\"(saved\.\w+)\"", row[3])
        if saved:
            operation, file = saved.group(1) or saved.group(3), saved.group(2) or saved.group(4)
            for block in said.split("== bytes left ")[1:]:
                k = block.split("\n", 1)[0]
                check("%s: %s bytes left: no second line for the shortage" % (name, k),
                      "%s() error: not enough memory" % operation not in block, block[:400])
                heads = block.count("%s() error: file not written:" % operation)
                check("%s: %s bytes left: said at most once, with the file" % (name, k),
                      heads <= 1 and block.count("\n%s: " % file) == heads, block[:400])
        for k in ks:
            short = os.path.join(folder, "short%d%s" % (k, ext))
            if os.path.exists(short):
                got = open(short, "rb").read()
                check("%s: what was made with %d bytes left is whole" % (name, k), got in (want, unchanged),
                      "%d bytes, %d clean" % (len(got), len(want)))
            again = os.path.join(folder, "again%d%s" % (k, ext))
            got = open(again, "rb").read() if os.path.exists(again) else None
            check("%s: the run after %d bytes left equals a clean one" % (name, k), got == want,
                  "%s bytes, %d clean" % (None if got is None else len(got), len(want)))


def main():
    zerlan = os.path.abspath(sys.argv[1])
    only = sys.argv[2:]
    unknown = sorted(set(only) - {row[0] for row in ROWS})
    check("rows named exist", not unknown, " ".join(unknown))
    ks = grid()
    for row in ROWS:
        if only and row[0] not in only:
            continue
        run(zerlan, row, ks)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
