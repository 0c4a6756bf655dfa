#!/usr/bin/python3
"""The heap's and the driver's memory operations, the memory module's
fills, moves and pixel rows, the texts by reference, the arrays' pairs and
typed accesses, the driver's file, library, thread and transform
operations and the bindings taking a class, handed what they do not own,
through `zerlan` in the text console (QX_DRIVER=console).

Usage: qx_console_blocks.py <zerlan> [part of an operation's name]

One program per operation (a table row), one script: the operation is
called in turn with each kind of argument in the place the row names:
- foreign: a block of another allocator (the driver's system memory for
  the heap's operations, a heap block for the driver's and for the pools'
  and ranges' records);
- heap: the heap itself (qx_lowmem_getheap);
- freed: what the operation would take, made and given back before;
- null;
and, where a row names them, kinds of its own: a block too small for what
is written, an address just past a block's end, an engine record (a
bitmap, the driver's host table, the running class, and for the heap's
frees every kind of record, of block a record holds and of block it
keeps), an offset into a container's cell.
Each kind either is refused, with the message the row gives and the
script's error report, or is taken as the operation's own contract says
(no report). After each kind the script goes on; at its end the heap is
whole (allocation, a check of every header and a free), nothing is left
allocated (debug mode 1 reports what is), and the program ends by its
status (1 when any kind was refused, else 0), never by a signal.
Exit status 0 when every row holds; each failure is printed.
"""
import os
import subprocess
import sys
import tempfile

LIMIT = 60.0  # seconds a row may take before it counts as hung
REPORT = "Kes execution error detected:"
KINDS = ["foreign", "heap", "freed", "null"]
failures = []


def check(what, condition, detail=""):
    if not condition:
        failures.append("%s%s" % (what, (": " + detail) if detail else ""))


# The argument sits in $a110; what an operation hands back in $a111.
HEAP = ["qx_lowmem_getheap(0,$a110,$d110)"]
NULL = ["$a110=0"]
# Foreign to the heap: the driver's system memory a script was given.
DRIVERBLOCK = (["$a110=qx_driver_memalloc(64)"], ["qx_driver_memdealloc($a110)"])
# Foreign to the driver, the pools and the ranges: a heap block.
HEAPBLOCK = (["$a110=qx_mem_alloc(64)"], ["qx_mem_dealloc($a110)"])

FREED_LOWMEM = ["$a110=qx_lowmem_alloc(64)", "qx_lowmem_dealloc($a110)"]
FREED_ALIGNED = ["$a110=qx_lowmem_allocalign(64,16)", "qx_lowmem_deallocalign($a110)"]
FREED_MEM = ["$a110=qx_mem_alloc(600)", "qx_mem_dealloc($a110)"]
FREED_SECURE = ["$a110=qx_memsecure_alloc(64)", "qx_memsecure_dealloc($a110)"]
FREED_DRIVER = ["$a110=qx_driver_memalloc(64)", "qx_driver_memdealloc($a110)"]
FREED_POOL = ["qx_memarray_new($a110,16,4)", "qx_memarray_free($a110)"]
FREED_RANGE = ["$a110=qx_virtualmem_new(1000,100,8)", "qx_virtualmem_free($a110)"]
# A pool of four cells with two handed out ($a114, $a115), and a range
# with one block in use ($a116).
POOL = (["qx_memarray_new($a113,16,4)", "qx_memarray_alloc($a113,$a114)", "qx_memarray_alloc($a113,$a115)"],
        ["qx_memarray_free($a113)"])
FREED_CELL = ["qx_memarray_alloc($a113,$a110)", "qx_memarray_dealloc($a113,$a110)"]
RANGE = (["$a113=qx_virtualmem_new(1000,100,8)", "qx_virtualmem_alloc($a113,$a116,16)"],
         ["qx_virtualmem_free($a113)"])
FREED_DESCRIPTOR = ["qx_virtualmem_alloc($a113,$a110,8)", "qx_virtualmem_dealloc($a113,$a110)"]


def transform(written):
    """A transform record of four points in $a114 (its native pointers as
    pairs of 32-bit cells: source, destination, projected, matrix, then the
    count) over 64-byte buffers $a115 and $a116; every field but the one at
    cell `written` (which each kind sets) names a buffer."""
    fields = {0: "$a115", 2: "$a115", 4: "$a116", 6: "$a115"}
    setup = ["$a114=qx_mem_clearalloc(64)", "$a115=qx_mem_clearalloc(64)", "$a116=qx_mem_clearalloc(64)"]
    setup += ["qx_array_setcellvoid(16,$a114,4,%d,0,%s)" % (i, b) for i, b in sorted(fields.items()) if i != written]
    setup.append("qx_array_setcellint(16,$a114,4,8,0,4)")
    return setup, ["qx_mem_dealloc($a114)", "qx_mem_dealloc($a115)", "qx_mem_dealloc($a116)"]


# The tracking table freed at the end.
SECURE = ([], ["qx_memsecure_reset()"])
# A block to copy from or into.
BUFFER = (["$a114=qx_mem_alloc(64)"], ["qx_mem_dealloc($a114)"])

NOTBLOCK = "Could not deallocate unknow block"
NOCLASS = ("refused", "not a live record of qx_kes")
NOTHEAP = "Error found in qx_lowmem_setprimaryheap(), unknow heap used"
NOTFOUND = "Heap not found file:"
NOTSECURE = "Memsecure: Block not allocated!"
PASTEND = "2147483647 bytes to read lie outside the script address space"
NOROOM = "no room for 16 bytes in a block in use"
FREE_A121 = ["qx_mem_dealloc($a111)"]


def refused(message=None):
    return ("refused", message)


ACCEPTED = ("accepted", None)
GENERIC = refused()  # a record that is none: the script's error report alone


def row(name, call, foreign, freed, expect, around=([], []), after=(), more=()):
    """A table row: the operation's call ({b} the argument), what stands for
    a foreign argument (setup, teardown), the lines making a freed one, what
    each kind must give (foreign, heap, freed, null), lines around the whole
    script, lines after each call and further kinds of the row's own
    (name, (setup, teardown), outcome)."""
    arguments = {"foreign": foreign, "heap": (HEAP, []), "freed": (freed, []), "null": (NULL, [])}
    kinds = [(kind, arguments[kind], outcome) for kind, outcome in zip(KINDS, expect or [])] + list(more)
    return {"name": name, "call": call, "kinds": kinds, "around": around, "after": list(after)}


ROWS = [
    # The heap manager.
    row("qx_lowmem_setprimaryheap", "qx_lowmem_setprimaryheap({b})", DRIVERBLOCK, FREED_LOWMEM,
        [refused(NOTHEAP), ACCEPTED, refused(NOTHEAP), ACCEPTED], after=["qx_lowmem_setprimaryheap(0)"]),
    row("qx_lowmem_allocheap", "$a111=qx_lowmem_allocheap({b},100)", DRIVERBLOCK, FREED_LOWMEM,
        [refused(NOTFOUND), ACCEPTED, refused(NOTFOUND), GENERIC], after=["qx_lowmem_dealloc($a111)"]),
    row("qx_lowmem_dealloc", "qx_lowmem_dealloc({b})", DRIVERBLOCK, FREED_LOWMEM,
        [refused(NOTBLOCK), refused(NOTBLOCK), refused(NOTBLOCK), ACCEPTED]),
    row("qx_lowmem_deallocalign", "qx_lowmem_deallocalign({b})", DRIVERBLOCK, FREED_ALIGNED,
        [refused(NOTBLOCK), refused(NOTBLOCK), refused(NOTBLOCK), ACCEPTED]),
    row("qx_lowmem_realloc", "$a111=qx_lowmem_realloc({b},100)", DRIVERBLOCK, FREED_LOWMEM,
        [refused("Could not reallocate unknow block"), refused("Could not reallocate unknow block"),
         refused("Could not reallocate unknow block"), ACCEPTED], after=["qx_lowmem_dealloc($a111)"]),
    row("qx_lowmem_getblocksize", "qx_lowmem_getblocksize({b})", DRIVERBLOCK, FREED_LOWMEM,
        [refused("qx_lowmem_getblocksize() error: not a block in use")] * 3 + [ACCEPTED]),
    row("qx_lowmem_getblocksizealign", "qx_lowmem_getblocksizealign({b})", DRIVERBLOCK, FREED_ALIGNED,
        [refused("qx_lowmem_getblocksizealign() error: not an aligned pointer into a block in use")] * 3 +
        [ACCEPTED]),
    # A copy reads its source's bytes: in one block in use, or none.
    row("qx_lowmem_copyalloc", "$a111=qx_lowmem_copyalloc({b},64)", DRIVERBLOCK, FREED_LOWMEM,
        [ACCEPTED] + [refused("qx_lowmem_copyalloc() error: 64 bytes to read lie outside a block in use")] * 2 + [GENERIC], after=["qx_lowmem_dealloc($a111)"]),
    row("qx_lowmem_copyalloc past the address space", "$a111=qx_lowmem_copyalloc({b},2147483647)", DRIVERBLOCK,
        FREED_LOWMEM, [refused("qx_lowmem_copyalloc() error: " + PASTEND)] * 3 + [GENERIC]),
    row("qx_lowmem_getfile", "qx_lowmem_getfile({b},0)", DRIVERBLOCK, FREED_LOWMEM,
        [ACCEPTED, refused("qx_lowmem_getfile() error: " + NOROOM), refused("qx_lowmem_getfile() error: " + NOROOM),
         ACCEPTED]),
    row("qx_lowmem_idcallback", "qx_lowmem_idcallback({b})", DRIVERBLOCK, FREED_LOWMEM,
        [refused("qx_lowmem_idcallback() error: not a block in use")] * 3 + [GENERIC]),
    # The allocation interface.
    row("qx_mem_dealloc", "qx_mem_dealloc({b})", DRIVERBLOCK, FREED_MEM,
        [refused(NOTBLOCK)] * 3 + [ACCEPTED]),
    row("qx_mem_realloc", "$a111=qx_mem_realloc({b},100)", DRIVERBLOCK, FREED_MEM,
        [refused(NOTBLOCK)] * 3 + [ACCEPTED], after=FREE_A121),
    row("qx_mem_getblocksize", "qx_mem_getblocksize({b})", DRIVERBLOCK, FREED_MEM,
        [refused("qx_mem_getblocksize() error: not a block in use")] * 3 + [ACCEPTED]),
    row("qx_mem_copyalloc", "$a111=qx_mem_copyalloc({b},64)", DRIVERBLOCK, FREED_MEM,
        [ACCEPTED] + [refused("qx_mem_copyalloc() error: 64 bytes to read lie outside a block in use")] * 2 + [GENERIC], after=FREE_A121),
    row("qx_mem_copyalloc past the address space", "$a111=qx_mem_copyalloc({b},2147483647)", DRIVERBLOCK,
        FREED_MEM, [refused("qx_mem_copyalloc() error: " + PASTEND)] * 3 + [GENERIC]),
    # Tracked allocations (the table itself goes at the end).
    row("qx_memsecure_dealloc", "qx_memsecure_dealloc({b})", DRIVERBLOCK, FREED_SECURE,
        [refused(NOTSECURE)] * 3 + [ACCEPTED], around=SECURE),
    row("qx_memsecure_realloc", "$a111=qx_memsecure_realloc({b},100)", DRIVERBLOCK, FREED_SECURE,
        [refused(NOTSECURE)] * 3 + [ACCEPTED], after=["qx_memsecure_dealloc($a111)"], around=SECURE),
    row("qx_memsecure_copyalloc", "$a111=qx_memsecure_copyalloc({b},2147483647)", DRIVERBLOCK, FREED_SECURE,
        [refused("qx_memsecure_copyalloc() error: " + PASTEND)] * 3 + [GENERIC],
        around=SECURE),
    # Nothing recorded but after the freed kind's own block (its entry is
    # released with the table).
    row("qx_memsecure_deallocall", "qx_memsecure_deallocall()", DRIVERBLOCK, FREED_SECURE,
        [refused(NOTSECURE), refused(NOTSECURE), ACCEPTED, refused(NOTSECURE)], around=SECURE),
    # Cell pools: only a pool a script made is a pool.
    row("qx_memarray_alloc", "qx_memarray_alloc({b},$a111)", HEAPBLOCK, FREED_POOL, [GENERIC] * 4),
    row("qx_memarray_clearalloc", "qx_memarray_clearalloc({b},$a111)", HEAPBLOCK, FREED_POOL, [GENERIC] * 4),
    row("qx_memarray_reinit", "qx_memarray_reinit({b})", HEAPBLOCK, FREED_POOL, [GENERIC] * 4),
    row("qx_memarray_free", "qx_memarray_free({b})", HEAPBLOCK, FREED_POOL, [GENERIC] * 4),
    row("qx_memarray_getnbtotalcell", "qx_memarray_getnbtotalcell({b})", HEAPBLOCK, FREED_POOL, [GENERIC] * 4),
    row("qx_memarray_getnbusedcell", "qx_memarray_getnbusedcell({b})", HEAPBLOCK, FREED_POOL, [GENERIC] * 4),
    row("qx_memarray_getnbfreecell", "qx_memarray_getnbfreecell({b})", HEAPBLOCK, FREED_POOL, [GENERIC] * 4),
    row("qx_memarray_getparentclass", "qx_memarray_getparentclass({b})", HEAPBLOCK, FREED_POOL,
        [refused("not a live record of qx_memarray")] * 3 + [ACCEPTED]),
    row("qx_memarray_setparentclass", "qx_memarray_setparentclass({b},$a110,0)", HEAPBLOCK, FREED_POOL,
        [refused("not a live record of qx_memarray")] * 3 + [ACCEPTED]),
    row("qx_memarray_dealloc of a pool", "qx_memarray_dealloc({b},$a114)", HEAPBLOCK, FREED_POOL, [GENERIC] * 4,
        around=POOL),
    row("qx_memarray_dealloc of a cell", "qx_memarray_dealloc($a113,{b})", HEAPBLOCK, FREED_CELL,
        [refused("qx_memarray_dealloc() error: not a cell of the pool"),
         refused("qx_memarray_dealloc() error: not a cell of the pool"),
         refused("qx_memarray_dealloc() error: the cell is free already"), GENERIC], around=POOL),
    # Every cell free: a cell of the pool has no room on the stack.
    row("qx_memarray_dealloc onto a full pool", "qx_memarray_dealloc($a113,$a114)", HEAPBLOCK, FREED_CELL,
        [refused("Error found in qx_memarray_dealloc().")] * 4, around=(["qx_memarray_new($a113,16,2)",
                                                                         "qx_memarray_alloc($a113,$a114)",
                                                                         "qx_memarray_dealloc($a113,$a114)"],
                                                                        ["qx_memarray_free($a113)"])),
    # Address ranges: only a range a script made is a range.
    row("qx_virtualmem_free", "qx_virtualmem_free({b})", HEAPBLOCK, FREED_RANGE, [GENERIC] * 4),
    row("qx_virtualmem_alloc", "qx_virtualmem_alloc({b},$a111,16)", HEAPBLOCK, FREED_RANGE, [GENERIC] * 4),
    row("qx_virtualmem_allocalign", "qx_virtualmem_allocalign({b},$a111,16,8)", HEAPBLOCK, FREED_RANGE,
        [GENERIC] * 4),
    row("qx_virtualmem_getsize", "qx_virtualmem_getsize({b},$a116)", HEAPBLOCK, FREED_RANGE, [GENERIC] * 4,
        around=RANGE),
] + [
    row("qx_virtualmem_" + op, "qx_virtualmem_%s({b}%s)" % (op, rest), HEAPBLOCK, FREED_RANGE, [GENERIC] * 4)
    for op, rest in [("gettotal", ""), ("getused", ""), ("getfree", ""), ("getmax", ""), ("getblock", ""),
                     ("getnumblock", ""), ("getnumfreeblock", ""), ("getid", ",0"), ("getline", ",0"),
                     ("getfile", ",$a114,0")]
] + [
    row("qx_virtualmem_dealloc of a range", "qx_virtualmem_dealloc({b},$a116)", HEAPBLOCK, FREED_RANGE,
        [GENERIC] * 4, around=RANGE),
    row("qx_virtualmem_dealloc of a block", "qx_virtualmem_dealloc($a113,{b})", HEAPBLOCK, FREED_DESCRIPTOR,
        [refused("qx_virtualmem_dealloc() error: not a block of the range in use")] * 3 + [GENERIC], around=RANGE),
    row("qx_virtualmem_deallocalign of a block", "qx_virtualmem_deallocalign($a113,{b})", HEAPBLOCK,
        FREED_DESCRIPTOR,
        [refused("qx_virtualmem_deallocalign() error: not a block of the range in use")] * 3 + [GENERIC],
        around=RANGE),
    row("qx_virtualmem_getfile into a text", "qx_virtualmem_getfile($a113,{b},0)", DRIVERBLOCK, FREED_LOWMEM,
        [ACCEPTED, refused("qx_virtualmem_getfile() error: no room for 1 bytes in a block in use"),
         refused("qx_virtualmem_getfile() error: no room for 1 bytes in a block in use"), ACCEPTED], around=RANGE),
    # The driver's system memory: only what it gave a script.
    row("qx_driver_memdealloc", "qx_driver_memdealloc({b})", HEAPBLOCK, FREED_DRIVER,
        [refused("qx_driver_memdealloc() error: not a block the driver gave a script")] * 3 + [ACCEPTED]),
    row("qx_driver_memrealloc", "$a111=qx_driver_memrealloc({b},100)", HEAPBLOCK, FREED_DRIVER,
        [refused("qx_driver_memrealloc() error: not a block the driver gave a script")] * 3 + [ACCEPTED],
        after=["qx_driver_memdealloc($a111)"]),
    row("qx_driver_dspfill", "qx_driver_dspfill({b},0,64)", HEAPBLOCK, FREED_DRIVER,
        [ACCEPTED] + [refused("qx_driver_dspfill() error: no room for 64 bytes in a block in use")] * 2 +
        [GENERIC]),
    row("qx_driver_dspmove into", "qx_driver_dspmove($a114,{b},64)", HEAPBLOCK, FREED_DRIVER,
        [ACCEPTED] + [refused("qx_driver_dspmove() error: no room for 64 bytes in a block in use")] * 2 +
        [GENERIC], around=BUFFER),
    row("qx_driver_dspmove from", "qx_driver_dspmove({b},$a114,2147483647)", HEAPBLOCK, FREED_DRIVER,
        [refused("qx_driver_dspmove() error: " + PASTEND)] * 4,
        around=BUFFER),
    row("qx_driver_memorycardsave", 'qx_driver_memorycardsave("blocks",{b},2147483647)', HEAPBLOCK, FREED_DRIVER,
        [refused("qx_driver_memorycardsave() error: " + PASTEND)] * 3 + [GENERIC]),
] + [
    # The transform kernels' records hold native pointers a script writes:
    # the points written must lie in a block in use ({b} the field written).
    row("qx_driver_" + op, "qx_array_setcellvoid(16,$a114,4,%d,0,{b})\nqx_driver_%s($a114)" % (written, op),
        HEAPBLOCK, FREED_DRIVER,
        [ACCEPTED] + [refused("qx_driver_%s() error: no room for 48 bytes in a block in use" % op)] * 2 +
        [ACCEPTED], around=transform(written))
    for op, written in [("rotatepts2d", 2), ("rotateblendpts2d", 2), ("rotatepts2dfix", 2),
                        ("rotateblendpts2dfix", 2), ("rotatepts3d", 2), ("rotatepts3dfix", 2),
                        ("rotateblendpts3d", 2), ("rotateblendpts3dfix", 2), ("rotatenorm3d", 2),
                        ("rotateblendnorm3d", 2), ("morph3d", 0)]
] + [
    # Files, libraries and threads: only what the driver gave a script.
    row("qx_driver_" + op, "qx_driver_%s({b}%s)" % (op, rest), HEAPBLOCK, FREED_DRIVER,
        [refused("qx_driver_%s() error: not a live record of qx_driver" % op)] * 3 + [null],
        around=BUFFER)
    for op, rest, kind, null in [
        ("fileread", ",$a114,16", "a file", ACCEPTED), ("filewrite", ",$a114,16", "a file", ACCEPTED),
        ("fileseek", ",0,0", "a file", ACCEPTED), ("filetell", "", "a file", ACCEPTED),
        ("fileclose", "", "a file", ACCEPTED), ("getlibrary", ',"symbol"', "a library", GENERIC),
        ("closelibrary", "", "a library", GENERIC), ("threadclose", "", "a thread", ACCEPTED),
        ("threadpause", "", "a thread", ACCEPTED), ("threadresume", "", "a thread", ACCEPTED),
        ("threadgetstate", "", "a thread", ACCEPTED)]
]


# ---- Rows whose kinds are the row's own ----
# What stands for a block with room: the driver's system memory a script
# was given, of size bytes.
def driverblock(size):
    return (["$a110=qx_driver_memalloc(%d)" % size], ["qx_driver_memdealloc($a110)"])


# A small block, cleared: a free-list cell holds 124 bytes, too few for
# what the fills and moves write, enough for a short text.
SMALL = ("small", (["$a110=qx_mem_clearalloc(16)"], ["qx_mem_dealloc($a110)"]))
# Just past a block's end: the end of that cell, where the next one's
# class word stands.
SMALLEND = ("past a block's end", (["$a109=qx_mem_alloc(16)", "$a110=$a109+124"], ["qx_mem_dealloc($a109)"]))
# An engine record: a bitmap, whose module keeps its live ones and whose
# record begins with its name text.
RECORD = ("record", (['$a110=qx_bitmap_create("record",16,16,16)'], ["qx_bitmap_free($a110)"]))
# The driver's host table, which its stop frees; the running class.
HOSTTABLE = ("host table", (["$a110=qx_driver_getexternplugin()"], []))
SCRIPTCLASS = ("class", (["$a110=qx_kes_getindexedclass(0)"], []))
# The heap block in front of a bitmap record (the allocation interface's
# class word comes first).
RECORDBLOCK = ("record's block", (['$a108=qx_bitmap_create("record",16,16,16)', "$a110=$a108-4"],
                                  ["qx_bitmap_free($a108)"]))


def noroom(operation, size):
    return refused("%s() error: no room for %d bytes in a block in use" % (operation, size))


def outside(operation, size):
    return refused("%s() error: %d bytes to read lie outside the script address space" % (operation, size))


def liverecord(module):
    return refused("error: a live record of %s, which frees it" % module)


def heldby(module):
    return refused("error: held by %s, which frees it" % module)


def keptby(module):
    return refused("error: kept by %s until it lets go" % module)


# Every kind of record and of block a record holds or keeps, for the heap's
# frees: (name, (setup, teardown), outcome). $a110 is the block freed.
def record(name, make, free, module):
    return (name, (["$a110=" + make], [free % "$a110"]), liverecord(module))


def held(name, setup, getter, teardown, module):
    return (name, (setup + [getter], teardown), heldby(module))


OWNED = [
    record("sound", 'qx_sound_create("s",22050,0,100)', "qx_sound_free(%s)", "qx_sound"),
    record("tree node", "qx_treenode_new()", "qx_treenode_free(%s)", "qx_treenode"),
    record("video stream", "qx_videostream_new()", "qx_videostream_free(%s)", "qx_videostream"),
    record("material", "qx_material3d_new()", "qx_material3d_free(%s)", "qx_material3d"),
    record("hash table", "qx_hashtable_new8()", "qx_hashtable_free(%s)", "qx_hashtable"),
    record("matrix", "qx_eng3d_newmatrix()", "qx_eng3d_freematrix(%s)", "qx_eng3d"),
    record("4x4 matrix", "qx_eng3d_newmatrix4()", "qx_eng3d_freematrix4(%s)", "qx_eng3d"),
    record("quaternion", "qx_eng3d_quaternnew()", "qx_eng3d_quaternfree(%s)", "qx_eng3d"),
    held("bitmap's picture", ['$a108=qx_bitmap_create("p",16,16,16)'], "$a110=qx_bitmap_getpicture($a108)",
         ["qx_bitmap_free($a108)"], "qx_bitmap"),
    held("bitmap's palette", ['$a108=qx_bitmap_create("p",16,16,8)'], "$a110=qx_bitmap_getptrpalette($a108)",
         ["qx_bitmap_free($a108)"], "qx_bitmap"),
    held("sound's samples", ['$a108=qx_sound_create("s",22050,0,100)'], "$a110=qx_sound_getbuffer($a108)",
         ["qx_sound_free($a108)"], "qx_sound"),
    held("container's cell", ["$a108=qx_xarray_newarray(4)"], "$a110=qx_xarray_insertcell($a108,0)",
         ["qx_xarray_free($a108)"], "qx_xarray"),
    held("document's line", ["$a107=qx_mem_clearalloc(16)", "$a108=qx_winbox_texteditorcreatefrombuffer($a107,8)"],
         "qx_winbox_texteditorgetline($a108,$a110,$d107,$d108,0)",
         ["qx_winbox_texteditorfree($a108)", "qx_mem_dealloc($a107)"], "qx_winbox"),
    held("memory file's bytes", ["$a107=qx_mem_clearalloc(16)", 'qx_filememory_directinstall("m.bin",$a107,16)'],
         'qx_filememory_getbuffer("m.bin",$a110,$d107)',
         ['qx_filememory_uninstall("m.bin")', "qx_mem_dealloc($a107)"], "qx_filememory"),
    held("world's user data", ['$a108=qx_world3d_new("w")', "$a107=qx_mem_clearalloc(16)",
                               "qx_world3d_setuserdata($a108,16,$a107)"], "qx_world3d_getuserdata($a108,$d107,$a110)",
         ["qx_world3d_free($a108)", "qx_mem_dealloc($a107)"], "qx_world3d"),
    held("level's program", ["$a108=qx_base_new()", "$a107=qx_mem_clearalloc(16)", "qx_base_setkez($a108,16,$a107)"],
         "qx_base_getkez($a108,$d107,$a110)", ["qx_base_free($a108)", "qx_mem_dealloc($a107)"], "qx_base"),
    ("stepwise read's destination",
     (["$a107=qx_mem_clearalloc(64)", 'qx_filememory_directinstall("k.bin",$a107,64)', 'qx_file_open("k.bin",$d107,1)',
       "$a110=qx_mem_alloc(64)", "$a108=qx_file_asyncstart($d107,64,$a110,16)"],
      ["qx_file_asyncstop($a108)", "qx_mem_dealloc($a110)", "qx_file_close($d107)", 'qx_filememory_uninstall("k.bin")',
       "qx_mem_dealloc($a107)"]), keptby("qx_file")),
]


# The memory module's buffers: sources of 1,024 bytes and a table of
# 262,144 (the largest a conversion reads).
DSP_BUFFERS = (["$a114=qx_mem_clearalloc(1024)", "$a115=qx_mem_clearalloc(262144)"],
               ["qx_mem_dealloc($a114)", "qx_mem_dealloc($a115)"])
# Each operation writing about 200 bytes at {b}: (operation, call, bytes).
DSP_WRITES = [
    ("fill", "qx_dsp_fill({b},0,200)", 200), ("move", "qx_dsp_move($a114,{b},200)", 200),
    ("flush8to16", "qx_dsp_flush8to16($a114,{b},$a115,100)", 200),
    ("flushdouble16", "qx_dsp_flushdouble16($a114,{b},50)", 200),
    ("flush16to8", "qx_dsp_flush16to8($a114,{b},$a115,200)", 200),
    ("flushdouble16to8", "qx_dsp_flushdouble16to8($a114,{b},$a115,100)", 200),
    ("flush16to15", "qx_dsp_flush16to15($a114,{b},$a115,100)", 200),
    ("flushdouble16to15", "qx_dsp_flushdouble16to15($a114,{b},$a115,50)", 200),
    ("flush16to24", "qx_dsp_flush16to24($a114,{b},$a115,66)", 198),
    ("flushdouble16to24", "qx_dsp_flushdouble16to24($a114,{b},$a115,33)", 198),
    ("flush16to32", "qx_dsp_flush16to32($a114,{b},$a115,50)", 200),
    ("flushdouble16to32", "qx_dsp_flushdouble16to32($a114,{b},$a115,25)", 200),
    ("flushblur16", "qx_dsp_flushblur16($a114,{b},100)", 200),
    ("boxdouble16", "qx_dsp_boxdouble16($a114,{b},5,5)", 200),
    ("boxzoom16", "qx_dsp_boxzoom16($a114,4,4,{b},10,10)", 200),
    ("invert16", "qx_dsp_invert16($a114,{b},200)", 200),
    ("boxdoubleinvert16", "qx_dsp_boxdoubleinvert16($a114,{b},5,5)", 200),
    ("boxzoominvert16", "qx_dsp_boxzoominvert16($a114,4,4,{b},10,10)", 200),
]
# What an operation reads at {b}, past the script address space.
DSP_READS = [
    ("getcrc", "qx_dsp_getcrc({b},2147483647)", 2147483647),
    ("move from", "qx_dsp_move({b},$a114,2147483647)", 2147483647),
    ("flush16to32 through a table", "qx_dsp_flush16to32($a114,$a114,{b}+2147418112,1)", 262144),
]


def textrows(module, operations, unit, other, record):
    """Rows of a text module: (operation, arguments after {b}, writes).
    What an operation touches of a text is the text it reads to its end, or
    the text it makes and its end: in one block in use, never more than
    that. The heap's own header and a block given back are refused (the
    operation named); a small cleared block takes the few characters these
    calls make, and so does a record that begins with its name text."""
    rows = []
    for op, rest, writes, checked in operations:
        name = "qx_%s_%s" % (module, op)
        touched = refused("%s() error: " % name)
        expect = [ACCEPTED, touched, touched, GENERIC if checked else ACCEPTED]
        more = [SMALL + (ACCEPTED,)]
        if writes and record:
            more.append(RECORD + (ACCEPTED,))
        rows.append(row(name, "%s({b}%s)" % (name, rest), driverblock(1024), FREED_MEM, expect, around=other,
                        more=more))
    return rows


# 8-bit texts by reference: (operation, further arguments, writes, reported when missing).
STR_TEXTS = [(op, rest, True, True) for op, rest in [
    ("setchar", ",3,65"), ("clear", ""), ("copy", ',"abc"'), ("append", ',"abc"'), ("appendcr", ""),
    ("appendtab", ""), ("appendchar", ",65"), ("replace", ',"a","b"'), ("replacecase", ',"a","b"'),
    ("replacewordonly", ',"a","b"'), ("replacecasewordonly", ',"a","b"'), ("middle", ',"abcdef",1,2'),
    ("ucase", ""), ("lcase", ""), ("ltrim", ""), ("rtrim", ""), ("inttodec", ",12"), ("inttohex", ",12"),
    ("inttobin", ",12"), ("floattodec", ",1.5"), ("appenddec", ",12"), ("appendhex", ",12"),
    ("appendfloat", ",1.5"), ("convertunicode", ',"abc"'), ("getfiledirectory", ',"d/n.e"'),
    ("getfilename", ',"d/n.e"'), ("getfileextension", ',"d/n.e"')]] + [
    ("getchar", ",3", False, True), ("find", ',"a"', False, True), ("findcase", ',"a"', False, True)]
# UTF-16 texts, every one by reference; $a117 is an empty wide text.
WIDE = (["$a117=qx_mem_clearalloc(1024)"], ["qx_mem_dealloc($a117)"])
UNICODE_TEXTS = [(op, rest, True, True) for op, rest in [
    ("setchar", ",3,65"), ("clear", ""), ("copy", ",$a117"), ("append", ",$a117"), ("appendcr", ""),
    ("appendtab", ""), ("appendchar", ",65"), ("replace", ",$a117,$a117"), ("replacecase", ",$a117,$a117"),
    ("replacewordonly", ",$a117,$a117"), ("replacecasewordonly", ",$a117,$a117"), ("middle", ",$a117,0,1"),
    ("ucase", ""), ("lcase", ""), ("ltrim", ""), ("rtrim", ""), ("inttodec", ",12"), ("inttohex", ",12"),
    ("inttobin", ",12"), ("floattodec", ",1.5"), ("appenddec", ",12"), ("appendhex", ",12"),
    ("appendfloat", ",1.5"), ("convertstr", ",$a117"), ("getfiledirectory", ",$a117"),
    ("getfilename", ",$a117"), ("getfileextension", ",$a117")]] + [
    (op, rest, False, checked) for op, rest, checked in [
        ("getchar", ",3", True), ("getsize", "", True), ("getcrc", "", False), ("getcrccase", "", False),
        ("cmp", ",$a117", True), ("cmpcase", ",$a117", True), ("find", ",$a117", True),
        ("findcase", ",$a117", True), ("findwordonly", ",$a117", True), ("findcasewordonly", ",$a117", True),
        ("dectoint", "", True), ("dectofloat", "", True)]]

# Typed accesses (width 4 here): a write lies in one block in use, a read
# in the script address space.
TYPED_SETTERS = ["int8", "int16", "int32", "int64", "float16", "float32", "float64", "int", "float", "void"]
WIDTHS = {"int8": 1, "int16": 2, "float16": 2, "float64": 8}

ROWS += [
    row("qx_dsp_" + op, call, driverblock(256), FREED_MEM, [ACCEPTED] + [noroom("qx_dsp_" + op, n)] * 3,
        around=DSP_BUFFERS, more=[SMALL + (noroom("qx_dsp_" + op, n),)])
    for op, call, n in DSP_WRITES
] + [
    row("qx_dsp_" + op, call, driverblock(256), FREED_MEM, [outside("qx_dsp_" + op.split()[0], n)] * 4,
        around=DSP_BUFFERS)
    for op, call, n in DSP_READS
] + textrows("str", STR_TEXTS, 1, ([], []), True) + textrows("unicode", UNICODE_TEXTS, 2, WIDE, False) + [
    # The cells of an array pair: the typed write at cell 0 of {b}.
    row("qx_array_setcell" + t, "qx_array_setcell%s(16,{b},4,0,0,1)" % t, driverblock(64), FREED_MEM,
        [ACCEPTED, noroom("qx_array_setcell" + t, WIDTHS.get(t, 4)), noroom("qx_array_setcell" + t, WIDTHS.get(t, 4)),
         GENERIC], more=[SMALLEND + (noroom("qx_array_setcell" + t, WIDTHS.get(t, 4)),)])
    for t in TYPED_SETTERS
] + [
    row("qx_sys_set" + t, "qx_sys_set%s({b},0,1)" % t, driverblock(64), FREED_MEM,
        [ACCEPTED, noroom("qx_sys_set" + t, WIDTHS.get(t, 4)), noroom("qx_sys_set" + t, WIDTHS.get(t, 4)), GENERIC],
        more=[SMALLEND + (noroom("qx_sys_set" + t, WIDTHS.get(t, 4)),)])
    for t in TYPED_SETTERS
] + [
    # Reads past the script address space (they faulted).
    row("qx_array_getcellint past the address space", "qx_array_getcellint(16,{b},4,0,2147483647)",
        driverblock(64), FREED_MEM, [outside("qx_array_getcellint", 4)] * 3 + [GENERIC]),
    row("qx_sys_getfloat64 past the address space", "qx_sys_getfloat64({b},2147483647)", driverblock(64),
        FREED_MEM, [outside("qx_sys_getfloat64", 8)] * 3 + [GENERIC]),
] + [
    # A container's cell, reached at an offset {b} of cell 0 of a plain
    # array of one 4-byte cell: the cell, the class word in front of its
    # block, past the address space.
    row("qx_xarray_%s%s" % (access, t),
        "qx_xarray_%s%s($a113,0,{b}%s)" % (access, t, ",1" if access == "setcell" else ""), None, None, None,
        around=(["$a113=qx_xarray_newarray(4)", "qx_xarray_insertcell($a113,0)"], ["qx_xarray_free($a113)"]),
        more=[("the cell", (["$a110=0"], []), ACCEPTED),
              ("the class word", (["$a110=-4"], []),
               noroom("qx_xarray_setcell" + t, 4) if access == "setcell" else
               refused("qx_xarray_getcell%s() error: 4 bytes to read lie outside a block in use" % t)),
              ("past the address space", (["$a110=2147483647"], []),
               noroom("qx_xarray_setcell" + t, 4) if access == "setcell" else outside("qx_xarray_getcell" + t, 4))])
    for access, t in [("setcell", "int"), ("getcell", "int"), ("setcell", "void"), ("getcell", "void")]
] + [
    # A pair's count of 40 cells of 4 bytes in {b}: the cells moved lie in
    # one block in use, and the block is no module's record.
    row("qx_array_" + op, "$d109=40\nqx_array_%s($d109,{b},4%s)" % (op, rest), driverblock(256), FREED_MEM,
        [ACCEPTED, noroom("qx_array_" + op, n), noroom("qx_array_" + op, n), noroom("qx_array_" + op, n)],
        more=[SMALL + (noroom("qx_array_" + op, n),), RECORD + (liverecord("qx_bitmap"),)],
        after=["$a108=$a110"])
    for op, rest, n in [("insertcell", ",0", 160), ("deletecell", ",0", 160), ("insertcellend", "", 160)]
] + [
    # An array's free and padding take the cells' block: never a record.
    row("qx_array_free of a record", "$d109=1\nqx_array_free($d109,{b})", (["$a110=0"], []), FREED_MEM,
        [ACCEPTED, refused(NOTBLOCK), refused(NOTBLOCK), ACCEPTED],
        more=[RECORD[:1] + ((['$a110=qx_bitmap_create("record",16,16,16)', "$a108=$a110"],
                             ["qx_bitmap_free($a108)"]),) + (liverecord("qx_bitmap"),)]),
    row("qx_array_aquire of a record", "qx_array_aquire(1,{b},4)", None, None, None,
        more=[("none", (["$a110=0"], ["qx_mem_dealloc($a110)"]), ACCEPTED),
              ("freed", (FREED_MEM, []), noroom("qx_array_aquire", 4)),
              RECORD[:1] + ((['$a110=qx_bitmap_create("record",16,16,16)', "$a108=$a110"],
                             ["qx_bitmap_free($a108)"]),) + (liverecord("qx_bitmap"),)]),
] + [
    # Raw frees and reallocations of a module's live record, a block a record
    # holds or one it keeps: refused naming it, the record whole, its own
    # free after.
    row(name + " of records", call, (["$a110=0"], []), FREED_MEM, [ACCEPTED, refused(), refused(), ACCEPTED],
        after=after,
        more=[RECORD + (liverecord("qx_bitmap"),), HOSTTABLE + (liverecord("qx_driver"),),
              SCRIPTCLASS + (liverecord("qx_kes"),)] + ([RECORDBLOCK + (liverecord("qx_bitmap"),)]
                                                          if name.startswith("qx_lowmem") else []) + OWNED)
    for name, call, after in [
        ("qx_mem_dealloc", "qx_mem_dealloc({b})", []), ("qx_mem_realloc", "$a111=qx_mem_realloc({b},100)", FREE_A121),
        ("qx_lowmem_dealloc", "qx_lowmem_dealloc({b})", []),
        ("qx_lowmem_deallocalign", "qx_lowmem_deallocalign({b})", []),
        ("qx_lowmem_realloc", "$a111=qx_lowmem_realloc({b},100)", ["qx_lowmem_dealloc($a111)"])]
] + [
    # A class a script names is one the script machine holds. The tools'
    # ginstall takes none (binding nothing, answering 0) and refuses anything
    # else with the machine's words.
    row(op + " of what is no class", "%s({b}%s)" % (op, rest), HEAPBLOCK, FREED_MEM,
        [NOCLASS] * 3 + [ACCEPTED] if op == "qx_kestools_ginstall" else [GENERIC] * 4,
        more=[RECORD + (NOCLASS if op == "qx_kestools_ginstall" else GENERIC,)])
    for op, rest in [("qx_%s_ginstall" % m, "") for m in [
        "morvatin", "array", "bitmap", "crunch", "crypt", "dsp", "eng3d", "render", "file", "filechunck",
        "filememory", "filevirtual", "base", "actor", "automat", "model", "player", "projectile", "eventbox",
        "particle", "videostream", "weapon", "baseed", "wbuilder", "groundgenerator", "kes", "joystick",
        "keyboard", "field", "list", "material3d", "lowmem", "mem", "memarray", "memsecure", "mouse", "obj3d",
        "octree", "packfile", "path", "pathfind", "screen", "fog", "shadow3d", "sound", "soundmixer", "scn3d",
        "str", "unicode", "sys", "profile", "virtualmem", "world3d", "skin", "xarray", "hashtable", "treenode",
        "importer3d", "converter3d", "network", "plugin", "kestools"]]
                     + [("qx_kes_execute", ",0,0,0,0"), ("qx_kes_getlabeladress", ',"main"'),
                        ("qx_kes_free", ""), ("qx_kes_setuserbreakpoint", ",0")]
]

# The heap still serves the script at its end.
HEAP_WHOLE = ["$a112=qx_mem_alloc(4096)", "qx_lowmem_checkall()", "qx_mem_dealloc($a112)",
              'qx_winbox_printconsol("heap whole")']


def script(r):
    lines = ["label main", "qx_sys_setdebugmode(1)", "$d111=0"] + r["around"][0]
    for _, (setup, teardown), _ in r["kinds"]:
        lines += setup + [r["call"].replace("{b}", "$a110")] + r["after"] + teardown
        # A mark the disassembly of a report cannot hold: its number is made
        # at run time.
        lines += ["$d111+=1", 'qx_kestools_printint("mark",$d111)']
    lines += r["around"][1] + HEAP_WHOLE + ['qx_winbox_printconsol("script ended")', "return 0"]
    return "\n".join(lines) + "\n"


def run(zerlan, r):
    name = r["name"]
    env = dict(os.environ, QX_DRIVER="console")
    env.pop("DISPLAY", None)
    with tempfile.TemporaryDirectory() as root:
        here = os.path.join(root, "run")
        os.mkdir(here)
        env["XDG_DATA_HOME"] = os.path.join(root, "data")
        with open(os.path.join(here, "case.kes"), "w") as f:
            f.write(script(r))
        try:
            # One stream, so that each line stands where it was printed.
            done = subprocess.run([zerlan, "case.kes"], cwd=here, env=env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=LIMIT)
        except subprocess.TimeoutExpired:
            check("%s: ends" % name, False, "still running after %d s" % LIMIT)
            return
        left = sorted(os.listdir(here))
    out = done.stdout.decode(errors="replace")
    tail = out[-2000:]
    check("%s: ends without a signal" % name, done.returncode >= 0, "signal %d\n%s" % (-done.returncode, tail))
    lines = out.splitlines()
    marks = [i for i, line in enumerate(lines) if line.startswith("mark:")]
    if [lines[i] for i in marks] != ["mark:%d" % (n + 1) for n in range(len(r["kinds"]))]:
        check("%s: goes on after every kind" % name, False, tail)
        return
    start = 0
    for (kind, _, (outcome, message)), end in zip(r["kinds"], marks):
        said = lines[start:end]
        start = end + 1
        reported = REPORT in said
        if outcome == "accepted":
            check("%s, %s: taken without a report" % (name, kind), not reported, "\n".join(said)[-1500:])
        else:
            check("%s, %s: refused with the script's error" % (name, kind), reported, "\n".join(said)[-1500:])
            if message:
                check("%s, %s: says %r" % (name, kind, message), any(message in line for line in said),
                      "\n".join(said)[-1500:])
    status = 1 if any(o == "refused" for _, _, (o, _) in r["kinds"]) else 0
    check("%s: exit status %d" % (name, status), done.returncode == status, "%d\n%s" % (done.returncode, tail))
    check("%s: the heap is whole and the script ends" % name, "heap whole" in lines and "script ended" in lines,
          tail)
    check("%s: nothing left allocated" % name, "still allocated" not in out, tail)
    check("%s: writes nothing beside its script" % name, left == ["case.kes"], repr(left))


def main():
    zerlan = os.path.abspath(sys.argv[1])
    only = sys.argv[2] if len(sys.argv) > 2 else ""
    for r in ROWS:
        if only in r["name"]:
            run(zerlan, r)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
