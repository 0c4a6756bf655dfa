#!/usr/bin/env python3
"""The last frame of every line a player reads, and the verdicts on them.

Usage:
  qx_gamedata_lineframes.py plan ROOT MANIFEST
  qx_gamedata_lineframes.py check VERDICTS MANIFEST INDEX [--part]
  qx_gamedata_lineframes.py todo VERDICTS INDEX [TEXT]
  qx_gamedata_lineframes.py seen VERDICTS INDEX ENTRY...

A line's last frame is what the player sees once its words are typed
out, waiting: the frame before the click that ends it (a dialogue line,
a caption still on the screen at the last wait, a call's line, a
question's answers, a mail opened). The gallery (ge_lineframes_gallery
in the game's tests) draws each through the game's own code, in French
and English, and writes a row for each line on it: "KEY LANGUAGE FRAME
WORDS WHERE PNG", the CRC-32 of the presented frame and of the line's
text in that language, where the game shows it, and the file name its
picture has when the gallery is asked to write them.

plan: the lines of the levels, met on every way a player can go
through them (qx_gamedata_levelplay.py), each with what the gallery
plays to show it; the story outside the levels the gallery plays itself.
One entry a line, its steps on the lines after it ("| ..."):

  say WHERE MODE PAGE KEY PORTRAIT BACKGROUND
      a dialogue line, its portrait's way in and out (the dialogue mode)
  look WHERE SCREEN WAIT KEY[,KEY...]
  | CALL ARG...
      the framework's drawing calls on the drawing screen since a
      picture last covered it (scene: the scene's pages drawn by the
      modules), then the wait the player looks through (click, timed, or
      none: the text is covered before any wait): the last frame of each
      caption listed
  ask WHERE SPEAKER BACKGROUND PORTRAIT KEY KEY KEY [PORTRAIT KEY KEY KEY]
  | chosen KEY
      a question (two speakers: the one picked), the answers chosen
      before it written in grey
  call WHERE MODE
  | line KEY PORTRAIT CAPTION CAPTION CAPTION BADGE
      a call the level fills itself, each line its own frame
  phone WHERE SCENE
      a call of the game's own table of scenes
  mail WHERE PICTURE SUBJECT CAPTION CAPTION CAPTION MESSAGE
      a mail opened in the inbox
  minigame WHERE NAME
      a minigame's card before its game

An argument the code computes at run time is '?', nothing is '-'.

check: the gallery's rows (its index) against the verdicts. A fault for
every line shown with no verdict, or whose frame or words changed since
the verdict was given (so any change of picture, place or words needs a
new look), for a verdict no row matches any more, and for a line of the
game's lists (a key typed in a line's place, or named by a says line)
that no row shows; --part (the gallery asked for some entries only)
leaves out the last two.

todo: the entries that need a look (no verdict, or changed), one a line,
"KEY:LANGUAGE:FRAME WHERE PNG", those whose key, place or picture holds
TEXT when given. seen: the verdict "seen" recorded for the entries given
(as todo lists them, their first word; - reads them from the standard
input), with the words the index gives them; a line's verdicts for
frames a whole index no longer shows are dropped (an index of some
entries only, its first line "# part TEXT", drops none).

The verdict file: one row a line, language and frame, sorted: "KEY
LANGUAGE FRAME WORDS seen".
"""
import itertools
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import qx_gamedata_continuity as continuity  # noqa: E402
import qx_gamedata_levelcode as levelcode  # noqa: E402
import qx_gamedata_levelplay as levelplay  # noqa: E402
import qx_gamedata_linepictures as linepictures  # noqa: E402

# The dialogue modes of ge_game (ge_game.hpp): the portrait drawn in
# place, sliding out only, in only, or both.
INPLACE, SLIDEOUT, SLIDEIN, BOTH = 0, 2, 3, 4
# The places where the game types a line (the manifest's fit=PLACE): a
# key typed there is a line a player reads.
LINEPLACES = {"dialogue", "call", "answer", "captiontop", "captionlow", "captioncorner", "introcard"}
VERDICT = "seen"
# The first line of an index holding some entries only.
PART = "# part"


def word(value):
    """An argument as the plan writes it."""
    if value is None or value == "":
        return "-"
    if isinstance(value, bool):
        return str(int(value))
    if isinstance(value, int):
        return str(value)
    if isinstance(value, str) and value and not re.search(r"\s", value):
        return value
    return "?"


# ---- The levels, played ----

class World:
    """What the observer keeps in a run's world (a tuple, so that runs
    compare): the drawing calls on each screen since a picture last
    covered it, and the texts typed still waiting for their last look
    ((layer, look) pairs)."""

    @staticmethod
    def new():
        return ((), ()), ()


class Plan:
    """The entries met, each once (the first place it is met at kept), in
    the order first met; a look with the keys it is the last look of."""

    def __init__(self):
        self.entries = {}

    def add(self, head, steps=(), key=None):
        kind, where, rest = head[0], head[1], tuple(word(w) for w in head[2:])
        steps = tuple(tuple(word(w) for w in step) for step in steps)
        _, keys = self.entries.setdefault((kind, rest, steps), (where, []))
        if key is not None and key not in keys:
            keys.append(key)

    def lines(self):
        out = []
        for (kind, rest, steps), (where, keys) in self.entries.items():
            if kind == "look":
                if not keys:
                    continue
                rest = rest + (",".join(keys),)
            out.append(" ".join((kind, where) + rest))
            out += ["| " + " ".join(step) for step in steps]
        return out


class Observer(levelplay.Listener):
    """Turns what the level play meets into the plan's entries."""

    def __init__(self, plan):
        self.plan = plan
        self.player = None

    def world(self, env):
        return env.world if env.world is not None else World.new()

    def where(self, where):
        return where

    # -- the drawing screens --

    def drew(self, env, screen, call, restarted):
        logs, pending = self.world(env)
        logs = list(logs)
        logs[screen] = (call,) if restarted else logs[screen] + (call,)
        env.world = (tuple(logs), pending)

    def look(self, env, where, wait):
        """The player looks at the drawing screen: the texts on it have
        this look as their last one so far; those gone since are final."""
        logs, pending = self.world(env)
        screen = env.draw if env.draw in (0, 1) else 1
        texts = [l for l in env.held[screen] if l[0] == "text"]
        head = ("look", where, screen, wait)
        steps = logs[screen]
        kept = []
        for layer, (oldhead, oldsteps) in pending:
            if layer in texts:
                continue
            self.plan.add(oldhead, oldsteps, layer[1])
        for layer in texts:
            kept.append((layer, (head, steps)))
        env.world = (logs, tuple(kept))

    def flush(self, env):
        """A run's end: every text still waiting is final."""
        if env.world is None:
            return
        _, pending = env.world
        for layer, (head, steps) in pending:
            self.plan.add(head, steps, layer[1])

    # -- the level play's observer --

    def caption(self, env, where, key, pictures):
        # Typed: its frame is the one it leaves until a wait comes.
        self.look(env, where, "none")
        return env.world

    def looked(self, env, where, clicked):
        self.look(env, where, "click" if clicked else "timed")
        return env.world




    # Pictures moved, close-ups, questions, calls and mails: the patched
    # natives below note those that show a line.






def patched(plan, observer):
    """The level play's natives that show a line, wrapped to note it; the
    drawing calls, to keep each screen's calls."""
    natives, methods = dict(levelplay.NATIVES), dict(levelplay.METHODS)
    drawing, showscene, nrender = levelplay.drawing, levelplay.showscene, levelplay.nrender
    phonescene, unknown, phonecall = levelplay.phonescene, levelplay.nranunknown, levelplay.phonecall

    def said(player, env, line, mode):
        fields = [levelplay.field(line, n, i) for i, n in enumerate(("page", "key", "portrait", "background"))]
        plan.add(("say", player.where + f":{player.line}", mode) + tuple(fields))

    def nsay(player, env, args, e):
        said(player, env, args[0], BOTH)
        return natives["ge_levelkit_say"](player, env, args, e)

    def nexchange(player, env, args, e):
        index, count = args[1], args[2]
        mode = BOTH
        if levelplay.isnum(index) and levelplay.isnum(count) and count > 1:
            mode = SLIDEIN if index == 0 else SLIDEOUT if index == count - 1 else INPLACE
        said(player, env, args[0], mode)
        return natives["ge_levelkit_exchange"](player, env, args, e)

    def nchain(player, env, args, e):
        said(player, env, args[0], SLIDEIN)
        said(player, env, args[1], SLIDEOUT)
        return natives["ge_levelkit_chain"](player, env, args, e)

    def nplaydialogue(player, env, args, e):
        plan.add(("say", player.where + f":{player.line}", BOTH) + tuple(args[:4]))
        return methods["playdialogue"](player, env, args, e)

    def ndrawing(player, env, name, args):
        # Kept before the call is played: a text it types is looked at
        # with the call that typed it among the screen's.
        screen = env.draw
        if screen in (0, 1):
            # A picture covering the screen, or the screen darkened, starts
            # it again: the calls before it no longer show.
            laid = levelplay.layers.layout(name, args, player.picturesize)
            restarted = name in levelplay.layers.DARKENS or laid is not None and covers(laid, player.pictures)
            observer.drew(env, screen, (name,) + tuple(args), restarted)
        drawing(player, env, name, args)

    def nshowscene(env):
        showscene(env)
        if env.draw in (0, 1):
            observer.drew(env, env.draw, ("scene",) + levelplay.scenepages(env), True)

    def nnrender(player, env, args, e):
        if isinstance(args[0], str):
            observer.drew(env, 0, ("render", args[0]), True)
        return nrender(player, env, args, e)

    def asked(player, where, background, speakers):
        """A question of one or two speakers ((portrait, three keys) each):
        an entry for each speaker's panel with each set of its answers in
        grey (chosen before: the screen greys an answer once chosen, for
        the rest of the level, whatever led back to the question)."""
        fields = (background,) + tuple(w for portrait, keys in speakers for w in (portrait,) + tuple(keys))
        for speaker, (_, keys) in enumerate(speakers):
            answers = sorted({k for k in keys if isinstance(k, str) and k})
            for grey in itertools.chain.from_iterable(itertools.combinations(answers, n)
                                                      for n in range(len(answers) + 1)):
                plan.add(("ask", where, speaker) + fields, tuple(("chosen", k) for k in grey))

    def nask(player, env, args, e):
        asked(player, player.where + f":{player.line}", args[0], [(args[1], args[2:5])])
        return methods["askquestion"](player, env, args, e)

    def nask2(player, env, args, e):
        asked(player, player.where + f":{player.line}", args[0], [(args[1], args[2:5]), (args[5], args[6:9])])
        return methods["askquestion2"](player, env, args, e)

    def nphonecall(player, env, mode, lines):
        # Through the level kit or filled by the level's own code.
        steps = []
        for l in lines:
            captions = l.field("captions") if isinstance(l, levelplay.Record) else l[2]
            steps.append(("line", levelplay.field(l, "key", 0), levelplay.field(l, "portrait", 1)) +
                         tuple(captions) + (levelplay.field(l, "badge", 3),))
        plan.add(("call", player.where + f":{player.line}", mode), steps)
        return phonecall(player, env, mode, lines)

    def nmail(player, env, args, e):
        mail = args[0]
        picture = levelplay.field(mail, "picture", 0)
        keys = levelplay.field(mail, "keys", 1)
        plan.add(("mail", player.where + f":{player.line}", picture) + tuple(keys))
        return natives["ge_levelkit_addmail"](player, env, args, e)

    def nphonescene(env):
        scene = env.globals.get(levelplay.CALLSCENE, levelplay.ANY)
        plan.add(("phone", observer.player.where + f":{observer.player.line}", scene))
        return phonescene(env)

    def nplayed(player, env, args, e):
        callee = e[1] if e is not None else None
        name = callee[1] if callee and callee[0] == "name" else callee[2] if callee else None
        # A minigame's launcher (playNAME, NAME_play); the questions'
        # outcomes are unknown too, their screens noted apart.
        short = name.split("::")[-1] if isinstance(name, str) else ""
        if short.startswith("play") or short.endswith("_play"):
            plan.add(("minigame", player.where + f":{player.line}", short) + tuple(args))
        return unknown(player, env, args, e)

    levelplay.NATIVES.update({"ge_levelkit_say": nsay, "ge_levelkit_exchange": nexchange,
                              "ge_levelkit_chain": nchain, "ge_levelkit_render": nnrender,
                              "ge_levelkit_addmail": nmail})
    levelplay.METHODS.update({"playdialogue": nplaydialogue, "askquestion": nask, "askquestion2": nask2})
    levelplay.drawing = ndrawing
    levelplay.showscene = nshowscene
    levelplay.phonescene = nphonescene
    levelplay.phonecall = nphonecall
    levelplay.nranunknown = nplayed


def covers(laid, pictures):
    """Whether a picture laid, (file, x, y, how), hides the whole screen."""
    file, x, y, drawn = laid
    entry = pictures.get(file)
    if not entry or x is None or y is None:
        return False
    w, h, alpha = entry[:3]
    width, height = levelplay.layers.SCREEN
    return (drawn == levelplay.layers.COPY or not alpha) and x <= 0 and y <= 0 and x + w >= width and y + h >= height


def playlevels(root, manifestpath):
    """The plan of every level, played on every way through it; faults
    (a level the play cannot go through)."""
    plan = Plan()
    observer = Observer(plan)
    patched(plan, observer)
    manifest = linepictures.Manifest(manifestpath)
    _, zones = continuity.readpages(manifestpath)
    faults = []
    for where, source, program, entries in continuity.levels(root):
        player = levelplay.Player(program, observer, lambda page: zones.get(page, set()), manifest.pictures, where)
        observer.player = player
        try:
            for entry in entries:
                for env, _ in player.play(entry):
                    observer.flush(env)
        except (levelplay.Stop, levelcode.SourceError) as e:
            faults.append(f"{e}: the play stops there")
    return plan, faults


# ---- The verdicts ----

def readrows(path):
    """The gallery's index: {(key, language, frame): (words, where, png)},
    the first place a frame is met at kept; faults for rows it cannot read
    or that give one frame two different words."""
    rows, faults = {}, []
    for number, raw in enumerate(pathlib.Path(path).read_text(encoding="utf-8").splitlines(), 1):
        words = raw.split()
        if not words or raw.startswith(PART):
            continue
        if len(words) != 6 or not all(re.fullmatch(r"[0-9a-f]{8}", w) for w in words[2:4]):
            faults.append(f"{path}:{number}: a row of the gallery that cannot be read: {raw}")
            continue
        key, language, frame, text, where, png = words
        old = rows.setdefault((key, language, frame), (text, where, png))
        if old[0] != text:
            faults.append(f"{path}:{number}: {key} {language} {frame} is given two texts, {old[0]} and {text}")
    return rows, faults


def partial(path):
    """Whether the index holds some entries only (the gallery asked for
    them): its first line says so."""
    lines = pathlib.Path(path).read_text(encoding="utf-8").splitlines()
    return bool(lines) and lines[0].startswith(PART)


def readverdicts(path):
    """The verdict file: {(key, language, frame): (words, verdict)};
    faults for a row it cannot read, given twice or out of order."""
    verdicts, faults, last = {}, [], None
    file = pathlib.Path(path)
    for number, raw in enumerate(file.read_text(encoding="utf-8").splitlines() if file.exists() else [], 1):
        words = raw.split()
        if not words or raw.startswith("#"):
            continue
        if len(words) != 5 or not all(re.fullmatch(r"[0-9a-f]{8}", w) for w in words[2:4]):
            faults.append(f"{path}:{number}: a verdict that cannot be read: {raw}")
            continue
        entry = tuple(words[:3])
        if entry in verdicts:
            faults.append(f"{path}:{number}: {' '.join(entry)} is given a verdict twice")
        elif last is not None and entry < last:
            faults.append(f"{path}:{number}: {' '.join(entry)} is out of order")
        verdicts[entry] = (words[3], words[4])
        last = entry
    return verdicts, faults


def gamelines(manifestpath):
    """The lines of the game's lists: every key typed in a line's place
    (fit=PLACE, or measured as the box of one: FONT,CELLS,LINES those of
    the place, the text wrapped over several lines) or measured as the
    opening's captions, and every key a says line names. A box of one line
    is no place's own: labels share it (a dossier's facts measure as an
    answer)."""
    rows = [raw.split("#", 1)[0].split() for raw in pathlib.Path(manifestpath).read_text(encoding="utf-8").splitlines()]
    fits = {f"fit={p}" for p in LINEPLACES | set(linepictures.CAPTIONFITS)}
    fits |= {f"fit={','.join(w[4:7])}" for w in rows
             if len(w) >= 7 and w[0] == "place" and w[1] in LINEPLACES and w[6] != "1"}
    keys = set()
    for words in rows:
        if len(words) > 1 and words[0] == "key" and fits & set(words):
            keys |= {w for w in words[1:] if "=" not in w}
        elif len(words) > 1 and words[0] == "says":
            keys.add(words[1])
    return keys


def needs(rows, verdicts):
    """The entries shown that need a look, each with why."""
    judged = {}
    for key, language, frame in verdicts:
        judged.setdefault((key, language), []).append(frame)
    out = []
    for (key, language, frame), (text, where, png) in sorted(rows.items()):
        verdict = verdicts.get((key, language, frame))
        if verdict is None:
            others = judged.get((key, language), [])
            gone = [f for f in others if (key, language, f) not in rows]
            why = (f"its frame changed since judged (was {', '.join(gone)})" if gone else
                   f"no verdict on this frame (the line judged on {', '.join(others)})" if others else "no verdict")
        elif verdict[0] != text:
            why = f"its words changed since judged (were {verdict[0]}, now {text})"
        elif verdict[1] != VERDICT:
            why = f"the verdict is {verdict[1]!r}, not {VERDICT!r}"
        else:
            continue
        out.append(((key, language, frame), where, png, why))
    return out


def check(verdictpath, manifestpath, indexpath, part=False):
    """The faults of the rows against the verdicts and the game's lines:
    (faults of the files, entries needing a look, lines not shown)."""
    rows, faults = readrows(indexpath)
    verdicts, verdictfaults = readverdicts(verdictpath)
    faults += verdictfaults
    looks = [f"{key} ({language}, frame {frame}, {where}): {why}; see {png}"
             for (key, language, frame), where, png, why in needs(rows, verdicts)]
    unshown = []
    if not part:
        looks += [f"{key} ({language}, frame {frame}): a verdict on a frame the gallery no longer shows"
                  for key, language, frame in sorted(set(verdicts) - set(rows))]
        shown = {key for key, _, _ in rows}
        unshown = [f"{key}: a line of the game's lists that no frame of the gallery shows"
                   for key in sorted(gamelines(manifestpath) - shown)]
    return faults, looks, unshown


def todo(verdictpath, indexpath, text=None):
    """The entries needing a look, as lines."""
    rows, _ = readrows(indexpath)
    verdicts, _ = readverdicts(verdictpath)
    folder = pathlib.Path(indexpath).resolve().parent
    return [f"{':'.join(entry)} {where} {folder / png}  # {why}"
            for entry, where, png, why in needs(rows, verdicts)
            if text is None or any(text in w for w in (":".join(entry), where, png))]


def seen(verdictpath, indexpath, entries):
    """The verdict file with "seen" recorded for the entries; faults for an
    entry the index does not show."""
    rows, faults = readrows(indexpath)
    part = partial(indexpath)
    verdicts, verdictfaults = readverdicts(verdictpath)
    if faults or verdictfaults:
        return faults + verdictfaults
    for entry in entries:
        parts = tuple(entry.split(":"))
        if parts not in rows:
            faults.append(f"{entry}: not an entry the gallery's index shows")
            continue
        key, language, frame = parts
        # A whole index: the line's frames it no longer shows are gone.
        for old in [v for v in verdicts if v[:2] == (key, language) and v not in rows and not part]:
            del verdicts[old]
        verdicts[parts] = (rows[parts][0], VERDICT)
    if faults:
        return faults
    lines = [" ".join(entry + verdict) for entry, verdict in sorted(verdicts.items())]
    pathlib.Path(verdictpath).write_text("".join(line + "\n" for line in lines), encoding="utf-8")
    return []


def main(argv):
    command = argv[1] if len(argv) > 1 else ""
    if command == "plan" and len(argv) == 4:
        plan, faults = playlevels(argv[2], argv[3])
        for line in plan.lines():
            print(line)
        for fault in faults:
            print(f"fault {fault}")
        return 1 if faults else 0
    flags = [a for a in argv[2:] if a.startswith("--")]
    if command == "check" and len(argv) - len(flags) == 5 and set(flags) <= {"--part"}:
        files = [a for a in argv[2:] if not a.startswith("--")]
        faults, looks, unshown = check(*files, part="--part" in flags)
        for fault in faults + looks + unshown:
            print(fault)
        return 1 if faults or looks or unshown else 0
    if command == "todo" and len(argv) in (4, 5):
        for line in todo(argv[2], argv[3], argv[4] if len(argv) == 5 else None):
            print(line)
        return 0
    if command == "seen" and len(argv) >= 5:
        entries = argv[4:] if argv[4:] != ["-"] else [l.split()[0] for l in sys.stdin if l.split()]
        faults = seen(argv[2], argv[3], entries)
        for fault in faults:
            print(fault, file=sys.stderr)
        return 1 if faults else 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
