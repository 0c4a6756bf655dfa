#!/usr/bin/python3
"""Hostile script arguments in the text console (QX_DRIVER=console).

Usage: qx_console_records.py <zerlan>

Each case is a script run by the console's shell ("open") in a program of
its own, as a user's script would be: records that are no engine records (a
text of 'A's, an address near the script arena's end) handed to the 3D
operations that follow a record's native pointers, frees of addresses that
are not the start of a live block, frees of records another record holds,
the heap's frees of live records and of blocks a record holds or keeps,
links of fresh blocks followed, and stacks of two billion fog layers or
sphere bands. None may end the
program by a signal or hang it; each ends as the case says (its exit status,
whether the script runs on to its end, and the message it must print).

The arena's end is read from the running program's memory map: the program
waits at its prompt while the map is read and the script is written, so the
script names addresses of the very process that runs it. The arena is given
an unusual size (QX_ARENA_MB) so that its mapping is the one of that size.
Exit status 0 when every case holds; each failure is printed.
"""
import os
import select
import subprocess
import sys
import tempfile
import time

ARENA_MB = 88
LIMIT = 60.0  # seconds a case may take before it counts as hung
failures = []


def check(what, condition, detail=""):
    if not condition:
        failures.append("%s%s" % (what, (": " + detail) if detail else ""))


def arena_end(pid):
    """The end of the mapping of ARENA_MB MiB below 4 GiB, or None."""
    with open("/proc/%d/maps" % pid) as f:
        for line in f:
            low, high = (int(x, 16) for x in line.split()[0].split("-"))
            if high - low == ARENA_MB << 20 and high <= 1 << 32:
                return high
    return None


def signed(address):
    """A script integer literal for the address (cells are 32 bits)."""
    return str(address - (1 << 32) if address >= 1 << 31 else address)


TEXT = '"' + "A" * 200 + '"'
CAMERA = "0.0,0.0,0.0"
PLANE = "0.0,0.0,0.0,0.0,1.0,0.0,0.0,100.0,0.0,1000.0"

# (what, script lines with {end} for the arena's end, how it ends, text that
# must be printed on standard output or error): OK with status 0, ERROR with
# a script error (status 1) after which the script runs on to its end. Script lines run inside "label main"; $a1
# holds a fresh 3x3 matrix; the records a case makes sit in $a101 onwards
# (the compiler's own temporaries take the low registers).
OK, ERROR = "ok", "error"
CASES = [
    # Records the engine does not hold: refused naming the module whose
    # record was asked for; nothing is done, the script goes on.
    ("segment against a text of A's as the object",
     ["qx_eng3d_projectlinetoface(0.0,0.0,0.0,10.0,10.0,10.0,$f1,$f2,$f3,%s,0)" % TEXT], ERROR,
     "not a live record of qx_obj3d"),
    ("segment against an object near the arena's end",
     ["qx_eng3d_projectlinetoface(0.0,0.0,0.0,10.0,10.0,10.0,$f1,$f2,$f3,{end}-8,0)"], ERROR,
     "not a live record of qx_obj3d"),
    ("shadow of a text of A's as the scene",
     ["qx_shadow3d_projectsrc(%s,$a1,0,%s,%s)" % (CAMERA, TEXT, PLANE),
      "qx_shadow3d_projectdst(%s,$a1,%s,%s)" % (CAMERA, TEXT, PLANE)], ERROR, "not a live record of qx_scn3d"),
    ("shadow of a scene near the arena's end",
     ["qx_shadow3d_projectsrc(%s,$a1,0,{end}-12,%s)" % (CAMERA, PLANE),
      "qx_shadow3d_projectdst(%s,$a1,{end}-12,%s)" % (CAMERA, PLANE)], ERROR, "not a live record of qx_scn3d"),
    # A matrix that does not lie whole in a block in use is refused.
    ("shadow through a matrix at the arena's end minus 4",
     ["qx_shadow3d_projectsrc(%s,{end}-4,0,%s,%s)" % (CAMERA, TEXT, PLANE),
      "qx_shadow3d_projectdst(%s,{end}-4,%s,%s)" % (CAMERA, TEXT, PLANE)], ERROR, "Kes execution error detected"),
    # A matrix that does not lie whole in the arena reads as none, which the
    # fog's bindings report.
    ("fog box through a matrix at the arena's end minus 4",
     ["qx_fog_displayboxx({end}-4,0.0,0.0,-500.0,100.0,100.0,100.0,4,100,255,255,255)"], ERROR,
     "Kes execution error detected"),
    ("fog sphere through a matrix at the arena's end minus 4",
     ["qx_fog_displaysphere({end}-4,0.0,0.0,-500.0,100.0,4,100,4,255,255,255)"], ERROR,
     "Kes execution error detected"),
    # Frees of what is not the start of a live block: the 3D module frees
    # only the matrices, 4x4 matrices and quaternions it made and has not
    # freed (or a block of the script's own of their size), the heap only
    # the start of a block of the script's own, never writing through a
    # made-up header; asked for by a script, it is the script's error and
    # the script goes on.
    ("freematrix of a matrix + 1", ["$a2=$a1", "$a2+=1", "qx_eng3d_freematrix($a2)"], ERROR,
     "not a live record of qx_eng3d"),
    ("freematrix of a matrix + 4", ["$a2=$a1", "$a2+=4", "qx_eng3d_freematrix($a2)"], ERROR,
     "not a live record of qx_eng3d"),
    ("mem_dealloc of a matrix + 1", ["$a2=$a1", "$a2+=1", "qx_mem_dealloc($a2)"], ERROR,
     "qx_mem_dealloc() error: a live record of qx_eng3d, which frees it"),
    ("freematrix of the arena's end - 35", ["qx_eng3d_freematrix({end}-35)"], ERROR,
     "Kes execution error detected"),
    ("freematrix4 of a 4x4 matrix + 4",
     ["qx_eng3d_newmatrix4()", "$a2=$a0", "$a2+=4", "qx_eng3d_freematrix4($a2)"], ERROR,
     "not a live record of qx_eng3d"),
    ("freematrix4 of the arena's end - 35", ["qx_eng3d_freematrix4({end}-35)"], ERROR,
     "Kes execution error detected"),
    ("quaternfree of a key + 1", ["qx_eng3d_quaternnew()", "$a2=$a0", "$a2+=1", "qx_eng3d_quaternfree($a2)"],
     ERROR, "not a live record of qx_eng3d"),
    ("quaternfree of the arena's end - 35", ["qx_eng3d_quaternfree({end}-35)"], ERROR,
     "Kes execution error detected"),
    # A matrix freed is no matrix of the module's any more: the second free
    # is refused by the binding before the heap is asked, and so is one
    # after a block of the script's took its place, which stays the
    # script's.
    ("freematrix twice", ["qx_eng3d_freematrix($a1)", "qx_eng3d_freematrix($a1)"], ERROR,
     "not a live record of qx_eng3d"),
    # A matrix is any block of its size: the module's free takes a block of
    # the script's own of a matrix's size, never one a record holds.
    ("freematrix of a block of the script's own", ["$a101=qx_mem_alloc(36)", "qx_eng3d_freematrix($a101)"], OK,
     None),
    ("freematrix of a bitmap's picture",
     ['$a101=qx_bitmap_create("b",16,16,16)', "$a102=qx_bitmap_getpicture($a101)", "qx_eng3d_freematrix($a102)",
      "qx_bitmap_free($a101)"], ERROR, "not a live record of qx_eng3d"),
    # Every block knows its owner: a heap free of a live record, of a block
    # a record holds or of one it keeps is refused naming it; the record is
    # whole and its own free works after.
    ("a sound freed raw, then by its own free",
     ['$a101=qx_sound_create("s",22050,0,100)', "qx_mem_dealloc($a101)", "qx_sound_free($a101)"], ERROR,
     "qx_mem_dealloc() error: a live record of qx_sound, which frees it"),
    ("a 4x4 matrix and a quaternion freed raw, then by their own frees",
     ["$a101=qx_eng3d_newmatrix4()", "qx_mem_dealloc($a101)", "qx_eng3d_freematrix4($a101)",
      "$a102=qx_eng3d_quaternnew()", "qx_lowmem_dealloc($a102)", "qx_eng3d_quaternfree($a102)"], ERROR,
     "a live record of qx_eng3d, which frees it"),
    ("a matrix freed raw stays the module's: its free takes it, not the script's next block",
     ["$a101=qx_eng3d_newmatrix()", "qx_mem_dealloc($a101)", "$a102=qx_mem_alloc(36)", "qx_eng3d_freematrix($a101)",
      "qx_mem_dealloc($a102)"], ERROR, "a live record of qx_eng3d, which frees it"),
    ("a tree node, a stream, a material and a hash table reallocated raw",
     ["$a101=qx_treenode_new()", "$a102=qx_videostream_new()", "$a103=qx_material3d_new()",
      "$a104=qx_hashtable_new8()", "$a105=qx_mem_realloc($a101,8)", "$a105=qx_mem_realloc($a102,8)",
      "$a105=qx_mem_realloc($a103,8)", "$a105=qx_mem_realloc($a104,8)", "qx_treenode_free($a101)",
      "qx_videostream_free($a102)", "qx_material3d_free($a103)", "qx_hashtable_free($a104)"], ERROR,
     "qx_mem_realloc() error: a live record of qx_hashtable, which frees it"),
    ("a bitmap's picture freed raw, then drawn into and freed with the bitmap",
     ['$a101=qx_bitmap_create("b",16,16,16)', "$a102=qx_bitmap_getpicture($a101)", "qx_mem_dealloc($a102)",
      "qx_bitmap_drawbox($a101,0,0,16,16,255,255,255,255,0,255,255,255,255)", "qx_bitmap_free($a101)"], ERROR,
     "qx_mem_dealloc() error: held by qx_bitmap, which frees it"),
    ("a stepwise read's destination freed while it reads",
     ["$a101=qx_mem_clearalloc(64)", 'qx_filememory_directinstall("kept.bin",$a101,64)',
      'qx_file_open("kept.bin",$d101,1)', "$a102=qx_mem_alloc(64)", "$a103=qx_file_asyncstart($d101,64,$a102,16)",
      "qx_mem_dealloc($a102)", "qx_file_asyncread($a103)", "qx_file_asyncstop($a103)", "qx_mem_dealloc($a102)",
      "qx_file_close($d101)", 'qx_filememory_uninstall("kept.bin")', "qx_mem_dealloc($a101)"], ERROR,
     "qx_mem_dealloc() error: kept by qx_file until it lets go"),
    # Links a script's blocks hold are followed only to a node in a block in
    # use: two fresh blocks (the heap's marker bytes) are no list.
    ("two fresh blocks linked",
     ["qx_sys_setdebugmode(1)", "$a101=qx_mem_alloc(600)", "$a102=qx_mem_alloc(600)", "qx_list_addnext($a101,$a102)",
      "qx_list_delete($a103,$a101)", "qx_mem_dealloc($a101)", "qx_mem_dealloc($a102)"], ERROR,
     "qx_list_addnext() error: a link to no node in a block in use"),
    # Records another record holds: the script's free is refused naming the
    # holder, which frees them with itself at the end.
    ("a level's world freed", ["$a101=qx_base_new()", "$a102=qx_world3d_new(\"w\")",
                               "qx_base_insertworld3d($a101,$a102)", "qx_world3d_free($a102)",
                               "qx_base_free($a101)"], ERROR, "held by a level"),
    ("a sector's scene freed, then its world checked",
     ["$a101=qx_world3d_new(\"w\")", "$a102=qx_scn3d_new()",
      "qx_scn3d_createbox($a102,\"b\",0.0,0.0,0.0,1.0,1.0,1.0,0,2,255,255,255,255)",
      "qx_world3d_insertsector($a101,$a102)", "qx_scn3d_free($a102)", "qx_world3d_check($a101)",
      "qx_world3d_freescn3d($a101,$a102)", "qx_world3d_free($a101)"], ERROR, "held by a world"),
    ("a level's event box freed", ["$a101=qx_base_new()", "$a102=qx_eventbox_new()",
                                   "qx_base_inserteventbox($a101,$a102)", "qx_eventbox_free($a102)",
                                   "qx_base_free($a101)"], ERROR, "held by a level"),
    ("a scene's bitmap freed", ["$a101=qx_scn3d_new()", "$a102=qx_bitmap_create(\"t\",16,16,16)",
                                "qx_scn3d_insertmaterial3d($a101,$a102)", "qx_bitmap_free($a102)",
                                "qx_scn3d_free($a101)"], ERROR, "held by a scene"),
    # A text is no bitmap: refused naming the module; nothing is freed or
    # replaced through it.
    ("bitmap free of a text", ["qx_bitmap_free(%s)" % TEXT], ERROR, "not a live record of qx_bitmap"),
    ("a scene's slot replaced by a text", ["$a101=qx_scn3d_new()", "$a102=qx_bitmap_create(\"t\",16,16,16)",
                                           "qx_scn3d_insertmaterial3d($a101,$a102)",
                                           "qx_scn3d_replacematerial3d($a101,%s,0)" % TEXT,
                                           "qx_scn3d_free($a101)"], ERROR, "not a live record of qx_bitmap"),
    ("a world's skin install of a text", ["$a101=qx_world3d_new(\"w\")", "qx_world3d_install($a101)",
                                          "qx_world3d_installskin($a101,%s,0)" % TEXT,
                                          "qx_world3d_uninstallskin($a101,%s,0)" % TEXT,
                                          "qx_world3d_uninstall($a101)", "qx_world3d_free($a101)"], ERROR,
     "not a live record of qx_skin"),
    # A million camera keys from a 4 KB block: refused, not 30 MB of the
    # blocks after it copied.
    ("a million camera keys from a 4 KB block",
     ["$a101=qx_scn3d_new()", "$a102=qx_mem_alloc(4096)", "qx_scn3d_insertcameraanimarray($a101,0,1000000,$a102)",
      "qx_mem_dealloc($a102)", "qx_scn3d_free($a101)"], ERROR, "Kes execution error detected"),
    # Two billion layers or bands: the stack ends when the frame can take no
    # more faces.
    ("fog of 2,147,483,647 layers",
     ["qx_eng3d_begin3d()", "qx_fog_display(2147483647,10,0,100,0,255,255,255)", "qx_eng3d_end3d()"], OK, None),
    ("sphere of 2,147,483,647 bands",
     ["qx_eng3d_begin3d()",
      "qx_eng3d_drawsphere(0.0,0.0,-500.0,$a1,0.0,0.0,0.0,100.0,2147483647,0,3,128,255,255,255)",
      "qx_eng3d_end3d()"], OK, None),
]


def script(lines, end):
    body = ["label main", "qx_eng3d_newmatrix()", "$a1=$a0", "qx_eng3d_matrixsetidentity($a1)"]
    body += [line.replace("{end}", signed(end)) for line in lines]
    body += ['qx_winbox_printconsol("script ended")', "return 0"]
    return "\n".join(body) + "\n"


def read_until(stream, marker, limit):
    """Reads the pipe until the marker arrives; what was read."""
    seen = b""
    deadline = time.monotonic() + limit
    while marker not in seen and time.monotonic() < deadline:
        ready, _, _ = select.select([stream], [], [], 0.5)
        if ready:
            chunk = os.read(stream.fileno(), 65536)
            if not chunk:
                break
            seen += chunk
    return seen


def run(zerlan, what, lines, ends, message):
    env = dict(os.environ, QX_DRIVER="console", QX_ARENA_MB=str(ARENA_MB))
    env.pop("DISPLAY", None)
    with tempfile.TemporaryDirectory() as folder:
        program = subprocess.Popen([zerlan], cwd=folder, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        try:
            out = read_until(program.stdout, b"> ", LIMIT)
            end = arena_end(program.pid)
            check("%s: the arena's mapping" % what, end is not None)
            if end is None:
                program.kill()
                program.communicate()
                return
            with open(os.path.join(folder, "attack.kes"), "w") as f:
                f.write(script(lines, end))
            rest, err = program.communicate(b'open "attack.kes"\nexit\n', timeout=LIMIT)
        except subprocess.TimeoutExpired:
            program.kill()
            program.communicate()
            check("%s: ends" % what, False, "still running after %d s" % LIMIT)
            return
    out = (out + rest).decode(errors="replace")
    err = err.decode(errors="replace")
    status = program.returncode
    check("%s: ends without a signal" % what, status >= 0, "signal %d" % -status)
    check("%s: exit status" % what, status == (0 if ends == OK else 1), "%d\n%s\n%s" % (status, out[-1500:], err[-1500:]))
    check("%s: runs to its end" % what, "script ended" in out, out[-1500:])
    if message:
        check("%s: says %s" % (what, message), message in out + err, (out + err)[-1500:])


def main():
    zerlan = os.path.abspath(sys.argv[1])
    only = sys.argv[2] if len(sys.argv) > 2 else ""
    for what, lines, ends, message in CASES:
        if only in what:
            run(zerlan, what, lines, ends, message)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
