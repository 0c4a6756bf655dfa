#!/usr/bin/python3
"""The program as a text console (QX_DRIVER=console).

Usage: qx_console_check.py <zerlan> <qx_test_printargs>

Runs the program in a fresh folder: commands and script lines from a pipe,
the same from a terminal (a pseudo-terminal, where the terminal echoes what
is typed), a script named on the command line, and a process started with an
argument vector whose argument holds blanks and quotes; then the errors of
the command line, of scripts and of piped lines: their exit status and their
messages on standard error. Exit status 0 when
every check holds; each failure is printed.
"""
import os
import pty
import select
import subprocess
import sys
import tempfile
import time

BANNER = ["", "Morvatin Qx compiler", "Morvatin Qx v1.8.00.2008.07.15 (alpha)", ""]
failures = []


def check(what, condition, detail=""):
    if not condition:
        failures.append("%s%s" % (what, (": " + detail) if detail else ""))


def environment():
    env = dict(os.environ, QX_DRIVER="console")
    env.pop("DISPLAY", None)
    return env


def quoted(text):
    return '"' + text.replace('"', '""') + '"'


def from_pipe(zerlan, helper, folder):
    argument = 'a "b" c ; $(x)'
    commands = "\n".join([
        'echo "from the pipe"',
        'mkdir "made here"',
        'cd "made here"',
        "pwd",
        'qx_winbox_printconsol("script line")',
        "run %s,%s" % (quoted(helper), quoted(argument)),
        "exit",
        'echo "after exit"',
    ]) + "\n"
    done = subprocess.run([zerlan], input=commands.encode(), cwd=folder, env=environment(),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    out = done.stdout.decode(errors="replace").split("\n")
    check("pipe: exit status", done.returncode == 0, str(done.returncode))
    check("pipe: banner first", out[:4] == BANNER, repr(out[:6]))
    # Every prompt's line is ended by the program: nothing echoes a pipe.
    check("pipe: prompts", out.count("> ") == 7, repr(out))
    for line in ["from the pipe", "/:%s/made here/" % os.path.realpath(folder), "script line",
                 "argv[0]=" + helper, "argv[1]=" + argument]:
        check("pipe: prints " + line, line in out, repr(out))
    check("pipe: nothing runs after exit", "after exit" not in out, repr(out))
    check("pipe: mkdir made the folder in the current directory", os.path.isdir(os.path.join(folder, "made here")))
    kept = open(os.path.join(folder, "made here", "printargs.out"), "rb").read().split(b"\0")[:-1]
    check("pipe: argument vector", kept == [helper.encode(), argument.encode()], repr(kept))


def from_terminal(zerlan, folder):
    """Types into a pseudo-terminal line by line, each after its prompt; the
    whole transcript."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.execve(zerlan, [zerlan], environment())
    seen = b""

    def read_until(marker, start, limit=30.0):
        """Reads until the marker appears after start; its end, or -1."""
        nonlocal seen
        end = time.time() + limit
        while seen.find(marker, start) < 0 and time.time() < end:
            ready, _, _ = select.select([fd], [], [], 0.5)
            if not ready:
                continue
            try:
                chunk = os.read(fd, 4096)
            except OSError:  # the program ended and closed the terminal
                break
            if not chunk:
                break
            seen += chunk
        found = seen.find(marker, start)
        return found + len(marker) if found >= 0 else -1

    position = 0
    for line in ['ECHO "typed at a terminal"', 'qx_winbox_printconsol("terminal script")', "exit"]:
        position = read_until(b"> ", position)
        check("terminal: prompt before " + line, position >= 0, repr(seen))
        if position < 0:
            break
        os.write(fd, line.encode() + b"\n")
    read_until(b"\0", len(seen), 10.0)  # to the end of the output
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    check("terminal: exit status", os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, str(status))
    return seen.decode(errors="replace")


def run_in(folder, zerlan, arguments, files, stdin=b""):
    for name, text in files.items():
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
    done = subprocess.run([zerlan] + arguments, cwd=folder, env=environment(), input=stdin,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    return done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")


# (what, arguments, files, standard input, exit status 0, text on standard
# output, texts on standard error). Shells and makefiles run scripts: every
# error fails the run and is told on standard error, never on standard output.
SAVEFAILS = 'label main\n$a1=qx_scn3d_new()\nqx_scn3d_save($a1,"nofolder/x.scn")\nqx_scn3d_free($a1)\n'
ERROR_CASES = [
    ("help", ["--help"], {}, b"", True, "Usage 2: QX_DRIVER=console zerlan filename.kes -> Execute a Kes file.", []),
    ("unknown option", ["--bogus"], {}, b"", False, None, ["Error: unknown option: --bogus"]),
    ("missing file", ["nosuch.kes"], {}, b"", False, None, ["Error: file missing: nosuch.kes"]),
    ("while without wend", ["open.kes"],
     {"open.kes": "label main\n$d1=0\n$d2=0\nwhile $d1,<,3\n$d1+=1\n$d2+=1\nreturn 0\n"}, b"", False, None,
     ["Error: 'while' used without 'wend'\nLine:4\n", "Errors found!"]),
    ("register index at run time", ["fault.kes"],
     {"fault.kes": "label main\n$d5=128\nsetreg $d5,1\nreturn 0\n"}, b"", False, None,
     ["Error: 'setreg' register index not valid", "Errors found:1"]),
    ("line that does not compile", [], {}, b"foo 1,2\nexit\n", False, None, ["Error: Syntax error"]),
    # An expression where the statement form takes one operand is refused,
    # never run as another value; the form with parentheses computes it.
    ("expression in a statement's argument", ["sum.kes"],
     {"sum.kes": 'label main\n$d10=10\nqx_kestools_printint "x",$d10+5\nreturn 0\n'}, b"", False, None,
     ["Error: Argument is an expression: $d10+5\nLine:3\nqx_kestools_printint \"x\",$d10+5\n", "Errors found!"]),
    ("expression in a call's argument", ["sum.kes"],
     {"sum.kes": 'label main\n$d10=10\nqx_kestools_printint("x",$d10+5)\nreturn 0\n'}, b"", True, "x:15", []),
    ("binding given an empty argument", ["bind.kes"], {"bind.kes": "label main\nqx_driver_closelibrary(0)\nreturn 0\n"},
     b"", False, None, ["Errors found:1"]),
    # Every way the run ends gives 1 after an error: the script's end, the
    # shell's exit, and the driver's exit, which ends the process at once.
    ("driver's exit after a failed save", ["exit.kes"], {"exit.kes": SAVEFAILS + "qx_driver_exit()\nreturn 0\n"}, b"",
     False, None, ["qx_scn3d_save() error: file not written:"]),
    ("driver's exit after a failed load", ["exit.kes"],
     {"exit.kes": 'label main\n$a1=qx_scn3d_load("nosuch.scn")\nqx_driver_exit()\nreturn 0\n'}, b"", False, None,
     ["qx_scn3d_load() error: file not read: nosuch.scn: No such file or directory"]),
    ("driver's exit with nothing failed", ["exit.kes"], {"exit.kes": "label main\nqx_driver_exit()\nreturn 0\n"}, b"",
     True, None, []),
    ("script's end after a failed save", ["save.kes"], {"save.kes": SAVEFAILS + "return 0\n"}, b"", False, None,
     ["qx_scn3d_save() error: file not written:"]),
    ("shell's exit after a failed save", [], {},
     b'qx_wbuilder_save("nofolder/x.wbr")\nexit\n', False, None, ["qx_wbuilder_save() error: file not written:"]),
    ("script that runs", ["fine.kes"], {"fine.kes": "label main\nreturn 0\n"}, b"", True, "Operations done.", []),
    ("script named with blanks", ["first.kes second.kes"], {"first.kes second.kes": "label main\nreturn 0\n"}, b"",
     True, "Operations done.", []),
]


def errors(zerlan):
    for what, arguments, files, stdin, succeeds, output, messages in ERROR_CASES:
        with tempfile.TemporaryDirectory() as folder:
            status, out, err = run_in(folder, zerlan, arguments, files, stdin)
        check("%s: exit status" % what, (status == 0) == succeeds, str(status))
        if output:
            check("%s: output" % what, output in out.split("\n"), repr(out))
        for message in messages:
            check("%s: on standard error" % what, message in err, repr(err))
            check("%s: once" % what, err.count(message) == 1, repr(err[:2000]))
        check("%s: no error on standard output" % what, "Error" not in out, repr(out[:2000]))
        if what == "missing file":
            check("%s: not compiled as a line" % what, "Syntax error" not in out + err, repr(err))


def main():
    zerlan, helper = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as folder:
        from_pipe(zerlan, helper, folder)

    with tempfile.TemporaryDirectory() as folder:
        # The terminal echoes what is typed: the outputs are the lines that
        # hold nothing else.
        lines = [l.rstrip("\r") for l in from_terminal(zerlan, folder).split("\n")]
        check("terminal: banner first", lines[:4] == BANNER, repr(lines[:6]))
        check("terminal: echo", "typed at a terminal" in lines, repr(lines))
        check("terminal: script line", "terminal script" in lines, repr(lines))

    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "hello.kes"), "w") as f:
            f.write('label main\nqx_winbox_printconsol("hello from main")\nreturn 0\n')
        done = subprocess.run([zerlan, "hello.kes"], cwd=folder, env=environment(), stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        out = done.stdout.decode(errors="replace").split("\n")
        check("script file: output", out[:8] == BANNER + ["hello.kes", "Executing...", "hello from main",
                                                          "Operations done."], repr(out))
        check("script file: no prompt", "> " not in out, repr(out))
        check("script file: exit status", done.returncode == 0, str(done.returncode))

    errors(zerlan)

    for failure in failures:
        print("FAILED " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
