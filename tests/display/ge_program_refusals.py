#!/usr/bin/env python3
"""The program started as a user starts it, with what a user can get wrong:
input recordings that cannot be played (garbage, a bad number, a folder, a
pipe, a missing or oversized file, one that runs out without its close),
a recording written over the one replayed, save-folder locks that cannot
be taken, a damaged or missing game archive and a missing page of the
loose data set, the editor mode without a display or its start script, the
usage, and words on the command line that name no file the game could
open. Each run must end (no hang) with its status
and say on standard error what is wrong and where.
Prints one line per check and "N passed, N failed" at the end.
Usage: ge_program_refusals.py program
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

from qx_display_common import check, finish, headless_env

# Through the two logos to the language page, then the close.
PLAY = "3 buttondown 0\n4 buttonup 0\n8 buttondown 0\n9 buttonup 0\n60 close\n"


def run(program, folder, arguments=(), timeout=120, **env):
    """Runs the program headless with the save folder under folder: (status,
    standard error); a run that does not end in time is a failure."""
    # The recording is set after the common environment, which clears it.
    environment = dict(headless_env(folder), **env)
    try:
        done = subprocess.run([program, *arguments], env=environment, cwd=folder,
                              capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, "(did not end within %d s)" % timeout
    return done.returncode, done.stderr


def write(path, text):
    with open(path, "w") as f:
        f.write(text)
    return path


def recordings(program):
    """Recordings refused, each with its reason; one that runs out."""
    with tempfile.TemporaryDirectory() as folder:
        pipe = os.path.join(folder, "pipe.txt")
        os.mkfifo(pipe)
        big = os.path.join(folder, "big.txt")
        with open(big, "w") as f:
            f.truncate(1 << 30)  # 1 GB, sparse
        cases = [
            ("garbage", write(os.path.join(folder, "garbage.txt"), "3 buttondown 0\nhello world\n"),
             ["garbage.txt, line 2", "does not start with a frame number"]),
            ("a frame number out of range", write(os.path.join(folder, "number.txt"), "# x\n99999999999 close\n"),
             ["number.txt, line 2", "frame number is out of range"]),
            ("an unknown event", write(os.path.join(folder, "kind.txt"), "5 jump 1\n"),
             ["kind.txt, line 1", "no event kind"]),
            ("a value out of range", write(os.path.join(folder, "value.txt"), "5 motion 1 4294967296\n"),
             ["value.txt, line 1", "value is out of range"]),
            ("a folder", os.path.join(folder), [folder, "a folder, not a file"]),
            ("a pipe", pipe, ["pipe.txt", "a pipe (FIFO)"]),
            ("a missing file", os.path.join(folder, "none.txt"), ["none.txt", "no such file"]),
            ("a 1 GB file", big, ["big.txt", "more than a recording may hold"]),
            ("no event", write(os.path.join(folder, "empty.txt"), "# nothing\n\n"), ["empty.txt", "holds no event"]),
        ]
        for what, recording, said in cases:
            status, err = run(program, folder, QX_INPUT_REPLAY=recording)
            check(status == 1, "a recording that is %s is refused with status 1 (%s)" % (what, status))
            check(all(s in err for s in said), "%s: the file and the reason are said: %r" % (what, err[-400:]))
            check("no display and no input recording" not in err, "%s: not told as no recording at all" % what)
        # The last event passes without a close: headless, nobody is left to
        # play; the run ends instead of waiting for ever.
        short = write(os.path.join(folder, "short.txt"), "3 buttondown 0\n4 buttonup 0\n")
        status, err = run(program, folder, timeout=60, QX_INPUT_REPLAY=short)
        check(status == 1, "a recording without a close ends the run with status 1 (%s)" % status)
        check("short.txt ran out at frame 4 without a close event" in err, "it says so: %r" % err[-300:])


def recording_over_replay(program):
    """The file replayed named again (another spelling) as the recording."""
    with tempfile.TemporaryDirectory() as folder:
        replay = write(os.path.join(folder, "play.txt"), PLAY)
        os.mkdir(os.path.join(folder, "sub"))
        same = os.path.join(folder, "sub", "..", "play.txt")
        status, err = run(program, folder, QX_INPUT_REPLAY=replay, QX_INPUT_RECORD=same)
        with open(replay) as f:
            kept = f.read()
        check(status == 0, "the replay still plays to its close (%s)" % status)
        check(kept == PLAY, "the recording replayed is not written over: %r" % kept[:80])
        check("is the file being replayed" in err, "the recording is refused with a message: %r" % err[-300:])
        # A recording elsewhere is put in place when the run ends (while a
        # replay plays, the system's own events it holds are none here);
        # no temporary is left beside it.
        made = os.path.join(folder, "made.txt")
        status, err = run(program, folder, QX_INPUT_REPLAY=replay, QX_INPUT_RECORD=made)
        text = open(made).read() if os.path.exists(made) else None
        check(status == 0 and text is not None and text.startswith("# zerlan input script"),
              "a recording is put in place at the close (%s, %r)" % (status, text))
        left = [n for n in os.listdir(folder) if n.endswith(".tmp")]
        check(not left, "no temporary left beside it: %r" % left)
        # A recording that cannot be written is said.
        status, err = run(program, folder, QX_INPUT_REPLAY=replay,
                          QX_INPUT_RECORD=os.path.join(folder, "no", "such", "rec.txt"))
        check("rec.txt cannot be written" in err, "a recording that cannot be written is said: %r" % err[-300:])


def locks(program):
    """The lock file's name taken by something else than a file, in a folder
    that can be written: refused as a second copy is."""
    for what, make in [("a folder", os.mkdir), ("a dangling symbolic link", lambda p: os.symlink("/nonexistent/x", p)),
                       ("a pipe", os.mkfifo)]:
        with tempfile.TemporaryDirectory() as folder:
            replay = write(os.path.join(folder, "play.txt"), PLAY)
            saves = os.path.join(folder, os.path.basename(program))
            os.mkdir(saves)
            make(os.path.join(saves, "morvatin.lock"))
            status, err = run(program, folder, QX_INPUT_REPLAY=replay)
            check(status == 1, "a lock file that is %s: the game does not run (%s)" % (what, status))
            check("morvatin.lock" in err and "cannot be taken" in err, "%s: it says why: %r" % (what, err[-300:]))
            check(not os.path.exists(os.path.join(saves, "morvatin_zerlan.sav")), "%s: nothing saved" % what)
    with tempfile.TemporaryDirectory() as folder:
        status, err = run(program, folder)
        check(status == 1 and "nothing to play" in err, "nothing to play: status 1 and why (%s)" % status)
        check(os.listdir(folder) == [], "nothing to play makes no save folder and no lock: %r" % os.listdir(folder))


def damaged(data):
    """The game archive's damaged copies: (what, bytes)."""
    size = struct.unpack("<I", data[4:8])[0]
    table = 0x14 + 8 + struct.unpack("<I", data[0x18:0x1C])[0]  # after the FILE chunk: the member table
    return [
        ("cut by one byte", data[:-1]),
        ("with a wrong magic", b"XVRT" + data[4:]),
        ("with a huge chunk size", data[:4] + struct.pack("<I", 0x7FFFFFF0) + data[8:]),
        ("with a damaged member table", data[:table] + b"\xff" * (len(data) - table)),
        ("with a wrong size of its files", data[:0x18] + struct.pack("<I", size * 2) + data[0x1C:]),
    ]


def archives(program):
    """The program copied beside a damaged archive, a missing one, and its
    loose data set with a page missing."""
    source = os.path.dirname(os.path.abspath(program))
    with open(os.path.join(source, "morvatin.dat"), "rb") as f:
        data = f.read()
    with tempfile.TemporaryDirectory() as folder:
        home = os.path.join(folder, "game")
        os.mkdir(home)
        copy = os.path.join(home, "zerlan")
        shutil.copy(program, copy)
        replay = write(os.path.join(folder, "play.txt"), PLAY)
        archive = os.path.join(home, "morvatin.dat")
        with open(archive, "wb") as f:
            f.write(data)
        status, err = run(copy, folder, QX_INPUT_REPLAY=replay)
        check(status == 0, "the program beside its archive plays (%s): %r" % (status, err[-200:]))
        for what, bytes_ in damaged(data):
            with open(archive, "wb") as f:
                f.write(bytes_)
            status, err = run(copy, folder, QX_INPUT_REPLAY=replay)
            check(status == 1, "an archive %s: status 1 (%s)" % (what, status))
            check(archive + " cannot be read" in err, "an archive %s: the file and why are said: %r" % (what, err[-300:]))
        os.remove(archive)
        status, err = run(copy, folder, QX_INPUT_REPLAY=replay)
        check(status == 1 and "pages/" in err and "missing" in err,
              "no archive and no loose files: status 1 (%s), the page named: %r" % (status, err[-300:]))
        # The loose data set in the archive's place plays as the archive does;
        # without one of its pictures the page that needs it is refused.
        loose = os.path.join(source, "gamedata")
        for name in os.listdir(loose):
            shutil.copytree(os.path.join(loose, name), os.path.join(home, name))
        status, err = run(copy, folder, QX_INPUT_REPLAY=replay)
        check(status == 0, "the loose data set plays (%s): %r" % (status, err[-200:]))
        logos = sorted(n for n in os.listdir(os.path.join(home, "bitmaps")) if n.startswith("n00_bg000"))
        if logos:
            os.remove(os.path.join(home, "bitmaps", logos[0]))
            status, err = run(copy, folder, QX_INPUT_REPLAY=replay)
            check(status == 1 and "bitmaps/" + logos[0] in err,
                  "a picture a page needs, missing: status 1 (%s) and named: %r" % (status, err[-300:]))
        else:
            check(False, "the loose data set has logo pictures: %r" % os.listdir(os.path.join(home, "bitmaps"))[:10])


def usage(program):
    """The usage, named as the program was started, with and without a
    display, and nothing else happens."""
    with tempfile.TemporaryDirectory() as folder:
        named = os.path.join(folder, "mygame")
        os.symlink(program, named)
        for option in ("--help", "-h"):
            for display in ({}, {"DISPLAY": ":4242"}):
                env = dict(headless_env(folder), **display)
                env.pop("QX_DRIVER")
                done = subprocess.run([named, option], env=env, cwd=folder, capture_output=True, text=True,
                                      timeout=60)
                check(done.returncode == 0, "%s %s: status 0 (%d) %r" % (option, display, done.returncode,
                                                                         done.stderr[-200:]))
                lines = done.stdout.split("\n")
                check("Usage 1: QX_DRIVER=console mygame -> Enter interactive mode." in lines,
                      "%s %s: the usage names the program as started, the console's ways as the console's: %r"
                      % (option, display, done.stdout[:300]))
                check(any(l.startswith("Usage 0: mygame -> Play the game") for l in lines),
                      "%s %s: started plainly, it plays the game: %r" % (option, display, done.stdout[:300]))
                check("Usage 4: mygame --editor -> Open the editor mode in a window (runs editor.kes beside the "
                      "program)." in lines,
                      "%s %s: the usage names the editor mode's command" % (option, display))
        check(os.listdir(folder) == ["mygame"], "the usage makes nothing: %r" % os.listdir(folder))


def commandline(program):
    """Words on the command line of the game (not a console): a file that
    cannot be opened, a folder, an option the program does not know are
    told and end the run with 1 before anything is played or made; a file
    that can be read is left alone and the game plays."""
    with tempfile.TemporaryDirectory() as folder:
        replay = write(os.path.join(folder, "play.txt"), PLAY)
        os.mkdir(os.path.join(folder, "scripts"))
        for what, word, said in [("a missing file", "missing.kes", ["missing.kes cannot be opened: no such file",
                                                                   "QX_DRIVER=console"]),
                                 ("a folder", "scripts", ["scripts cannot be opened: a folder, not a file"]),
                                 ("an unknown option", "--bogus", ["unknown option: --bogus"])]:
            status, err = run(program, folder, [word], QX_INPUT_REPLAY=replay)
            check(status == 1, "%s on the command line: status 1 (%s)" % (what, status))
            check(all(s in err for s in said), "%s: the word and the reason are said: %r" % (what, err[-300:]))
            check(sorted(os.listdir(folder)) == ["play.txt", "scripts"],
                  "%s: nothing made in the save folder: %r" % (what, os.listdir(folder)))
        status, err = run(program, folder, ["play.txt"], QX_INPUT_REPLAY=replay)
        check(status == 0, "a file that can be read: the game plays (%s): %r" % (status, err[-300:]))



def editor(program):
    """The editor mode where it cannot run: without a display or a
    recording to play, and without its start script beside the program
    (a copy of the program alone); each says why, ends with 1 and starts no
    game."""
    with tempfile.TemporaryDirectory() as folder:
        status, said = run(program, folder, ["--editor"])
        check(status == 1 and "no display and no input recording (QX_INPUT_REPLAY): nobody to use the editor mode"
              in said, "the editor mode without a display: %s %r" % (status, said[-300:]))
        alone = os.path.join(folder, "bin")
        os.mkdir(alone)
        shutil.copy2(program, os.path.join(alone, "zerlan"))
        replay = write(os.path.join(folder, "play.txt"), "5 close\n")
        status, said = run(os.path.join(alone, "zerlan"), folder, ["--editor"], QX_INPUT_REPLAY=replay)
        check(status == 1 and "the editor's start script is missing or empty: " + alone + "/editor.kes" in said,
              "the editor mode without its start script: %s %r" % (status, said[-300:]))
        check(sorted(os.listdir(alone)) == ["zerlan"], "nothing made beside it: %r" % os.listdir(alone))


def main():
    program = os.path.abspath(sys.argv[1])
    usage(program)
    editor(program)
    commandline(program)
    recordings(program)
    recording_over_replay(program)
    locks(program)
    archives(program)


main()
finish()
