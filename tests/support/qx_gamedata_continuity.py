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
  away, or that a line says is gone, is gone.

Faults, one a line:
- a line over a picture of the place, or the place's pages shown, without
  someone who is there, or with someone who has gone (but the speaker);
- a line's picture or the pages shown with a thing in another state than
  the one it has been given (a thing drawn with no state, the same either
  way, is in any), or a picture of the place or its pages shown with a
  thing that is gone;
- a line of a level's code that no way through the level meets (the play
  missed it: what it says is never checked).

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
    """What each picture shows: things with their states, people, and the
    boxes of its things."""

    def __init__(self, shows, drawnpath, speakers):
        self.shows = shows
        self.speakers = speakers  # portrait picture: the person it shows
        self.people, self.boxes = {}, {}
        for line in pathlib.Path(drawnpath).read_text(encoding="utf-8").splitlines():
            words = line.split()
            if words[:1] == ["person"] and words[-1] == "-":
                # Someone seen in a photo, a painting or on a screen is
                # not there: only people drawn as such come and go.
                self.people.setdefault(words[1], set()).add(words[2])
            elif words[:1] == ["thing"]:
                self.boxes.setdefault(words[1], []).append((words[2].split(":")[0],
                                                            tuple(int(v) for v in words[3:7])))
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

    def sameview(self, picture, place):
        """Does the picture show the place as its own picture does?"""
        if picture == place:
            return True
        key = (picture, place)
        if key not in self.views:
            theirs = [b for b in self.boxes.get(place, []) if b[0] not in self.everyone]
            mine = [b for b in self.boxes.get(picture, []) if b[0] not in self.everyone]
            shared = 0
            for name, box in theirs:
                for other in mine:
                    if other[0] == name and share(box, other[1]) >= SAMESPOT:
                        mine.remove(other)
                        shared += 1
                        break
            self.views[key] = shared >= SAMEVIEW
        return self.views[key]


def contradicts(shown, state):
    """A thing drawn in states other than the one it has: a drawing that
    gives it no state (one of its kind, drawn the same either way) does
    not."""
    return state not in shown and "" not in shown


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

    def __init__(self, manifest, pictures, pages, faults):
        self.manifest, self.pictures, self.pages, self.faults = manifest, pictures, pages, faults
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
        return dict(env.world or ())

    @staticmethod
    def store(scenes):
        """The scenes as a run's world (frozen, so that runs compare)."""
        return tuple(sorted(scenes.items()))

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
        if self.full(page):
            scenes[page] = Scene({p: page for p in self.pictures.persons(self.picture(page))}, {}, {})
            return self.store(scenes)
        place, _ = self.place(env)
        if place not in scenes:
            return None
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
        return self.store(scenes)

    def unloaded(self, env, where, page):
        scenes = self.scenes(env)
        if page in scenes:
            del scenes[page]
            return self.store(scenes)
        place, _ = self.place(env)
        if place not in scenes:
            return None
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
        return self.store(scenes)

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
        scenes = self.scenes(env)
        place, _ = self.place(env)
        scene = scenes.get(place)
        if scene is None:
            return None
        seen, _, _ = self.manifest.says.get(key, ([], [], None))
        named = {thing for thing, _ in seen}
        view = [p for p in pictures if self.pictures.sameview(p, self.picture(place))]
        people = set().union(*(self.pictures.persons(p) for p in pictures))
        shown = {}
        for p in pictures:
            for thing, states in self.pictures.states(p).items():
                shown.setdefault(thing, set()).update(states)
        over = " + ".join(pictures)
        at = f"{where}: line {key} over {over}"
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
        return self.store(scenes)

    def looked(self, env, where, clicked):
        """A wait: the screens hold what the lines before left there."""
        return None

    def zoomed(self, env, where, stack):
        """A close-up's modal page: a part of the place seen close, which
        says nothing of who is in the rest of it."""
        return None

    def shown(self, env, where):
        """The scene's pages shown between the lines."""
        scenes = self.scenes(env)
        place, _ = self.place(env)
        scene = scenes.get(place)
        if scene is None:
            return None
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
        return None


def readspeakers(path):
    """{portrait picture: the person it shows}."""
    speakers = {}
    for raw in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        words = shlex.split(raw, comments=True)
        options = dict(w.split("=", 1) for w in words[1:] if "=" in w)
        if words[:1] == ["picture"] and options.get("role") == "portrait":
            speakers[words[1]] = options.get("shape", "")
    return speakers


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
    faults, met, played = [], 0, 0
    for where, source, program, entries in levels(root):
        observer = Observer(manifest, pictures, pages, faults)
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
