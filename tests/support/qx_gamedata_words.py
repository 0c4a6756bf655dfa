#!/usr/bin/env python3
"""Every word a player reads is classified once, in its language.

Usage: qx_gamedata_words.py MANIFEST [--pretend LANGUAGE "KEY TEXT"]...

Reads every text of the language files beside MANIFEST (texts_<language>.txt:
each key's text and each line of the credits) and the words drawn on the
manifest's pictures, pages and zones (show="..."), and splits them into
words (runs of letters). Each word is classified in the manifest, for its
language, in one of two ways:
- a thing a picture can show, or a state it shows a thing in: the word
  stands inside a match of a thing's or a state's words in that text
  ("thing NAME fr=... uk=... es=... de=...", "state NAME ...", the same
  words the line check reads to find what each line names);
- a word that names nothing to show: "words LANGUAGE WORD ...".
The words drawn on a picture whose file ends in a language's code are
that language's; the others (names, the language chooser) are shown to
every player and are classified in one language or another.

Faults, printed one a line:
- a word of a text classified neither way;
- a word listed as naming nothing that a thing's words name whole, or
  listed twice, or listed for a word no text of its language holds.
Each --pretend adds a text to a language's file, as if it stood there.
Prints the count of the words classified and exits 1 when there is a fault.
"""
import pathlib
import re
import shlex
import sys

LANGUAGES = ("fr", "uk", "es", "de")
WORD = re.compile(r"[^\W\d_]+")
SHOW = re.compile(r'^(?:picture|page)\s+(\S+)|\bshow="([^"]*)"')
SUFFIX = re.compile(r"_(fr|uk|es|de)\.\w+$")


def thingwords(text):
    """NAME: {language: compiled words} of the manifest's things and
    states."""
    things = {}
    for raw in text.splitlines():
        words = shlex.split(raw, comments=True)
        if len(words) > 1 and words[0] in ("thing", "state"):
            options = dict(w.split("=", 1) for w in words[2:] if "=" in w)
            things[words[1]] = {lang: re.compile(r"(?<!\w)(?:" + options[lang] + r")(?!\w)", re.IGNORECASE)
                                for lang in LANGUAGES}
    return things


def plainwords(path, text):
    """{language: {word: where}} of the words naming nothing, and the
    faults of words listed twice."""
    plain, faults = {lang: {} for lang in LANGUAGES}, []
    for number, raw in enumerate(text.splitlines(), 1):
        words = shlex.split(raw, comments=True)
        if len(words) < 3 or words[0] != "words" or words[1] not in plain:
            continue
        where = f"{path}:{number}"
        for word in words[2:]:
            if word in plain[words[1]]:
                faults.append(f"{where}: '{word}' ({words[1]}) is listed twice, first at {plain[words[1]][word]}")
            plain[words[1]].setdefault(word, where)
    return plain, faults


def readtexts(folder, pretend):
    """(language, where, key, text) of every text of the language files."""
    found = []
    for lang in LANGUAGES:
        path = pathlib.Path(folder, f"texts_{lang}.txt")
        lines = path.read_text(encoding="utf-8").splitlines() + pretend.get(lang, [])
        for number, raw in enumerate(lines, 1):
            if not raw.strip() or raw.lstrip().startswith("#"):
                continue
            key, _, text = raw.partition(" ")
            if key == "credits":
                # A credits line's first figure is its style, not a word.
                text = text[1:] if text[:1].isdigit() else text
            found.append((lang, f"{path.name}:{number}", key, text.replace("\\", " ")))
    return found


def readshows(path, text):
    """(languages, where, text) of every text drawn on a picture."""
    found = []
    for number, raw in enumerate(text.splitlines(), 1):
        if raw.lstrip().startswith("#"):
            continue
        file = show = None
        for m in SHOW.finditer(raw):
            file = m.group(1) or file
            show = m.group(2) if m.group(2) is not None else show
        if show:
            suffix = SUFFIX.search(file or "")
            found.append(((suffix.group(1),) if suffix else LANGUAGES, f"{path}:{number}", show.replace("|", " ")))
    return found


def spans(things, lang, text):
    """(start, end, thing) of every thing's words in the text."""
    return [(m.start(), m.end(), name) for name, words in things.items() for m in words[lang].finditer(text)]


def classify(things, plain, langs, text):
    """The words of the text no language of langs classifies, and the
    words each language's things name in it."""
    unclassified, named = [], {lang: set() for lang in langs}
    covered = {lang: spans(things, lang, text) for lang in langs}
    for m in WORD.finditer(text):
        word, known = m.group(0).lower(), False
        for lang in langs:
            inside = [s for s in covered[lang] if s[0] <= m.start() and m.end() <= s[1]]
            if inside:
                named[lang].add(word)
            known = known or bool(inside) or word in plain[lang]
        if not known:
            unclassified.append(word)
    return unclassified, named


def main(argv):
    pretend, rest = {}, argv[2:]
    while len(rest) >= 3 and rest[0] == "--pretend" and rest[1] in LANGUAGES:
        pretend.setdefault(rest[1], []).append(rest[2])
        rest = rest[3:]
    if len(argv) < 2 or rest:
        print(__doc__)
        return 2
    manifestpath = pathlib.Path(argv[1])
    manifest = manifestpath.read_text(encoding="utf-8")
    things = thingwords(manifest)
    plain, faults = plainwords(manifestpath.name, manifest)
    used = {lang: set() for lang in LANGUAGES}
    thingsaid = {lang: set() for lang in LANGUAGES}
    reported = set()

    def unclassified(words, langs, where, what):
        for word in words:
            if (langs, word) not in reported:
                reported.add((langs, word))
                faults.append(f"{where}: {what}: '{word}' ({'/'.join(langs)}) names neither a thing nor nothing")

    for lang, where, key, text in readtexts(manifestpath.parent, pretend):
        words, named = classify(things, plain, (lang,), text)
        unclassified(words, (lang,), where, f"key {key}")
        thingsaid[lang] |= named[lang]
        used[lang] |= {w.lower() for w in WORD.findall(text)}
    for langs, where, text in readshows(manifestpath.name, manifest):
        words, named = classify(things, plain, langs, text)
        unclassified(words, langs, where, "shown")
        for lang in langs:
            thingsaid[lang] |= named[lang]
            used[lang] |= {w.lower() for w in WORD.findall(text)}
    for lang in LANGUAGES:
        for word, where in sorted(plain[lang].items(), key=lambda item: item[1]):
            whole = sorted(name for name, words in things.items() if words[lang].fullmatch(word))
            if whole:
                faults.append(f"{where}: '{word}' ({lang}) names nothing, and it is a word of {', '.join(whole)}")
            if word not in used[lang]:
                faults.append(f"{where}: '{word}' ({lang}) is in no text of its language")
    for fault in faults:
        print(fault)
    named = sum(len(v) for v in thingsaid.values())
    empty = sum(len(v) for v in plain.values())
    print(f"{named + empty} words classified in four languages: {named} name things, {empty} name nothing")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
