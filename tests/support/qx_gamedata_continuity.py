#!/usr/bin/env python3
"""Who is there and what has changed holds from line to line.

Usage: qx_gamedata_continuity.py TOOL MANIFEST ROOT DRAWN

The levels' code (ROOT/sources/levels/ge_zerlan*.cpp, with their headers
and the level kit's) is played on every way a player can go through it
(qx_gamedata_levelplay.py): each dialogue line, each caption typed over
the story's pictures and each time the scene's pages are shown comes in
the order the player meets it. What a scene holds is followed along:

- a scene is a full-screen page (its place), with the smaller pages loaded
  over it while it stands (a door drawn open, a person waiting, a thing
  to take);
- the people its picture and its pages show are there, and so is anyone a
  line's picture shows standing in the place (a picture of the same view:
  the place's things drawn where its picture draws them); they stay until
  a page that showed them is taken away or a line says they are gone
  (says ... gone=PERSON), and once gone they come back only with a page
  that shows them or a line they say themselves;
- a state a line gives a thing (says KEY THING:STATE) or a page loaded over
  the scene shows it in, holds from then on; a thing whose page is taken
  away, or that a line says is gone, is gone;
- a cut scene runs from one time the player may act (click the page,
  answer a question, look at a close-up) to the next: the pictures its
  lines and captions stand over, in order, and what the story changes
  between them (states lines give, pages loaded and taken away).

Faults, one a line:
- a line over a picture of the place, or the place's pages shown, without
  someone who is there, or with someone who has gone (but the speaker);
- a line's picture or the pages shown with a thing in another state than
  the one it has been given (a thing drawn with no state, the same either
  way, is in any), or a picture of the place or its pages shown with a
  thing that is gone;
- a line of a level's code that no way through the level meets (the play
  missed it: what it says is never checked);
- a picture of a cut scene that draws a place otherwise than the last
  picture of it the cut scene showed (the same view: things of the place
  at the same spots; not two views of one page, drawn from its one
  description): a thing left out, moved or added, unless the story
  changed it between them; people come, go and move, and so does what
  they hold.

What the pictures show comes from the generator (TOOL --list MANIFEST:
"shows FILE THING[:STATE] ...") and where it draws things and people from
DRAWN, the record beside the archive (morvatin.drawn.txt: "person FILE
NAME ...", "thing FILE THING[:STATE] X1 Y1 X2 Y2"); DRAWN may be --draw:
the data set is drawn into a temporary folder first (for small
manifests). Who speaks a line is the person its portrait shows.
Exits 1 when there is a fault.
"""
import pathlib
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import qx_gamedata_levelcode as levelcode  # noqa: E402
import qx_gamedata_levelplay as levelplay  # noqa: E402
import qx_gamedata_linepictures as linepictures  # noqa: E402

# The level kit every level uses: always the game's own.
KIT = pathlib.Path(__file__).resolve().parents[2] / "sources/levels/ge_levelkit.hpp"
# The plain tables a level may share with the minigames, read when it
# includes them.
SHARED = [pathlib.Path(__file__).resolve().parents[2] / "sources/minigames/ge_minigame_places.hpp"]
# Two pictures show the same view of a place when at least this many of the
# place's things stand in both at the same spot (boxes sharing this much).
SAMEVIEW, SAMESPOT = 2, 0.5


class Pictures:
    """What each picture shows: things with their states, people, the
    boxes of its things and those of the people among them (figures)."""

    def __init__(self, shows, drawnpath, speakers):
        self.shows = shows
        self.speakers = speakers  # portrait picture: the person it shows
        self.people, self.boxes, self.figures = {}, {}, {}
        for line in pathlib.Path(drawnpath).read_text(encoding="utf-8").splitlines():
            words = line.split()
            if words[:1] == ["person"] and words[-1] == "-":
                # Someone seen in a photo, a painting or on a screen is
                # not there: only people drawn as such come and go.
                self.people.setdefault(words[1], set()).add(words[2])
            elif words[:1] == ["thing"]:
                box = tuple(int(v) for v in words[3:7])
                self.boxes.setdefault(words[1], []).append((words[2].split(":")[0], box))
                if words[7:] == ["person"]:
                    self.figures.setdefault(words[1], set()).add(box)
        self.everyone = set().union(*self.people.values()) if self.people else set()
        self.views = {}

    def persons(self, picture):
        return self.people.get(picture, set())

    def states(self, picture):
        """{thing: {states shown}} of its things, people left out."""
        found = {}
        for entry in self.shows.get(picture, []):
            thing, _, state = entry.partition(":")
            if thing not in self.everyone:
                found.setdefault(thing, set()).add(state)
        return found

    def sameview(self, picture, place, spread=False):
        """Does the picture show the place as its own picture does? spread:
        things as wide as the picture (a ground, a sky) tell nothing."""
        if picture == place:
            return True
        key = (picture, place, spread)
        if key not in self.views:
            def telling(b):
                return b[0] not in self.everyone and not (spread and wide(b[1]))
            theirs = [b for b in self.boxes.get(place, []) if telling(b)]
            mine = [b for b in self.boxes.get(picture, []) if telling(b)]
            shared = 0
            for name, box in theirs:
                for other in mine:
                    if other[0] == name and share(box, other[1]) >= SAMESPOT:
                        mine.remove(other)
                        shared += 1
                        break
            self.views[key] = shared >= SAMEVIEW
        return self.views[key]


def held(box, person):
    """Does a thing lie mostly over a person (held, worn, at their hands)?"""
    inter = (max(0, min(box[2], person[2]) - max(box[0], person[0])) *
             max(0, min(box[3], person[3]) - max(box[1], person[1])))
    return inter * 2 >= (box[2] - box[0]) * (box[3] - box[1])


def wide(box):
    """A thing spread across the whole picture's width (a ground, a sky)."""
    return box[0] <= 0 and box[2] >= 1024


def contradicts(shown, state):
    """A thing drawn in states other than the one it has: a drawing that
    gives it no state (one of its kind, drawn the same either way) does
    not."""
    return state not in shown and "" not in shown


def spot(box):
    return "(%d,%d)-(%d,%d)" % box


def share(a, b):
    """The area two boxes share over the area they cover together."""
    inter = max(0, min(a[2], b[2]) - max(a[0], b[0])) * max(0, min(a[3], b[3]) - max(a[1], b[1]))
    union = (a[2] - a[0]) * (a[3] - a[1]) + (b[2] - b[0]) * (b[3] - b[1]) - inter
    return inter / union if union else 0


class Scene:
    """What a scene holds at a moment (kept in the run's state, so frozen):
    who is there and since when, the states given, the things gone."""
    __slots__ = ("present", "states", "gone")

    def __init__(self, present, states, gone):
        self.present, self.states, self.gone = present, states, gone

    def key(self):
        return tuple(tuple(sorted(d.items())) for d in (self.present, self.states, self.gone))

    def __eq__(self, other):
        return isinstance(other, Scene) and self.key() == other.key()

    def __hash__(self):
        return hash(self.key())


class Observer(levelplay.Listener):
    """Follows the scenes of one level's runs and finds the faults."""

    def __init__(self, manifest, pictures, pages, faults, views=None):
        self.manifest, self.pictures, self.pages, self.faults = manifest, pictures, pages, faults
        self.views = views or {}
        self.met = set()
        self.count = 0

    # -- the scene's pages --
    def place(self, env):
        """The scene standing (the last full-screen page loaded) and the
        pages loaded over it since."""
        pages = list(env.pages)
        for i in range(len(pages) - 1, -1, -1):
            if self.full(pages[i]):
                return pages[i], [p for p in pages[i + 1:] if not self.full(p)]
        return None, []

    def full(self, page):
        entry = self.pages.get(page)
        return entry is not None and entry[1] >= 1024 and entry[2] >= 768

    def picture(self, page):
        entry = self.pages.get(page)
        return entry[0] if entry else None

    @staticmethod
    def scenes(env):
        """The run's scenes by page: what its world remembers."""
        return dict(env.world[0]) if env.world else {}

    @staticmethod
    def cut(env):
        """The pictures the cut scene running has shown, in order: {picture:
        the names the story has changed since it showed it}."""
        return dict(env.world[1]) if env.world else {}

    def store(self, env, scenes=None, cut=None):
        """The scenes and the cut scene as a run's world (frozen, so that
        runs compare); what is not given stays as it was."""
        scenes = self.scenes(env) if scenes is None else scenes
        cut = self.cut(env) if cut is None else cut
        return (tuple(sorted(scenes.items())), tuple(cut.items()))

    def changed(self, env, names):
        """The cut scene once the story has changed these things or people:
        the pictures it showed before may draw them otherwise."""
        return {picture: since | names for picture, since in self.cut(env).items()}

    def displayed(self, env):
        """What the scene's pages show: people, and each thing's states
        (a page over the picture showing a thing in its own state)."""
        place, over = self.place(env)
        people = set(self.pictures.persons(self.picture(place)))
        states = {t: set(s) for t, s in self.pictures.states(self.picture(place)).items()}
        for page in over:
            people |= self.pictures.persons(self.picture(page))
            for thing, shown in self.pictures.states(self.picture(page)).items():
                states[thing] = set(shown)
        return people, states

    # -- the play's events --
    def loaded(self, env, where, page):
        scenes = self.scenes(env)
        picture = self.picture(page)
        cut = self.changed(env, self.pictures.persons(picture) | set(self.pictures.states(picture)))
        if self.full(page):
            scenes[page] = Scene({p: page for p in self.pictures.persons(self.picture(page))}, {}, {})
            return self.store(env, scenes, cut)
        place, _ = self.place(env)
        if place not in scenes:
            return self.store(env, cut=cut)
        s = scenes[place]
        present, states, gone = dict(s.present), dict(s.states), dict(s.gone)
        for person in self.pictures.persons(self.picture(page)):
            present.setdefault(person, page)
            gone.pop(person, None)
        for thing, shown in self.pictures.states(self.picture(page)).items():
            gone.pop(thing, None)
            given = [st for st in shown if st]
            if len(given) == 1:
                states[thing] = (given[0], page)
        scenes[place] = Scene(present, states, gone)
        return self.store(env, scenes, cut)

    def unloaded(self, env, where, page):
        scenes = self.scenes(env)
        picture = self.picture(page)
        cut = self.changed(env, self.pictures.persons(picture) | set(self.pictures.states(picture)))
        if page in scenes:
            del scenes[page]
            return self.store(env, scenes, cut)
        place, _ = self.place(env)
        if place not in scenes:
            return self.store(env, cut=cut)
        # What the page alone showed leaves with it.
        people, states = self.displayed(env)
        s = scenes[place]
        present, kept, gone = dict(s.present), dict(s.states), dict(s.gone)
        for person in self.pictures.persons(self.picture(page)) - people:
            present.pop(person, None)
            gone[person] = page
        for thing in set(self.pictures.states(self.picture(page))) - set(states):
            kept.pop(thing, None)
            gone[thing] = page
        scenes[place] = Scene(present, kept, gone)
        return self.store(env, scenes, cut)

    def line(self, env, where, key, portrait, background):
        speaker = self.pictures.speakers.get(f"bitmaps/{portrait}.lmd")
        return self.read(env, where, key, (f"bitmaps/{background}.lmd",), speaker)

    def caption(self, env, where, key, pictures):
        return self.read(env, where, key, tuple(pictures), None)

    def read(self, env, where, key, pictures, speaker):
        """A line over its pictures: what the scene holds must hold there;
        then what the line says holds from it on."""
        self.met.add(key)
        self.count += 1
        seen, _, _ = self.manifest.says.get(key, ([], [], None))
        named = {thing for thing, _ in seen}
        over = " + ".join(pictures)
        at = f"{where}: line {key} over {over}"
        cut = self.alike(env, at, pictures, {thing for thing, state in seen if state})
        scenes = self.scenes(env)
        place, _ = self.place(env)
        scene = scenes.get(place)
        if scene is None:
            return self.store(env, cut=cut)
        view = [p for p in pictures if self.pictures.sameview(p, self.picture(place))]
        people = set().union(*(self.pictures.persons(p) for p in pictures))
        shown = {}
        for p in pictures:
            for thing, states in self.pictures.states(p).items():
                shown.setdefault(thing, set()).update(states)
        if view:
            for person, since in sorted(scene.present.items()):
                if person not in people and person not in named:
                    self.faults.append(f"{at}: {person}, there since {since}, is not in the picture")
            for thing, since in sorted(scene.gone.items()):
                if (thing in shown or thing in people) and thing not in named and thing != speaker:
                    self.faults.append(f"{at} shows {thing}, gone since {since}")
        for thing, (state, since) in sorted(scene.states.items()):
            if thing in shown and thing not in named and contradicts(shown[thing], state):
                now = " or ".join(s or "stateless" for s in sorted(shown[thing]))
                self.faults.append(f"{at} shows {thing} {now}; it is {state} since {since}")
        # What the line says holds from now on.
        present, states, gone = dict(scene.present), dict(scene.states), dict(scene.gone)
        for thing, state in seen:
            if state == linepictures.GONE:
                present.pop(thing, None)
                states.pop(thing, None)
                gone[thing] = f"line {key}"
            elif state:
                states[thing] = (state, f"line {key}")
                gone.pop(thing, None)
        if view:
            for person in people:
                # Someone gone who is back in the picture without a word is
                # the fault above, not a return.
                if person in gone and person != speaker:
                    continue
                present.setdefault(person, f"line {key}")
                gone.pop(person, None)
        scenes[place] = Scene(present, states, gone)
        return self.store(env, scenes, cut)

    def alike(self, env, at, pictures, given):
        """The pictures a line or caption stands over, held to those the cut
        scene showed before (no click between): a picture of the same place
        (the same view: its things at the same spots) draws it as the last
        one before it did, each thing where the other has it, but what the
        story changed between them. The cut scene with them."""
        cut = self.cut(env)
        for picture in pictures:
            # The last picture of the same place before it; two views of
            # one page are drawn from its one description.
            for before, since in reversed(cut.items()):
                if before != picture and self.pictures.sameview(picture, before, True):
                    if self.views.get(picture, picture) != self.views.get(before, before):
                        self.faults += self.differ(at, picture, before, since | given)
                    break
        for picture in pictures:
            cut.pop(picture, None)
            cut[picture] = frozenset()
        # What the line says changes from now on: the pictures after it may
        # draw it otherwise than those before, its own included.
        return {p: since | given for p, since in cut.items()}

    def differ(self, at, picture, before, changed):
        """Where a picture draws its place otherwise than one shown before
        it: its things, each where the other has it. People come, go and
        move as the story has them, and so does what they hold; a drawing
        one of whose things the story changed (a chest opened: its lid
        raised, what it holds) is drawn anew."""
        faults = []
        mine, theirs = self.pictures.boxes.get(picture, []), self.pictures.boxes.get(before, [])
        anew = {box for name, box in mine + theirs if name in changed}
        free = set(changed)
        for drawn, boxes in ((picture, mine), (before, theirs)):
            people = self.pictures.figures.get(drawn, set())
            free |= {name for name, box in boxes if box in anew or any(held(box, p) for p in people)}
        mine = [b for b in mine if b[0] not in free]
        theirs = [b for b in theirs if b[0] not in free]
        left = list(mine)
        missing = []
        for name, box in theirs:
            match = next((m for m in left if m[0] == name and share(m[1], box) >= SAMESPOT), None)
            if match is None:
                missing.append((name, box))
            else:
                left.remove(match)
        for name, box in missing:
            moved = next((m for m in left if m[0] == name), None)
            if moved is not None:
                left.remove(moved)
                faults.append(f"{at} draws {name} at {spot(moved[1])}, where {before}, shown before it without a "
                              f"click, has it at {spot(box)}")
            else:
                faults.append(f"{at} leaves out {name}, which {before}, shown before it without a click, draws at "
                              f"{spot(box)}")
        for name, box in left:
            faults.append(f"{at} draws {name} at {spot(box)}, which {before}, shown before it without a click, "
                          f"does not")
        return faults

    def looked(self, env, where, clicked):
        """A wait: the screens hold what the lines before left there."""
        return None

    def zoomed(self, env, where, stack):
        """A close-up's modal page: a part of the place seen close, which
        says nothing of who is in the rest of it. The player looks at it
        until they click: the cut scene before it ends there."""
        return self.store(env, cut={})

    def asked(self, env, where, background, speakers):
        """A question: the player chooses; the cut scene before it ends."""
        return self.store(env, cut={})

    def free(self, env, where):
        """The player free to click the page: the cut scene before ends."""
        return self.store(env, cut={}) if self.cut(env) else None

    def shown(self, env, where):
        """The scene's pages shown between the lines: the cut scene before
        ends, the player back on the page."""
        scenes = self.scenes(env)
        place, _ = self.place(env)
        scene = scenes.get(place)
        world = self.store(env, cut={})
        if scene is None:
            return world
        people, states = self.displayed(env)
        at = f"{where}: {place} shown"
        for person, since in sorted(scene.present.items()):
            if person not in people:
                self.faults.append(f"{at} without {person}, there since {since}")
        for thing, since in sorted(scene.gone.items()):
            if thing in states or thing in people:
                self.faults.append(f"{at} with {thing}, gone since {since}")
        for thing, (state, since) in sorted(scene.states.items()):
            if thing in states and contradicts(states[thing], state):
                now = " or ".join(s or "stateless" for s in sorted(states[thing]))
                self.faults.append(f"{at} with {thing} {now}; it is {state} since {since}")
        return world


def readspeakers(path):
    """{portrait picture: the person it shows}."""
    speakers = {}
    for raw in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        words = shlex.split(raw, comments=True)
        options = dict(w.split("=", 1) for w in words[1:] if "=" in w)
        if words[:1] == ["picture"] and options.get("role") == "portrait":
            speakers[words[1]] = options.get("shape", "")
    return speakers


def readviews(path):
    """{picture: the name of the page whose place it shows}: the pages'
    pictures, the views and the close-up pages' backgrounds drawn from
    another page."""
    views = {}
    for raw in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        words = shlex.split(raw, comments=True)
        options = dict(w.split("=", 1) for w in words[1:] if "=" in w)
        if words[:1] == ["picture"] and options.get("role") == "view" and options.get("shape"):
            views[words[1]] = options["shape"].split()[0]
        elif words[:1] == ["page"]:
            # A page's own picture is its place; a close-up page's, the
            # place it views.
            views.setdefault("bitmaps/" + words[3], options["view"].split()[0] if options.get("view") else words[2])
    return views


def readpages(path):
    """{page: (background picture, width, height)} and {page: zone names}."""
    pages, zones, current = {}, {}, None
    for raw in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        words = raw.split()
        if words[:1] == ["page"]:
            current = words[1]
            pages[current] = ("bitmaps/" + words[3], int(words[4]), int(words[5]))
            zones[current] = set()
        elif words[:1] == ["zone"] and current:
            zones[current].add(words[1])
    return pages, zones


def levels(root):
    """(where, program, entries) of every level under ROOT: its source, its
    header and the kit's; the entries are its class's constructor and the
    free functions named after it that take nothing (a prologue)."""
    found = []
    for source in sorted(pathlib.Path(root, "sources/levels").glob("ge_zerlan*.cpp")):
        program = levelcode.Program()
        text = source.read_text(encoding="utf-8")
        shared = [p for p in SHARED if f'#include "{p.name}"' in text]
        for path in [KIT] + shared + [source.with_suffix(".hpp"), source]:
            if path.exists():
                levelcode.read(program, path.read_text(encoding="utf-8"), str(path.relative_to(path.parents[2])))
        entries = sorted(program.classes)
        entries += sorted(name for name, fs in program.functions.items()
                          if any(name.startswith(c + "_") for c in program.classes)
                          and any(f.owner is None and not f.params for f in fs))
        found.append((str(source.relative_to(root)), source, program, entries))
    return found


def main(argv):
    tool, manifestpath, root, drawnpath = argv[1:5]
    manifest = linepictures.Manifest(manifestpath)
    shows = linepictures.readshows(tool, manifestpath)
    with tempfile.TemporaryDirectory() as work:
        if drawnpath == "--draw":
            subprocess.run([tool, manifestpath, f"{work}/data", f"{work}/data.dat"], check=True, capture_output=True)
            drawnpath = f"{work}/data.drawn.txt"
        pictures = Pictures(shows, drawnpath, readspeakers(manifestpath))
    pages, zones = readpages(manifestpath)
    views = readviews(manifestpath)
    faults, met, played = [], 0, 0
    for where, source, program, entries in levels(root):
        observer = Observer(manifest, pictures, pages, faults, views)
        player = levelplay.Player(program, observer, lambda page: zones.get(page, set()), manifest.pictures, where)
        try:
            for entry in entries:
                player.play(entry)
        except (levelplay.Stop, levelcode.SourceError) as e:
            faults.append(f"{e}: the play stops there")
            continue
        text = linepictures.uncomment(source.read_text(encoding="utf-8"))
        keys = {k for k, _ in linepictures.dialoguelines(text)} | {k for k, _ in linepictures.captions(text, manifest)}
        for key in sorted(keys - observer.met):
            faults.append(f"{where}: line {key}: no way through the level meets it")
        met += len(observer.met & keys)
        played += observer.count
    for fault in dict.fromkeys(faults):
        print(fault)
    print(f"{met} lines followed through the levels, met {played} times on every way through them")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
