#!/usr/bin/env python3
"""The editor mode opened by the README's command, "zerlan --editor", in a
real X window (run under xvfb-run), from a fresh folder as a new user has
it: the program and its editor start script, nothing else.

The window opens at 1024 x 768 (not the engine's default 640 x 480) with
the menu bar and the project tree. By mouse and keys, as a person does it:
Project > Create, both questions answered Ok, a name typed into the name
dialog; the workspaces folder beside the program's folder is made with the
project in it, saved as <name>.prj (the type Project > Load lists).
File > Exit, Ok: the program ends with status 0 and the options file is
saved beside it.
Prints one line per check and "N passed, N failed".
Usage: qx_editormode_command.py program editor-script
"""
import os
import sys
import tempfile

from qx_display_common import check, finish, xdo
from qx_editormode_menus import (REQUEST_OK, click, create, editor, ended, freshcopy, item, near, pixel, settle,
                                 title, waitfor)


def main(program, script):
    with tempfile.TemporaryDirectory() as folder:
        zerlan = freshcopy(folder, program, script)
        bin_ = os.path.dirname(zerlan)
        # Started from another folder: the program's own is the start-up one.
        log = open(os.path.join(folder, "output.txt"), "w+")
        proc, window = editor(folder, zerlan, log)
        try:
            check(window is not None, "the editor mode opened a window")
            if window is None:
                return
            geometry = xdo("getwindowgeometry", window).stdout
            check("Geometry: 1024x768" in geometry, "the window is 1024 x 768: %s" % geometry.strip())
            check(waitfor(lambda: near(pixel(window, (600, 8)), (64, 64, 64))), "the menu bar across the top")
            check(waitfor(lambda: near(pixel(window, (120, 600)), (255, 255, 255))), "the project tree at the left")
            settle(window)

            create(window, "t1")
            project = os.path.join(folder, "workspaces", "t1", "t1.prj")
            check(waitfor(lambda: os.path.exists(project)), "Create made the workspaces and t1/t1.prj")
            check(not os.path.exists(os.path.join(folder, "workspaces", "t1", "t1.bak")), "no t1.bak")
            click(window, title(0))
            click(window, item(0, 23))  # File > Exit
            click(window, REQUEST_OK)  # "Do you want to quit Morvatin?"
            # The project as Create saved it: nothing to save, nothing asked.
            ended(proc, 20)
            check(proc.returncode == 0, "the program ended with status 0 (%s)" % proc.returncode)
            log.flush()
            check("Do you want to save your project and level?" not in open(log.name).read(),
                  "a project as it was saved is not asked about")
            check(os.path.exists(os.path.join(bin_, "morvatin.fld")), "the options saved beside the program")
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            log.seek(0)
            print(log.read()[-600:])
            log.close()


main(sys.argv[1], sys.argv[2])
finish()
