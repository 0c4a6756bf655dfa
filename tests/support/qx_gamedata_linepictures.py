#!/usr/bin/env python3
"""Every line stands over a picture of what it names.

Usage: qx_gamedata_linepictures.py TOOL MANIFEST ROOT [--pretend TEXT]

A line is what the player reads over a picture: a dialogue line (the
levels' records and calls of a line, as the names check finds them, their
records with a text constant for a name, and the lines of a level's
helpers that give the background themselves: hero("key", "portrait")), a
question the player picks from over a question screen's background, a
minigame's card (a plain page: what it names is aside), a line of the
video phone (its frame covers the screen: what it names is aside), a
mail's subject and message (read on the mail's own sheet: aside too), a
treasure page's title and text over its photo, or a caption typed over a
story picture. A
caption's picture is what the drawing screen holds when it is typed: the
sources are read in order as the calls of a story script (pictures viewed
or laid flat on a screen, slid in or out, curtains and zooms, captions), a
level's own helpers read through their bodies where they are called; each
function starts from empty screens but for the scene page a level has
loaded (a table of steps goes on from the one before it). The briefings'
records pair their two pictures with their two captions.

What a picture shows comes from the generator (TOOL --list MANIFEST:
"shows FILE THING[:STATE] ..."), read from the drawing description it draws
from. What a line names comes from the manifest: "thing NAME fr=... uk=...
es=... de=..." gives the words of a thing in each language, "state NAME
fr=... uk=... es=... de=..." the words that give a thing a state (its
colour: golden), "says KEY THING[:STATE] ... aside=THING[:STATE],...
gone=THING,..." the things the line of that key names (seen, in that
state; aside: spoken of without being there; gone: said not to be there);
the texts stand beside the manifest (texts_<language>.txt).

Faults, printed one a line:
- a line over a backdrop with nothing drawn on it;
- a caption key of the manifest (fit= a caption place) that no source
  types over a picture;
- a line whose languages name different things (by the things' words);
- a line naming a thing its says line leaves out, or a says line giving a
  thing the text does not name in some language, or a says line for a key
  no line says;
- a line whose languages give things different states (by the states'
  words), a line giving a thing a state its says line gives to nothing,
  or a says line giving a thing a state the text does not give;
- a line over a picture that does not show a thing it names, or shows it
  in another state, or shows a thing it says is gone.
--pretend adds TEXT as if a source held it. Exits 1 when there is a fault.
"""
import pathlib
import re
import shlex
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import qx_gamedata_layers as layers  # noqa: E402
import qx_gamedata_levelcode as levelcode  # noqa: E402
import qx_gamedata_names  # noqa: E402

LANGUAGES = ("fr", "uk", "es", "de")
LANGUAGENAMES = {"fr": "French", "uk": "English", "es": "Spanish", "de": "German"}
# The fits of the captions' keys: the levels' caption places, and the
# opening's captions, measured by font, cells and lines.
CAPTIONFITS = ("captiontop", "captionlow", "captioncorner", "0,20,4")
# A thing a line says is not there (says ... gone=THING): its picture
# leaves it out.
GONE = "gone"
# The player and the two companions who travel beside the player: wherever
# the player is, they are, drawn or not; a line names them without a says.
BESIDE = {"agent", "max", "otto"}


# ---- The manifest ----

class Manifest:
    def __init__(self, path):
        self.pictures = {}   # file: (w, h, alpha, role, options)
        self.captions = set()  # keys of captions (fit= a caption place)
        self.answers = set()   # keys of the questions a player picks from
        self.phone = []        # the video phone's frame: it covers the screen
        self.keys = set()
        self.things = {}     # name: {language: compiled words}
        self.states = {}     # name: {language: compiled words}
        self.says = {}       # key: (seen [(thing, state or GONE)], aside [thing], where)
        self.asidestates = {}  # key: the states its asides are given
        self.backgrounds = {}  # page file: its background picture
        self.pageplaces = {}   # page file: where its picture stands on the screen
        for number, raw in enumerate(pathlib.Path(path).read_text(encoding="utf-8").splitlines(), 1):
            words = shlex.split(raw, comments=True)
            if not words:
                continue
            options = dict(w.split("=", 1) for w in words[1:] if "=" in w)
            if words[0] == "picture":
                self.pictures[words[1]] = (int(words[2]), int(words[3]), "alpha" in words[4:], options.get("role"),
                                           options)
                if options.get("role") == "phone":
                    self.phone = [words[1]]
            elif words[0] == "page":
                background = "bitmaps/" + words[3]
                self.backgrounds[words[1]] = background
                # A page smaller than the screen is centred, then moved by
                # its offset.
                offx, _, offy = options.get("offset", "0,0").partition(",")
                self.pageplaces[words[1]] = ((1024 - int(words[4])) // 2 + int(offx),
                                             (768 - int(words[5])) // 2 + int(offy))
                self.pictures.setdefault(background, (int(words[4]), int(words[5]), False, "backdrop", options))
            elif words[0] == "key":
                names = [w for w in words[1:] if "=" not in w]
                self.keys |= set(names)
                if options.get("fit") in CAPTIONFITS:
                    self.captions |= set(names)
                if options.get("fit") == "answer":
                    self.answers |= set(names)
            elif words[0] in ("thing", "state"):
                (self.things if words[0] == "thing" else self.states)[words[1]] = {
                    lang: re.compile(r"(?<!\w)(?:" + options[lang] + r")(?!\w)", re.IGNORECASE) for lang in LANGUAGES}
            elif words[0] == "says":
                seen, aside, asidestates = [], [], set()
                for w in words[2:]:
                    if w.startswith("aside="):
                        for t in w[6:].split(","):
                            thing, _, state = t.partition(":")
                            aside.append(thing)
                            asidestates |= {state} - {""}
                    elif w.startswith("gone="):
                        seen += [(thing, GONE) for thing in w[5:].split(",")]
                    elif w.startswith("arriving="):
                        # Said to come: named, not there yet.
                        aside += w[9:].split(",")
                    elif w.split("=")[0] in ("held", "hands", "on", "under", "full", "empty"):
                        # Where things stand: the whereabouts check's.
                        continue
                    else:
                        thing, _, state = w.partition(":")
                        seen.append((thing, state))
                self.says[words[1]] = (seen, aside, f"{path}:{number}")
                self.asidestates[words[1]] = asidestates

    def bare(self, file, shows):
        """A backdrop with nothing drawn on it: no words, no things (a
        scene page's background shows the objects of its zones)."""
        entry = self.pictures.get(file)
        return entry is not None and entry[3] == "backdrop" and not entry[4].get("show") and not shows.get(file)

    def full(self, file):
        """An opaque picture covering the screen: drawn, it hides what was there."""
        entry = self.pictures.get(file)
        return entry is not None and entry[0] >= 1024 and entry[1] >= 768 and not entry[2]

    def size(self, file):
        entry = self.pictures.get(file)
        return entry[:2] if entry else None

    def offscreen(self, file, x, y):
        entry = self.pictures.get(file)
        w, h = (entry[0], entry[1]) if entry else (1, 1)
        return x >= 1024 or y >= 768 or x + w <= 0 or y + h <= 0


def readtexts(folder):
    texts = {}
    for lang in LANGUAGES:
        table = {}
        for raw in pathlib.Path(folder, f"texts_{lang}.txt").read_text(encoding="utf-8").splitlines():
            if not raw.strip() or raw.lstrip().startswith("#"):
                continue
            key, _, text = raw.partition(" ")
            table[key] = text.replace("\\", " ")
        texts[lang] = table
    return texts


def readshows(tool, manifest):
    listed = subprocess.run([tool, "--list", manifest], check=True, capture_output=True, text=True).stdout
    shows = {}
    for line in listed.splitlines():
        words = line.split()
        if words and words[0] == "shows":
            shows[words[1]] = words[2:]
    return shows


# ---- The sources: calls in order ----

STRING = r'"(?:[^"\\]|\\.)*"'
CONSTANT = re.compile(r'constexpr\s+(?:const\s+)?char\s*(?:const\s*)?\*?\s*(k\w+)\s*(?:\[\])?\s*=\s*(' + STRING + r')\s*;')
CALL = re.compile(r"\b([A-Za-z_]\w*)\s*\(")
# A record of a line with a text constant among its names: {kD1, "key",
# "portrait", "background"}.
NAME = STRING + r"|k\w+"
NAMEDLINE = re.compile(r"\{\s*(" + NAME + r')\s*,\s*("[a-z0-9]{8}")\s*,\s*(' + NAME + r")\s*,\s*(" + NAME + r")\s*\}")
LINEHELPER = re.compile(r"ge_levelkit_line\s+(\w+)\s*\(([^)]*)\)\s*\{\s*return\s+(.*?);\s*\}", re.S)


def uncomment(text):
    """The source without its comments, strings kept, each comment a blank."""
    return re.sub(STRING + r"|//[^\n]*|/\*.*?\*/", lambda m: m.group(0) if m.group(0).startswith('"') else " ",
                  text, flags=re.S)


def arguments(text, start):
    """The top-level arguments of the call whose '(' is at start, as texts."""
    depth, args, current, i = 0, [], "", start
    while i < len(text):
        c = text[i]
        if c == '"':
            end = re.compile(STRING).match(text, i).end()
            current += text[i:end]
            i = end
            continue
        if c in "({[":
            depth += 1
            if depth > 1:
                current += c
        elif c in ")}]":
            depth -= 1
            if depth == 0:
                args.append(current.strip())
                return args
            current += c
        elif c == "," and depth == 1:
            args.append(current.strip())
            current = ""
        else:
            current += c
        i += 1
    return args


def value(arg, constants):
    """A string's text, an integer, None for nullptr, else ... (unknown)."""
    if re.fullmatch(STRING, arg):
        return arg[1:-1]
    if re.fullmatch(r"-?\d+", arg):
        return int(arg)
    if arg == "nullptr":
        return None
    return constants.get(arg, ...)


class Screens:
    """What the two screens hold while a script runs: each a stack of the
    pictures laid on it and the texts typed over them since the last
    picture covering it (qx_gamedata_layers.py); screen 1 starts from the
    scene a level has loaded, when there is one."""

    def __init__(self, manifest):
        self.manifest = manifest
        self.scene = None
        self.reset()

    def reset(self):
        self.held = {0: (), 1: (("picture", self.scene, 0, 0, layers.COPY),) if self.scene else ()}
        self.draw = 1

    def drawing(self, name, args):
        """What a framework call leaves on the drawing screen; the text it
        typed, (key, x, y, cells, rises), or None."""
        stack = self.held[self.draw]
        laid = layers.layout(name, args, self.manifest.size)
        if laid is not None:
            stack = layers.lay(stack, ("picture",) + laid, self.manifest.pictures)
        gone = layers.taken(name, args)
        if gone is not None:
            stack = layers.take(stack, gone)
        if name in layers.DARKENS:
            stack = ()
        text = layers.typed(name, args)
        if text is not None:
            stack = stack + (("text",) + text,)
        self.held[self.draw] = stack
        return text

    def files(self, screen):
        """The pictures the screen holds that the reader could name."""
        return [f for f in layers.files(self.held[screen]) if f]

    def placed(self, screen):
        """(file, x, y) of the pictures the screen holds, lowest first."""
        return [(l[1], l[2], l[3]) for l in self.held[screen] if l[0] == "picture"]


# The framework's calls, as a script makes them (a level's own helpers and
# the level kit's are read through their bodies): pictures laid, taken
# away, texts typed (the layers' table: qx_gamedata_layers.py), the level
# kit's cut-scene steps as its cut scene plays them; the drawing screen
# chosen; scene pages loaded and unloaded.
PAGES = {"loadpage", "ge_levelkit_load", "ge_levelkit_setup"}
UNLOADS = {"ge_levelkit_teardown", "ge_levelkit_unload"}
HELPER = re.compile(r"(?<![\w:])(?:constexpr\s+)?[\w:<>]+[\s*&]+(\w+)\s*\(([^()]*)\)\s*(?:const\s*)?\{")
# A level's table of steps, and a call that plays one (where its steps are
# read, on the screens as the playing function left them).
TABLE = re.compile(r"constexpr\s+ge_levelkit_step\s+(k\w+)\s*\[\w*\]\s*=\s*\{")
PLAYS = re.compile(r"\bge_levelkit_cutscene\(\s*(k\w+)\s*\)")
KEYWORDS = {"if", "for", "while", "switch", "return", "else", "do"}


def helpers(text):
    """{name: (parameters, body)} of the text's functions with parameters,
    each parameter's name with its default value (... when it has none)."""
    found = {}
    for m in HELPER.finditer(text):
        params = []
        for p in m.group(2).split(","):
            declared, _, default = p.partition("=")
            if declared.strip():
                params.append((declared.split()[-1].lstrip("*&"), value(default.strip(), {}) if default else ...))
        if m.group(1) in KEYWORDS or not params:
            continue
        found[m.group(1)] = (params, text[m.end() - 1:bodyend(text, m.end() - 1)])
    return found


# The level kit's header: its steps' makers are the framework's calls the
# readers know (qx_gamedata_layers.KITSTEPS); its other helpers make steps
# from them at the kit's own places.
KIT = pathlib.Path(__file__).resolve().parents[2] / "sources/levels/ge_levelkit.hpp"
KITHELPERS = []


def kithelpers():
    if not KITHELPERS:
        found = helpers(uncomment(KIT.read_text(encoding="utf-8")))
        KITHELPERS.append({name: h for name, h in found.items()
                           if name[len("ge_levelkit_"):] not in layers.KITSTEPS})
    return KITHELPERS[0]


def bodyend(text, brace):
    """The index just past the block whose '{' is at brace."""
    depth = 0
    for i in range(brace, len(text)):
        if text[i] == '"':
            continue
        depth += {"{": 1, "}": -1}.get(text[i], 0)
        if depth == 0:
            return i + 1
    return len(text)


# A table of records: constexpr RECORD kName[...] = {{...}, ...}; and a
# loop over one: for (const RECORD& name : kTable).
RECORDTABLE = re.compile(r"constexpr\s+(\w+)\s+(k\w+)\s*\[\s*[\w:]*\s*\]\s*=\s*\{")
LOOP = re.compile(r"\bfor\s*\(\s*const\s+(?:auto|\w+)\s*&\s*(\w+)\s*:\s*(k\w+)\s*\)")


def records(text):
    """{table: [{field: its value as written}]} of the source's tables of
    records whose record type it defines."""
    types = {m.group(1): [f for f, _, _ in levelcode.fieldnames(text[m.end():bodyend(text, m.end() - 1) - 1])]
             for m in re.finditer(r"\bstruct\s+(\w+)\s*\{", text)}
    found = {}
    for m in RECORDTABLE.finditer(text):
        if m.group(1) not in types:
            continue
        body = text[m.end() - 1:bodyend(text, m.end() - 1)]
        found[m.group(2)] = [dict(zip(types[m.group(1)], arguments(row, 0)))
                             for row in arguments(body, 0) if row.startswith("{")]
    return found


# Whole-number constants: constexpr int32_t kA = 1, kB = -2;
NUMBERS = re.compile(r"constexpr\s+(?:int32_t|int)\s+(k\w+\s*=\s*-?\d+\s*(?:,\s*k\w+\s*=\s*-?\d+\s*)*);")


def numbers(text):
    """{name: value} of the source's whole-number constants."""
    return {name: int(number) for m in NUMBERS.finditer(text)
            for name, number in re.findall(r"(k\w+)\s*=\s*(-?\d+)", m.group(1))}


def loopend(text, head):
    """The end of the statement a loop's head (ending at head) runs."""
    rest = re.match(r"\s*", text[head:]).end() + head
    if text.startswith("{", rest):
        return bodyend(text, rest)
    end = text.find(";", rest)
    return len(text) if end < 0 else end + 1


class Script:
    """A source read as a story script: its text constants, helpers
    (functions with parameters, read through their bodies where they are
    called, their parameters bound to the call's values), tables of steps
    (read where a call plays them) and scene records."""

    def __init__(self, text, manifest):
        self.text = uncomment(text)
        self.manifest = manifest
        # The tables some call plays leave the text, to be read there.
        played = set(PLAYS.findall(self.text))
        self.tables = {}
        for m in list(TABLE.finditer(self.text)):
            if m.group(1) in played:
                start, end = m.end() - 1, bodyend(self.text, m.end() - 1)
                self.tables[m.group(1)] = self.text[start:end]
                self.text = self.text[:start] + re.sub(r"[^\n]", " ", self.text[start:end]) + self.text[end:]
        self.constants = {name: literal[1:-1] for name, literal in CONSTANT.findall(self.text)}
        self.constants.update(numbers(self.text))
        self.scenes = {name: self.constants.get(page, page.strip('"')) for name, page in re.findall(
            r"ge_levelkit_scene\s+(k\w+)\s*=\s*\{\s*" + STRING + r"\s*,\s*(" + STRING + r"|k\w+)", self.text)}
        # The level kit's helpers (a low caption: a caption at the kit's
        # place), then the source's own.
        self.helpers = dict(kithelpers())
        self.helpers.update(helpers(self.text))
        self.expanding = []
        self.screens = Screens(manifest)
        self.found = []
        self.records = records(self.text)

    def background(self, page):
        return self.manifest.backgrounds.get(page) if isinstance(page, str) else None

    def scan(self, text, bindings, top):
        # Each function starts from empty screens: at its head, and past the
        # end of the one before (a table goes on from the one before it).
        boundaries = sorted(m.start() for m in re.finditer(r"^\}(?!;)|^[A-Za-z][^;=\n]*\)\s*(?:const\s*)?\{", text,
                                                              re.M)) if top else []
        # A loop over a table of records is read once for each record, in
        # order, its name bound to the record.
        loops = [(m.start(), loopend(text, m.end()), m.group(1), m.group(2)) for m in LOOP.finditer(text)
                 if m.group(2) in self.records]
        done = 0
        for call in CALL.finditer(text):
            while boundaries and boundaries[0] < call.start():
                boundaries.pop(0)
                self.newfunction()
            if call.start() < done or (top and self.skips(call.start())):
                continue
            loop = next((l for l in loops if l[0] <= call.start() < l[1]), None)
            if loop:
                start, end, name, table = loop
                body = text[text.index(")", text.index(":", start)) + 1:end]
                for record in self.records[table]:
                    self.scan(body, dict(bindings, **{name: record}), False)
                done = end
                continue
            raw = arguments(text, call.end() - 1)
            choices = [self.values(a, bindings) for a in raw]
            # A record of a table the code picks at run time: the call read
            # for each, from the same screens.
            before = (dict(self.screens.held), self.screens.draw)
            for k in range(max(len(c) for c in choices) if choices else 1):
                if k:
                    self.screens.held, self.screens.draw = dict(before[0]), before[1]
                self.call(call.group(1), raw, [c[min(k, len(c) - 1)] for c in choices])

    def values(self, arg, bindings):
        """The values an argument can take: one, or one for each record of
        a table indexed at run time (a record's field)."""
        if arg in bindings:
            return [bindings[arg]]
        field = re.fullmatch(r"(\w+)\.(\w+)", arg)
        if field and isinstance(bindings.get(field.group(1)), dict):
            return [value(bindings[field.group(1)].get(field.group(2), ""), self.constants)]
        field = re.fullmatch(r"(k\w+)\s*\[\s*([^\]]+)\]\.(\w+)", arg)
        if field and field.group(1) in self.records:
            index = value(field.group(2), self.constants)
            rows = self.records[field.group(1)]
            picked = [rows[index]] if isinstance(index, int) and 0 <= index < len(rows) else rows
            return [value(r.get(field.group(3), ""), self.constants) for r in picked]
        return [value(arg, self.constants)]

    def newfunction(self):
        """A function's head, or the end of the one before."""
        self.screens.reset()

    def skips(self, position):
        """Whether the call at the position is left out of the reading."""
        return False

    def call(self, name, raw, args):
        s = self.screens
        table = raw[0] if name == "ge_levelkit_cutscene" and len(raw) == 1 else None
        if table in self.tables and table not in self.expanding:
            self.expanding.append(table)
            self.scan(self.tables[table], {}, False)
            self.expanding.pop()
            return
        # A helper of the source is read through its body (a call of its own
        # name inside it is the framework's); a call that does not fit its
        # parameters is the framework's.
        helper = self.helpers.get(name)
        required = sum(default is ... for _, default in helper[0]) if helper else 0
        if helper and name not in self.expanding and required <= len(args) <= len(helper[0]):
            params, body = helper
            bindings = {p: args[i] if i < len(args) else default for i, (p, default) in enumerate(params)}
            self.expanding.append(name)
            self.scan(body, bindings, False)
            self.expanding.pop()
            return
        if name == "setscreen" and args and args[0] in s.held:
            s.draw = args[0]
        elif name.startswith("ge_levelkit_") and name[len("ge_levelkit_"):] in layers.KITSTEPS:
            self.kitstep(name[len("ge_levelkit_"):], args)
        elif name in layers.CLASSED:
            self.drawing(name, args)
        elif name in PAGES and raw:
            first = raw[0].strip("{} ").split(",")[0].strip()
            page = self.scenes.get(first) or value(first, self.constants)
            if self.background(page):
                s.scene = self.background(page)
                s.held[1] = layers.lay(s.held[1], ("picture", s.scene, 0, 0, layers.COPY), self.manifest.pictures)
        elif name in UNLOADS:
            s.scene = None

    def kitstep(self, kind, args):
        """A step of the level kit's cut scene, as the kit plays it."""
        step = layers.KITSTEPS[kind]
        if step[0] == "draw" and len(args) >= 2:
            if step[1] is not None:
                if args[step[1]] not in self.screens.held:
                    return
                self.screens.draw = args[step[1]]
            self.drawing(step[2], step[3](args + [None] * 8))

    def drawing(self, name, args):
        """A framework call drawing on the drawing screen; a text it types
        with a key of the manifest is a caption over the pictures there."""
        s = self.screens
        text = s.drawing(name, args)
        if text is not None and isinstance(text[0], str) and text[0] in self.manifest.keys:
            self.found.append((text[0], s.files(s.draw)))

    def captions(self):
        self.scan(self.text, {}, True)
        # A briefing's record: its two pictures, then their two captions.
        for pictures, keys in re.findall(r'\{\s*("bitmaps/[^"]+"\s*,\s*"bitmaps/[^"]+")\s*\}\s*,\s*'
                                         r'\{\s*("\w{8}"\s*,\s*"\w{8}")\s*\}', self.text):
            for picture, key in zip(re.findall(STRING, pictures), re.findall(STRING, keys)):
                self.found.append((key[1:-1], [picture[1:-1]]))
        return self.found


def captions(text, manifest):
    """(key, pictures) of every caption the source types over a picture; an
    empty list of pictures when the screen holds none the check knows."""
    return Script(text, manifest).captions()


def dialoguelines(text):
    """(key, background) of every dialogue line of the source: the names
    check's forms, the records of a line whose page, portrait or background
    is a text constant of the source, and the calls of a level's line
    helpers that give the background themselves."""
    found = [(key, background) for _, key, _, background in qx_gamedata_names.lines(text)]
    constants = {name: literal[1:-1] for name, literal in CONSTANT.findall(text)}
    for fields in NAMEDLINE.findall(text):
        page, key, portrait, background = (constants.get(f, f[1:-1]) if f.startswith("k") else f[1:-1]
                                           for f in fields)
        if any(f.startswith("k") for f in fields) and all(re.fullmatch(r"[A-Za-z0-9_]+", f)
                                                          for f in (page, portrait, background)):
            found.append((key, background))
    helpers = {}
    for name, params, body in LINEHELPER.findall(text):
        # A helper of a key and a portrait: the background is its body's
        # last text (the record's last field, or the last argument of the
        # helper it calls).
        literal = re.findall(STRING, body)
        if len([p for p in params.split(",") if p.strip()]) == 2 and literal:
            helpers[name] = literal[-1][1:-1]
    for name, background in helpers.items():
        for key, _ in re.findall(r"\b" + name + r'\(\s*"([a-z0-9]{8})"\s*,\s*"([A-Za-z0-9_]+)"\s*\)', text):
            found.append((key, background))
    return found


ARRAY = re.compile(r"constexpr\s+(?:const\s+)?char\s*(?:const\s*)?\*\s*(?:const\s*)?(k\w+)\s*(?:\[\w*\])+\s*=\s*\{(.*?)\};",
                   re.S)
QUESTIONCALL = re.compile(r"\baskquestion(2?)\s*\(")


def questionlines(text, answers):
    """(key, background) of every question the player picks from over a
    question screen's background: the keys of askquestion(background,
    portrait, key, key, key) and askquestion2(background, portrait, key,
    key, key, portrait, key, key, key), each a text, a text constant, an
    item of a table of texts (kTable[i]) or a field of a table's record
    walked by a loop (for (const T& e : kTable) ... e.field): then every
    question key (fit=answer) of the table."""
    constants = {name: literal[1:-1] for name, literal in CONSTANT.findall(text)}
    tables = {name: body for name, body in ARRAY.findall(text)}
    tables.update((m.group(1), text[m.end() - 1:bodyend(text, m.end() - 1)]) for m in re.finditer(
        r"constexpr\s+\w+\s+(k\w+)\s*\[\w*\]\s*=\s*\{", text))
    walked = dict(re.findall(r"for\s*\(\s*const\s+\w+\s*&\s*(\w+)\s*:\s*(k\w+)\s*\)", text))
    found = []
    for call in QUESTIONCALL.finditer(text):
        args = arguments(text, call.end() - 1)
        background = value(args[0], constants) if args else ...
        if not isinstance(background, str):
            continue
        keyargs = args[2:5] + (args[6:9] if call.group(1) else [])
        for arg in keyargs:
            key = value(arg, constants)
            if isinstance(key, str) and key:
                found.append((key, background))
                continue
            table = re.match(r"(k\w+)\s*\[|(\w+)\.\w+$", arg)
            name = table and (table.group(1) or walked.get(table.group(2)))
            for key in re.findall(r'"([a-z0-9]{8})"', tables.get(name, "")):
                if key in answers:
                    found.append((key, background))
    return list(dict.fromkeys(found))


# A line of the video phone: a level's record {"key", "bitmaps/portrait",
# {three captions}, badge} (or its constant portrait), a call of a level's
# helper that makes one from the key first, and a record of the flow's
# table {scene, "key", "portrait", &speaker, badge}.
CALLRECORD = re.compile(r'\{\s*"([a-z0-9]{8})"\s*,\s*(?:"bitmaps/[^"]*"|k\w+)\s*,\s*\{|'
                        r'\{\s*\d+\s*,\s*"([a-z0-9]{8})"\s*,\s*"[^"]*"\s*,\s*&\w+')
CALLHELPER = re.compile(r"ge_levelkit_callline\s+(\w+)\s*\(\s*const\s+char\s*\*\s*\w+")


def calllines(text):
    """The keys of every line the source gives the video phone."""
    found = [a or b for a, b in CALLRECORD.findall(text)]
    for helper in CALLHELPER.findall(text):
        found += re.findall(r"\b" + helper + r'\(\s*"([a-z0-9]{8})"', text)
    return found


# A mail of the pocket device's inbox: its keys {"subject", "sender",
# "role", "place", "message"}; it is read on the mail's own sheet, the
# picture the inbox draws a mail over (mailbackground = ...("bitmaps/...")).
MAILRECORD = re.compile(r'\{\s*"([a-z0-9]{8})"\s*,\s*"[a-z0-9]{8}"\s*,\s*"[a-z0-9]{8}"\s*,\s*"[a-z0-9]{8}"\s*,'
                        r'\s*"([a-z0-9]{8})"\s*\}')
MAILSHEET = re.compile(r'\bmailbackground\s*=\s*\w+\(\s*"(bitmaps/[^"]+)"')


def maillines(text):
    """The subject's and the message's keys of every mail of the source."""
    return [key for record in MAILRECORD.findall(text) for key in record]


# A treasure's page: {level, "bitmaps/card", "bitmaps/photo", "title",
# "text"}, its title and text read over its photo.
TREASURE = re.compile(r'\{\s*\d+\s*,\s*"bitmaps/[^"]+"\s*,\s*"(bitmaps/[^"]+)"\s*,\s*"([a-z0-9]{8})"\s*,'
                      r'\s*"([a-z0-9]{8})"\s*\}')


def treasurelines(text):
    """(key, photo) of every treasure page's title and text."""
    return [(key, photo) for photo, title, body in TREASURE.findall(text) for key in (title, body)]


# A minigame's card with its text: ge_minigame_intro("card", "key", ...),
# a card with a speaker's portrait over it (ge_minigame_portraitintro and
# ge_minigame_portraitcard("card", "portrait", "key")), and a table's
# record of one ({"card", "portrait", "key"}).
INTRO = re.compile(r'ge_minigame_intro\(\s*"(bitmaps/[^"]+)"\s*,\s*"([a-z0-9]{8})"|'
                   r'(?:ge_minigame_portraitintro|ge_minigame_portraitcard)\(\s*"(bitmaps/[^"]+)"\s*,\s*"[^"]*"\s*,'
                   r'\s*"([a-z0-9]{8})"\s*\)|\{\s*"(bitmaps/[^"]+)"\s*,\s*"bitmaps/[^"]+"\s*,\s*"([a-z0-9]{8})"\s*\}')


def introlines(text):
    """(key, card) of every minigame's card text."""
    return [next((k, c) for c, k in ((m[0], m[1]), (m[2], m[3]), (m[4], m[5])) if k) for m in INTRO.findall(text)]


# ---- The rule ----

def named(manifest, texts, key, vocabulary=None):
    """The things (or the states) the line of the key names, by language."""
    vocabulary = manifest.things if vocabulary is None else vocabulary
    return {lang: {name for name, words in vocabulary.items() if words[lang].search(texts[lang].get(key, ""))}
            for lang in LANGUAGES}


def main(argv):
    tool, manifestpath, root = argv[1:4]
    pretend = argv[5] if len(argv) > 5 and argv[4] == "--pretend" else None
    manifest = Manifest(manifestpath)
    texts = readtexts(pathlib.Path(manifestpath).parent)
    shows = readshows(tool, manifestpath)
    lines, cards = [], []  # (where, key, pictures)
    sources = [(where, uncomment(text)) for where, text in qx_gamedata_names.readsources(root, pretend)]
    sheet = [m.group(1) for _, text in sources for m in [MAILSHEET.search(text)] if m][:1]
    for where, text in sources:
        lines += [(where, key, [f"bitmaps/{background}.lmd"]) for key, background in dialoguelines(text)]
        lines += [(where, key, pictures) for key, pictures in captions(text, manifest)]
        lines += [(where, key, [f"bitmaps/{background}.lmd"])
                  for key, background in questionlines(text, manifest.answers)]
        # A minigame's card is a page of its own, not a place: no bare
        # backdrop is a fault under it.
        cards += [(where, key, [card]) for key, card in introlines(text)]
        lines += [(where, key, manifest.phone) for key in calllines(text)]
        lines += [(where, key, sheet) for key in maillines(text)]
        lines += [(where, key, [photo]) for key, photo in treasurelines(text)]
    faults = []
    placed = set()
    for where, key, pictures in lines + cards:
        placed.add(key)
    for where, key, pictures in lines:
        if not pictures:
            faults.append(f"{where}: caption {key} is typed over no picture the check can find")
        for picture in pictures:
            if manifest.bare(picture, shows):
                faults.append(f"{where}: line {key} stands over {picture}, a backdrop with nothing on it")
    for key in sorted(manifest.captions - placed):
        faults.append(f"caption {key}: no source types it over a picture")
    for key, (_, _, said) in sorted(manifest.says.items()):
        if key not in placed:
            faults.append(f"{said}: says {key}, which no line says")
    for key in sorted(placed):
        bylanguage = named(manifest, texts, key)
        if len({frozenset(v) for v in bylanguage.values()}) > 1:
            faults.append(f"line {key} names " + ", ".join(
                f"{', '.join(sorted(bylanguage[lang])) or 'nothing'} in {LANGUAGENAMES[lang]}" for lang in LANGUAGES))
        seen, aside, said = manifest.says.get(key, ([], [], "the manifest"))
        recorded = {thing for thing, _ in seen} | set(aside)
        for lang in LANGUAGES:
            for thing in sorted(bylanguage[lang] - recorded - BESIDE):
                faults.append(f"line {key} names {thing} in {LANGUAGENAMES[lang]}; {said} does not say it")
            for thing in sorted(recorded - bylanguage[lang]):
                faults.append(f"{said}: line {key} does not name {thing} in {LANGUAGENAMES[lang]}")
        # The states its words give things (a colour), given by its says.
        statenames = named(manifest, texts, key, manifest.states)
        if len({frozenset(v) for v in statenames.values()}) > 1:
            faults.append(f"line {key} calls things " + ", ".join(
                f"{', '.join(sorted(statenames[lang])) or 'nothing'} in {LANGUAGENAMES[lang]}" for lang in LANGUAGES))
        given = ({state for _, state in seen} | manifest.asidestates.get(key, set())) & set(manifest.states)
        for lang in LANGUAGES:
            for state in sorted(statenames[lang] - given):
                faults.append(f"line {key} calls a thing {state} in {LANGUAGENAMES[lang]}; {said} gives nothing {state}")
            for state in sorted(given - statenames[lang]):
                faults.append(f"{said}: line {key} does not call anything {state} in {LANGUAGENAMES[lang]}")
    for where, key, pictures in lines + cards:
        seen, _, _ = manifest.says.get(key, ([], [], None))
        drawn = [t for p in pictures for t in shows.get(p, [])]
        for thing, state in seen:
            states = [t.partition(":")[2] for t in drawn if t.partition(":")[0] == thing]
            at = f"{where}: line {key} over {' + '.join(pictures) or 'nothing'}"
            if state == GONE:
                if states:
                    faults.append(f"{at} says {thing} is gone; it shows it")
            elif not states:
                faults.append(f"{at} names {thing}, which it does not show")
            elif state and state not in states:
                faults.append(f"{at} names {thing} {state}; it shows it {' or '.join(s or 'stateless' for s in states)}")
    for fault in dict.fromkeys(faults):
        print(fault)
    print(f"{len(lines) + len(cards)} lines read over their pictures, {len(manifest.says)} lines' things in the manifest")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
