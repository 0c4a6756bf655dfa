#!/usr/bin/python3
"""Dialogs in the text console (QX_DRIVER=console), where no input can come.

Usage: qx_console_dialogs.py <zerlan>

Each case is a script run by the program as shipped ("zerlan script.kes") in
a fresh folder: an operation that waits for its user in a dialog (a file
selector, a list to choose from, a value, a property window, a menu, an
interactive view loop). With nobody to answer, each must end as cancelled,
say so on the console ("<dialog> cancelled: no input can come."), and let
the script run on to its end with status 0. A case still running after
LIMIT seconds counts as hung (the limit only catches a wait that never
ends: every case takes a fraction of a second).

A last case plays an input recording (QX_INPUT_REPLAY) into a file
selector: the selector waits while the recording has events to play, and is
cancelled only after the recording ran out.
Exit status 0 when every case holds; each failure is printed.
"""
import os
import subprocess
import sys
import tempfile

LIMIT = 10.0
failures = []


def check(what, condition, detail=""):
    if not condition:
        failures.append("%s%s" % (what, (": " + detail) if detail else ""))


# A level holding one of everything the editor's choosers list, made the
# editor's level: $a101. $a106 is a text buffer, $a108 a few ints.
LEVEL = [
    "$a101=qx_base_new()",
    'qx_base_insertmodel($a101,"m")',
    'qx_base_insertactor($a101,"a",0,0.0,0.0,0.0,0,0,0)',
    'qx_base_insertlight($a101,"l")',
    'qx_base_insertshadow($a101,"s","o")',
    "$a102=qx_path_new()",
    "qx_path_insertkey($a102,0)",
    "qx_base_insertpath($a101,$a102)",
    "$a103=qx_pathfind_new()",
    "qx_pathfind_insertnode($a103)",
    "qx_base_insertpathfind($a101,$a103)",
    "$a104=qx_eventbox_new()",
    "qx_base_inserteventbox($a101,$a104)",
    '$a105=qx_bitmap_create("b",16,16,16)',
    "qx_base_insertbitmap($a101,$a105)",
    "qx_baseed_setptrbase($a101)",
    "$a106=qx_mem_alloc(512)",
    "$a108=qx_mem_alloc(16)",
]


def cancelled(dialog):
    return "%s cancelled: no input can come." % dialog


# (operation lines, the dialog named in the cancel line). The level editor's
# operations given -1 ask the user which record; given 0 they open the
# record's property window.
CASES = [
    (["qx_baseed_copyactor($a101,-1)"], "Select actor to copy"),
    (["qx_baseed_actorproperty($a101,-1)"], "Select actor"),
    (["qx_baseed_actoreditfield($a101,-1)"], "Select actor"),
    (["qx_baseed_actorproperty($a101,0)"], "Actor property"),
    (["qx_baseed_deleteactor($a101)"], "Select actor to delete"),
    (["qx_baseed_editbitmap($a101,-1)"], "Select bitmap"),
    (["qx_baseed_eventboxcopy($a101,-1)"], "Select eventbox"),
    (["qx_baseed_eventboxdelete($a101,-1)"], "Select eventbox"),
    (["qx_baseed_eventboxproperty($a101,0)"], "Eventbox property"),
    (["qx_baseed_lightproperty($a101,-1)"], "Select light"),
    (["qx_baseed_lightproperty($a101,0)"], "Light property"),
    (["qx_baseed_deletemodel($a101,-1)"], "Select model to delete"),
    (["qx_baseed_deleteskin($a101,-1)"], "Select model"),
    (["qx_baseed_renamemodelanim($a101,-1)"], "Select model"),
    (["qx_baseed_modelproperty($a101,0)"], "Model property"),
    (["qx_baseed_pathdelete($a101,-1)"], "Select path to delete"),
    (["qx_baseed_pathcopy($a101,-1)"], "Select path to copy"),
    (["qx_baseed_pathinsertkey($a101,-1)"], "Select path"),
    (["qx_baseed_pathproperty($a101,0)"], "Path property"),
    (["qx_baseed_pathkeyproperty($a101,0,-1)"], "Select path key to edit"),
    (["qx_baseed_pathfinddelete($a101,-1)"], "Select pathfind"),
    (["qx_baseed_pathfindrename($a101,-1)"], "Select pathfind"),
    (["qx_baseed_pathfindautolink($a101,-1)"], "Select pathfind"),
    (["qx_baseed_pathfindnodeproperty($a101,0,-1)"], "Select node"),
    (["qx_baseed_shadowproperty($a101,-1)"], "Select shadow"),
    (["qx_baseed_shadowproperty($a101,0)"], "Shadow property"),
    (["qx_baseed_optimizelight($a101)"], "Max lights"),
    (["qx_baseed_setbasename($a101)"], "Base name"),
    (["qx_baseed_editbasefield($a101)"], "Base field"),
    (["qx_baseed_mergebase($a101)"], "Select base"),
    (["qx_baseed_insertbitmap($a101)"], "Load picture"),
    (["qx_baseed_loadprojectfile($a101)"], "Load project"),
    (["qx_baseed_newbasic()"], "Kes basic property"),
    # The interactive view loops end as Escape ends them.
    (["qx_baseed_move($a101)"], "Move view"),
    (["qx_baseed_rotate($a101)"], "Rotate view"),
    (["qx_baseed_pan($a101)"], "Pan view"),
    # The toolkit's own dialogs, as a script opens them.
    (['qx_winbox_fileselect("Open file","txt",$a106,-1,-1)'], "Open file"),
    (['qx_winbox_addselect(0,"one",0)', 'qx_winbox_addselect(0,"two",0)',
      'qx_winbox_select("Pick one",$a108,$a106,-1,-1,0)'], "Pick one"),
    (['qx_winbox_addselect(0,"one",0)', "qx_winbox_listselect($a108,$a106,-1,-1,0)"], "List selector"),
    (["qx_winbox_screenselect(-1,-1)"], "Select video mode"),
    (['qx_winbox_modify("Value",$a108,0,10,-1,-1)'], "Value"),
    (['qx_winbox_stringmodify("Name",$a106,-1,-1)'], "Name"),
    (['qx_winbox_passwordmodify("Password",$a106,-1,-1)'], "Password"),
    (['qx_winbox_idmodify("Id",$a108,-1,-1)'], "Id"),
    (["qx_winbox_system()"], "Morvatin Qx"),
    (['$a107=qx_winbox_createmenu()', 'qx_winbox_addmenu($a107,"File","Open")', "qx_winbox_menu($a107)"], "Menu"),
    (['$a107=qx_winbox_createmenu()', 'qx_winbox_addmenu($a107,"File","Open")',
      "qx_winbox_rollmenu($a107,0,10,10)"], "File"),
    (["qx_winbox_memoryedit(0)"], "Memory editor"),
    (["qx_winbox_windoweditor()"], "Menu"),
    (["qx_groundgenerator_launch()"], "Groundgenerator"),
    (['$a109=qx_world3d_new("w")', "qx_base_insertworld3d($a101,$a109)", "qx_wbuilder_launch($a101)"],
     "World builder"),
    (["$a109=qx_field_new()", 'qx_winbox_field($a109,"Field",0,-1,-1)'], "Field"),
    (["$a109=qx_grapheditor_new()", "qx_grapheditor_launch($a109)"], "Menu"),
    (["qx_sound_editor(0)"], "Sound editor"),
    # The image editor, its dialogs, and its tools that wait for picks.
    (["qx_limnar_main(0)"], "Limnar"),
    (["qx_limnar_viewpict()"], "Media viewer"),
    (["qx_limnar_newpicture()"], "Bitmap size x"),
    (["qx_limnar_colorsadjust()"], "Colors adjust"),
    (["qx_limnar_drawline()"], "Limnar tool"),
    (["qx_limnar_drawfill()"], "Limnar tool"),
    (["qx_limnar_brushmove()"], "Limnar tool"),
]


def script(lines):
    body = ["label main"] + LEVEL + lines + ['qx_winbox_printconsol("script ended")', "return 0"]
    return "\n".join(body) + "\n"


def run(zerlan, folder, name, env, merged=False):
    """Output and status of the script, or None when it hung; merged puts
    standard error in the output, in the order the lines were written."""
    try:
        done = subprocess.run([zerlan, name], cwd=folder, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT if merged else subprocess.PIPE, timeout=LIMIT)
    except subprocess.TimeoutExpired:
        return None
    return done.stdout.decode(errors="replace"), (done.stderr or b"").decode(errors="replace"), done.returncode


def environment(**extra):
    env = dict(os.environ, QX_DRIVER="console")
    env.pop("DISPLAY", None)
    env.pop("QX_INPUT_REPLAY", None)
    env.update(extra)
    return env


def case(zerlan, lines, dialog):
    what = " / ".join(lines)
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "dialog.kes"), "w") as f:
            f.write(script(lines))
        result = run(zerlan, folder, "dialog.kes", environment())
    if result is None:
        check("%s: ends" % what, False, "still waiting after %d s" % LIMIT)
        return
    out, err, status = result
    check("%s: exit status" % what, status == 0, "%d\n%s\n%s" % (status, out[-1500:], err[-1500:]))
    check("%s: says %s" % (what, cancelled(dialog)), cancelled(dialog) in out.split("\n"), out[-1500:])
    check("%s: runs to its end" % what, "script ended" in out, out[-1500:])


def closing_a_project(zerlan):
    """A second project loaded closes the first: its "save?" is answered Ok,
    which asks for a name in the file selector; cancelled, nothing is saved
    and the second load goes on."""
    lines = ["$a101=qx_field_new()", "qx_baseed_projectsetfield($a101)", 'qx_baseed_saveproject("first.prj")',
             'qx_baseed_loadproject(0,"first.prj")', 'qx_baseed_loadproject(0,"first.prj")',
             'qx_winbox_printconsol("script ended")', "return 0"]
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "load.kes"), "w") as f:
            f.write("label main\n" + "\n".join(lines) + "\n")
        result = run(zerlan, folder, "load.kes", environment())
        left = sorted(os.listdir(folder))
    if result is None:
        check("two projects loaded: ends", False, "still waiting after %d s" % LIMIT)
        return
    out, err, status = result
    check("two projects loaded: exit status", status == 0, "%d\n%s" % (status, err[-1500:]))
    shown = out.split("\n")
    check("two projects loaded: save as cancelled twice", shown.count(cancelled("Save project")) == 2, out[-1500:])
    check("two projects loaded: the question answered", shown.count("Ok.") == 2, out[-1500:])
    check("two projects loaded: runs to its end", "script ended" in out, out[-1500:])
    check("two projects loaded: nothing saved", left == ["first.prj", "load.kes"], repr(left))


def recording_is_waited_for(zerlan):
    """With a recording to play, the selector waits for it: its cancel line
    comes after the recording ran out at its last frame (one well after the
    program's start, which takes a few hundred frames)."""
    lines = ["$a101=qx_mem_alloc(512)", 'qx_winbox_fileselect("Open file","txt",$a101,-1,-1)',
             'qx_winbox_printconsol("script ended")', "return 0"]
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "wait.kes"), "w") as f:
            f.write("label main\n" + "\n".join(lines) + "\n")
        with open(os.path.join(folder, "input.txt"), "w") as f:
            f.write("3000 motion 1 0 0\n")
        result = run(zerlan, folder, "wait.kes", environment(QX_INPUT_REPLAY="input.txt"), merged=True)
    if result is None:
        check("recording: ends", False, "still waiting after %d s" % LIMIT)
        return
    out, err, status = result
    shown = out.split("\n")
    ranout = [i for i, line in enumerate(shown) if "ran out at frame 3000" in line]
    check("recording: played to its end", bool(ranout), out[-1500:])
    check("recording: cancelled after it ran out",
          cancelled("Open file") in shown and ranout and shown.index(cancelled("Open file")) > ranout[0],
          out[-1500:])
    check("recording: runs to its end", "script ended" in out and status == 0, "%d\n%s" % (status, out[-1500:]))


def main():
    zerlan = os.path.abspath(sys.argv[1])
    only = sys.argv[2] if len(sys.argv) > 2 else ""
    for lines, dialog in CASES:
        if only in " ".join(lines):
            case(zerlan, lines, dialog)
    if not only:
        closing_a_project(zerlan)
        recording_is_waited_for(zerlan)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
