#!/usr/bin/env python3
"""The game speaks to the player in one form of address per language.

Usage: qx_gamedata_address.py DATA [--pretend LANGUAGE|gamedata LINE]...

Reads DATA/texts_fr.txt, texts_uk.txt, texts_es.txt and texts_de.txt and
refuses, in every text of a key, the pronouns of the form the language does
not use with the player: French speaks "vous", German "du", Spanish "tú".
The words drawn on the pictures (the show= of DATA/gamedata.txt) are held
to the same: those of a picture whose name ends in a language's code in
that language's form, the others (shown to players of either language) in
the French form. A few lines are the characters speaking among themselves
(or to an elder) and keep their own form; they are listed below with who
speaks to whom. Each --pretend adds LINE to the file of LANGUAGE (or to the
manifest), to show that a refused form is found. Prints each fault with its
file and line and exits 1 when there is one.
"""
import pathlib
import re
import sys

# The other form's pronouns. German "Sie" and "Ihr..." are formal only
# inside a sentence: at its start they may be "she", "they" or "her".
REFUSED = {
    "fr": re.compile(r"\b(?:tu|te|toi|ton|ta|tes|tiens?|tiennes?)\b|\bt'", re.IGNORECASE),
    "de": re.compile(r"\bIhnen\b|\b(?:Sie|Ihre?[mnrs]?)\b"),
    "es": re.compile(r"\b(?:usted|ustedes|Ud|Uds)\b", re.IGNORECASE),
    "uk": None,
}

# Lines not addressed to the player: (language, key) -> who speaks to whom.
OTHERS = {
    ("fr", "hk7855oj"): "Max asks Kip",
    ("fr", "j7h04ymg"): "the agents call Kip",
    ("fr", "7994p9pw"): "the agents answer Youri",
    ("fr", "qoikig5a"): "Max answers the professor",
    ("de", "jq202up8"): "Max asks the old man of the valley",
    ("de", "2mgt38lm"): "the agent asks the village elder",
    ("es", "2mgt38lm"): "the agent asks the village elder",
}

KEY = re.compile(r"^([a-z0-9]{8}) (.*)$")
SHOW = re.compile(r'^(\w+) (\S+) .*\bshow="([^"]*)"')
SUFFIX = re.compile(r"_(fr|uk|es|de)\.\w+$")


def opens(language, sentence, hit):
    """A German "Sie" or "Ihr..." that opens its sentence may be "she" or "her"."""
    return language == "de" and hit.group(0) != "Ihnen" and not re.search(r"\w", sentence[:hit.start()])


def refusal(language, text):
    """The first refused pronoun of the text, or None."""
    refused = REFUSED[language]
    if refused is None:
        return None
    # Each sentence (and each line of a picture's words) on its own, so
    # that a sentence's first word is told apart.
    for sentence in re.split(r"(?<=[.!?:;])\s+|\\|\|", text):
        sentence = sentence.strip()
        hit = next((h for h in refused.finditer(sentence) if not opens(language, sentence, h)), None)
        if hit:
            return hit.group(0)
    return None


def faults(language, lines, name):
    found = []
    for number, line in enumerate(lines, 1):
        match = KEY.match(line)
        if not match or (language, match.group(1)) in OTHERS:
            continue
        hit = refusal(language, match.group(2))
        if hit:
            found.append(f"{name}:{number}: key {match.group(1)} says {hit!r}: {match.group(2)}")
    return found


def showfaults(lines, name):
    """The words drawn on the pictures, in the form of their language."""
    found = []
    for number, line in enumerate(lines, 1):
        match = SHOW.match(line)
        if not match:
            continue
        suffix = SUFFIX.search(match.group(2))
        hit = refusal(suffix.group(1) if suffix else "fr", match.group(3))
        if hit:
            found.append(f"{name}:{number}: {match.group(2)} shows {hit!r}: {match.group(3)}")
    return found


def main(argv):
    pretend = {}
    rest = argv[2:]
    while len(rest) >= 3 and rest[0] == "--pretend" and (rest[1] in REFUSED or rest[1] == "gamedata"):
        pretend.setdefault(rest[1], []).append(rest[2])
        rest = rest[3:]
    if len(argv) < 2 or rest:
        print(__doc__)
        return 2
    data = pathlib.Path(argv[1])
    found = []
    for language in ("fr", "uk", "es", "de"):
        path = data / f"texts_{language}.txt"
        lines = path.read_text(encoding="utf-8").splitlines()
        lines += pretend.get(language, [])
        found += faults(language, lines, path.name)
    manifest = data / "gamedata.txt"
    found += showfaults(manifest.read_text(encoding="utf-8").splitlines() + pretend.get("gamedata", []),
                        manifest.name)
    for fault in found:
        print(fault)
    print(f"{len(found)} texts in the other form of address")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
