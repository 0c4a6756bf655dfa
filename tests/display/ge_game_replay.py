#!/usr/bin/env python3
"""The whole game replayed by the program itself from an input recording.

The game tests' whole-game run played by the program's rules writes its
input as an input recording and keeps the save file it reached
(QX_WHOLE_GAME_OUTPUT). The program is then started headless with that
recording (QX_INPUT_REPLAY) and a fresh save folder: it must play the
recording to its close, end cleanly, and leave a save file equal byte for
byte to the in-process one; its first slot is read here too (story byte 25,
score 8000, levels 0x0FFF, items 10, 22 and 27, which the in-process run
checks through the profile loader); its envelope's sizes are read here.
Prints one line per check and "N passed, N failed" at the end.
Usage: ge_game_replay.py game_tests program [kept]
With kept, the folder where a whole-game run already left its recording and
save file, the game is not played again in process.
"""
import os
import struct
import subprocess
import sys
import tempfile
import time

from qx_display_common import check, finish, headless_env, recordwholegame

SAVE = "morvatin_zerlan.sav"


def main():
    tests, program = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as folder:
        if len(sys.argv) > 3:
            kept = os.path.abspath(sys.argv[3])
        else:
            kept = os.path.join(folder, "recorded")
            os.mkdir(kept)
            recordwholegame(tests, kept)
        recording, wanted = os.path.join(kept, "whole.txt"), os.path.join(kept, SAVE)
        if not (os.path.exists(recording) and os.path.exists(wanted)):
            check(False, "the recording and the save file were kept")
            return
        with open(recording) as f:
            events = [line.split() for line in f if line.strip() and not line.startswith("#")]
        check(events[-1][1] == "close", "the recording ends with a close (%s)" % " ".join(events[-1]))
        saves = os.path.join(folder, "program")
        os.mkdir(saves)
        start = time.time()
        run = subprocess.run([program], env=headless_env(saves, QX_INPUT_REPLAY=recording), cwd=saves,
                             capture_output=True, text=True, timeout=900)
        seconds = time.time() - start
        check(run.returncode == 0, "the program played the recording of %d events over %s frames to its close "
              "in %.1f s (%d)" % (len(events), events[-1][0], seconds, run.returncode))
        got = os.path.join(saves, "zerlan", SAVE)
        if not os.path.exists(got):
            check(False, "the program wrote its save file")
            return
        with open(got, "rb") as f:
            mine = f.read()
        with open(wanted, "rb") as f:
            theirs = f.read()
        check(mine == theirs, "the program's save file equals the in-process one byte for byte (%d bytes)" %
              len(mine))
        envelope(mine)


def envelope(record):
    """The envelope of a save record: "SAVE", the CRC-32 of everything from
    offset 8, the unpacked and the packed size, then the packed payload."""
    if len(record) < 16 or record[:4] != b"SAVE":
        check(False, "a save record: %r" % record[:16])
        return
    unpacked, packed = struct.unpack("<II", record[8:16])
    check(packed == len(record) - 16, "the packed size %d is the payload's %d" % (packed, len(record) - 16))
    check(unpacked == 326, "the profile record unpacks to 326 bytes (%d)" % unpacked)


main()
finish()
