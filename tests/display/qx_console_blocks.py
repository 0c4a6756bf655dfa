#!/usr/bin/python3
"""The heap's and the driver's memory operations, and the driver's file,
library, thread and transform operations, handed what they do not own,
through `zerlan` in the text console (QX_DRIVER=console).

Usage: qx_console_blocks.py <zerlan> [part of an operation's name]

One program per operation (a table row), one script: the operation is
called in turn with each kind of argument in the place the row names:
- foreign: a block of another allocator (the driver's system memory for
  the heap's operations, a heap block for the driver's and for the pools'
  and ranges' records);
- heap: the heap itself (qx_lowmem_getheap);
- freed: what the operation would take, made and given back before;
- null.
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


def row(name, call, foreign, freed, expect, around=([], []), after=()):
    """A table row: the operation's call ({b} the argument), what stands for
    a foreign argument (setup, teardown), the lines making a freed one, what
    each kind must give (foreign, heap, freed, null), lines around the whole
    script and lines after each call."""
    return {"name": name, "call": call, "foreign": foreign, "freed": freed,
            "expect": dict(zip(KINDS, expect)), "around": around, "after": list(after)}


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
    row("qx_lowmem_copyalloc", "$a111=qx_lowmem_copyalloc({b},64)", DRIVERBLOCK, FREED_LOWMEM,
        [ACCEPTED] * 4, after=["qx_lowmem_dealloc($a111)"]),
    row("qx_lowmem_copyalloc past the address space", "$a111=qx_lowmem_copyalloc({b},2147483647)", DRIVERBLOCK,
        FREED_LOWMEM, [refused("qx_lowmem_copyalloc() error: " + PASTEND)] * 3 + [refused("not enough memory")]),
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
    row("qx_mem_copyalloc", "$a111=qx_mem_copyalloc({b},64)", DRIVERBLOCK, FREED_MEM, [ACCEPTED] * 4,
        after=FREE_A121),
    row("qx_mem_copyalloc past the address space", "$a111=qx_mem_copyalloc({b},2147483647)", DRIVERBLOCK,
        FREED_MEM, [refused("qx_mem_copyalloc() error: " + PASTEND)] * 3 + [ACCEPTED]),
    # Tracked allocations (the table itself goes at the end).
    row("qx_memsecure_dealloc", "qx_memsecure_dealloc({b})", DRIVERBLOCK, FREED_SECURE,
        [refused(NOTSECURE)] * 3 + [ACCEPTED], around=SECURE),
    row("qx_memsecure_realloc", "$a111=qx_memsecure_realloc({b},100)", DRIVERBLOCK, FREED_SECURE,
        [refused(NOTSECURE)] * 3 + [ACCEPTED], after=["qx_memsecure_dealloc($a111)"], around=SECURE),
    row("qx_memsecure_copyalloc", "$a111=qx_memsecure_copyalloc({b},2147483647)", DRIVERBLOCK, FREED_SECURE,
        [refused("qx_memsecure_copyalloc() error: " + PASTEND)] * 3 + [refused("not enough memory")],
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
    row("qx_memarray_getparentclass", "qx_memarray_getparentclass({b})", HEAPBLOCK, FREED_POOL, [ACCEPTED] * 4),
    row("qx_memarray_setparentclass", "qx_memarray_setparentclass({b},$a110,0)", HEAPBLOCK, FREED_POOL,
        [ACCEPTED] * 4),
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
        [ACCEPTED]),
    row("qx_driver_dspmove into", "qx_driver_dspmove($a114,{b},64)", HEAPBLOCK, FREED_DRIVER,
        [ACCEPTED] + [refused("qx_driver_dspmove() error: no room for 64 bytes in a block in use")] * 2 +
        [ACCEPTED], around=BUFFER),
    row("qx_driver_dspmove from", "qx_driver_dspmove({b},$a114,2147483647)", HEAPBLOCK, FREED_DRIVER,
        [refused("qx_driver_dspmove() error: " + PASTEND)] * 3 + [refused("no room for 2147483647 bytes")],
        around=BUFFER),
    row("qx_driver_memorycardsave", 'qx_driver_memorycardsave("blocks",{b},2147483647)', HEAPBLOCK, FREED_DRIVER,
        [refused("qx_driver_memorycardsave() error: " + PASTEND)] * 3 + [ACCEPTED]),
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
        [refused("qx_driver_%s() error: not %s the driver gave a script" % (op, kind))] * 3 + [null],
        around=BUFFER)
    for op, rest, kind, null in [
        ("fileread", ",$a114,16", "a file", ACCEPTED), ("filewrite", ",$a114,16", "a file", ACCEPTED),
        ("fileseek", ",0,0", "a file", ACCEPTED), ("filetell", "", "a file", ACCEPTED),
        ("fileclose", "", "a file", ACCEPTED), ("getlibrary", ',"symbol"', "a library", GENERIC),
        ("closelibrary", "", "a library", GENERIC), ("threadclose", "", "a thread", ACCEPTED),
        ("threadpause", "", "a thread", ACCEPTED), ("threadresume", "", "a thread", ACCEPTED),
        ("threadgetstate", "", "a thread", ACCEPTED)]
]

# The heap still serves the script at its end.
HEAP_WHOLE = ["$a112=qx_mem_alloc(4096)", "qx_lowmem_checkall()", "qx_mem_dealloc($a112)",
              'qx_winbox_printconsol("heap whole")']


def script(r):
    lines = ["label main", "qx_sys_setdebugmode(1)", "$d111=0"] + r["around"][0]
    for kind in KINDS:
        if kind == "foreign":
            setup, teardown = r["foreign"]
        else:
            setup, teardown = {"heap": HEAP, "freed": r["freed"], "null": NULL}[kind], []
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
    if [lines[i] for i in marks] != ["mark:%d" % (n + 1) for n in range(len(KINDS))]:
        check("%s: goes on after every kind" % name, False, tail)
        return
    start = 0
    for kind, end in zip(KINDS, marks):
        said = lines[start:end]
        start = end + 1
        outcome, message = r["expect"][kind]
        reported = REPORT in said
        if outcome == "accepted":
            check("%s, %s: taken without a report" % (name, kind), not reported, "\n".join(said)[-1500:])
        else:
            check("%s, %s: refused with the script's error" % (name, kind), reported, "\n".join(said)[-1500:])
            if message:
                check("%s, %s: says %r" % (name, kind, message), any(message in line for line in said),
                      "\n".join(said)[-1500:])
    status = 1 if any(o == "refused" for o, _ in r["expect"].values()) else 0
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
