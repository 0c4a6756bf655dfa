#!/usr/bin/env python3
"""The data-set generator refuses language text files the game would show
wrongly, and names the file, line and fault.

Usage: qx_gamedata_texts.py TOOL

Each case writes a small manifest and its four text files into a fresh
folder, changes one thing, runs TOOL --list on it and expects the exit
status and a part of the message. The first case is the sound one.
"""
import pathlib
import subprocess
import sys
import tempfile

MANIFEST = """font bitmaps/font0.lmd 48 48 21
font bitmaps/font1.lmd 68 68 15
font bitmaps/font2.lmd 96 96 21
key abcd1234 fit=0,10,1
key wxyz5678
"""
SOUND = "# a comment\nabcd1234 Short\n\nwxyz5678 Other, with ; and // kept\ncredits 2Title\ncredits\ncredits 0Fine\n"

# (what, language whose file changes, its text, expected status, message part)
CASES = [
    ("sound files", None, None, 0, "key wxyz5678"),
    ("a key missing", "es", "abcd1234 Short\n", 1, "texts_es.txt: no text for key wxyz5678"),
    ("a key twice", "de", SOUND + "abcd1234 Again\n", 1, "texts_de.txt:8: key abcd1234 given twice"),
    ("a key the manifest lacks", "fr", SOUND + "zzzz9999 Stray\n", 1, "key zzzz9999 is not in the manifest"),
    ("an empty text", "uk", SOUND.replace("Short", ""), 1, "key abcd1234 has no text"),
    ("the key as its text", "uk", SOUND.replace("Short", "abcd1234"), 1, "stands in for its own text"),
    ("a placeholder", "fr", SOUND.replace("Short", "fr:abcd1234"), 1, "stands in for its own text"),
    ("a double quote", "fr", SOUND.replace("Short", 'Say "hi"'), 1, "a double quote in the text of abcd1234"),
    ("a letter past Latin-1", "de", SOUND.replace("Short", "5 \u20ac"), 1, "only Latin-1"),
    ("a control character", "de", SOUND.replace("Short", "A\x01B"), 1, "control character"),
    ("a comment in the credits", "es", SOUND.replace("0Fine", "0Fine; not shown"), 1, "credits line may not hold"),
    ("a credits line wider than the screen", "es", SOUND.replace("0Fine", "2" + "W" * 20), 1,
     "credits line wider than the screen"),
    ("a text too long for its place", "uk", SOUND.replace("Short", "Far too many words for one short line"), 1,
     "text of abcd1234 takes 2 lines of 10 cells in font 0, room for 1"),
    ("a forced break past its place", "uk", SOUND.replace("Short", "Sh\\ort"), 1, "takes 2 lines"),
    ("neither key nor credits", "fr", SOUND + "credit Typo\n", 1, "neither a key"),
]


def run(tool, folder, language, text):
    for lang in ("fr", "uk", "es", "de"):
        (folder / f"texts_{lang}.txt").write_text(text if lang == language else SOUND, encoding="utf-8")
    (folder / "gamedata.txt").write_text(MANIFEST, encoding="utf-8")
    done = subprocess.run([tool, "--list", str(folder / "gamedata.txt")], capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


def main(argv):
    failed = 0
    with tempfile.TemporaryDirectory() as work:
        for what, language, text, status, part in CASES:
            got, output = run(argv[1], pathlib.Path(work), language, text)
            if got != status or part not in output:
                failed += 1
                print(f"FAILED {what}: status {got}, wanted {status} and {part!r} in:\n{output}")
            else:
                print(f"ok {what}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
