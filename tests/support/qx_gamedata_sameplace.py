#!/usr/bin/env python3
"""A line's picture is the place the player stands in, as it is then.

Usage: qx_gamedata_sameplace.py TOOL MANIFEST ROOT DRAWN

Each place of a level is described once, by its page; the pictures its
lines stand over are views of that page (role=view), drawn from the same
description in the state the story holds (qx_gamedata_views.h). The
levels' code is played on every way a player can go through it
(qx_gamedata_levelplay.py), the scene followed as
qx_gamedata_continuity.py follows it: who is there, the states lines and
pages gave things, what is gone. For every dialogue line met while the
player stands on a page, the things and people the generator drew in the
line's picture (DRAWN, the record beside the archive) are held against
those the screen shows then: the page's picture and the pages laid over
it, each where the game shows it (centred, moved by its offset), seen
through the picture's zoom when it is a close-up (clipped to it). A
question asked there is answered over a view of that page, held the
same way.

Faults, one a line:
- a thing or person of the screen the picture leaves out, unless it is
  gone (a page taken away, a line saying so);
- a thing drawn in another state than the screen's, unless a line or a
  page gave it that state (the line itself included), or a person in
  another pose whom the line puts something in the hands of;
- a thing or person drawn elsewhere than the screen has it (moved, or
  drawn where the screen has nothing of it), unless the line names it
  or puts it in someone's hands (what the words bring in; a question's
  words are those of its answers);
- a picture behind a line, or the screen the scene's pages make, that
  draws one person twice (outside a painting or a photo), or draws a
  thing of a page laid over the scene a second time, away from where the
  scene draws it;
- a question over a picture that is no view of the page the player stands
  on, or over a view without the people the zone clicked names (someone
  of the place when it names none).

What the pictures show comes from the generator (TOOL --list MANIFEST);
DRAWN may be --draw: the data set is drawn into a temporary folder first
(for small manifests). Exits 1 when there is a fault.
"""
import pathlib
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import qx_gamedata_continuity as continuity  # noqa: E402
import qx_gamedata_levelcode as levelcode  # noqa: E402
import qx_gamedata_levelplay as levelplay  # noqa: E402
import qx_gamedata_linepictures as linepictures  # noqa: E402
import qx_gamedata_whereabouts as whereabouts  # noqa: E402

SCREEN = (0, 0, 1024, 768)
# The way back out of a close-up is a control drawn on its page, not a
# thing of the place.
CONTROLS = {"returnarrow", "back"}
# Two boxes are one place when each edge is within this many pixels, and
# this share of the box's size (a drawing zoomed keeps its strokes' own
# widths).
NEAR, SHARE = 3, 0.04


class Drawn:
    """Where each picture put what it shows: its things [(name, state,
    box, first, person)], first when the thing is what its drawing is of (not the
    other things it shows: a painting's subject, a door's wall, what a
    person wears), and the
    people drawn as such, outside a photo or a painting [(name, box)]."""

    def __init__(self, path):
        self.things, self.people = {}, {}
        last = None
        for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
            w = line.split()
            if w[0] == "thing" and w[2] not in CONTROLS:
                # A person standing whole is drawn so whether a pose says
                # so or not.
                name, _, state = w[2].partition(":")
                state = "" if state == "figure" else state
                box = tuple(int(v) for v in w[3:7])
                person = w[7:] == ["person"]
                self.things.setdefault(w[1], []).append((name, state, box, last != (w[1], box) and not person, person))
                last = (w[1], box)
            elif w[0] == "person" and w[-1] == "-":
                self.people.setdefault(w[1], []).append((w[2], tuple(int(v) for v in w[4:8])))


class Layout:
    """Where the manifest has things shown: places {page: (x, y)} where the
    game shows each page; zooms {picture: (zoom, w, h)} of the views
    (pictures and close-up pages' backgrounds); of {view picture: the page
    whose place it shows}; viewed, the pages whose place some view shows;
    sights {picture: (place's page name, zoom)} of the views; laid {close-up
    page: the pages its view lays over the place}; named {(page, zone): the
    names its object gives}."""

    def __init__(self, path):
        self.places, self.zooms, self.of, self.named, self.sights = {}, {}, {}, {}, {}
        names, viewed, laid, page = {}, set(), {}, None
        for raw in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
            words = shlex.split(raw, comments=True)
            options = dict(w.split("=", 1) for w in words[1:] if "=" in w)
            view = None
            if words[:1] == ["page"]:
                w, h = int(words[4]), int(words[5])
                dx, dy = (int(v) for v in options.get("offset", "0,0").split(","))
                page = words[1]
                self.places[page] = ((1024 - w) // 2 + dx, (768 - h) // 2 + dy)
                names[words[2]] = page
                view = options.get("view")
                if view is not None:
                    # A close-up page is a place of its own, drawn from another.
                    self.zooms["bitmaps/" + words[3]] = (zoomof(view), w, h)
                    viewed.add(words[2])
                    laid[page] = [w[1:] for w in view.split() if w.startswith("+")]
            elif words[:1] == ["picture"] and options.get("role") == "view":
                view = options.get("shape", "")
                self.zooms[words[1]] = (zoomof(view), int(words[2]), int(words[3]))
                if view:
                    self.of[words[1]] = view.split()[0]
            elif words[:1] == ["zone"] and page and "object" in options:
                self.named[(page, words[1])] = {n.partition(":")[0] for n in options["object"].split("+")}
            if view:
                viewed.add(view.split()[0])
                self.sights[("bitmaps/" + words[3]) if words[0] == "page" else words[1]] = (view.split()[0],
                                                                                              zoomof(view))
        self.of = {picture: names[n] for picture, n in self.of.items() if n in names}
        self.viewed = {names[n] for n in viewed if n in names}
        self.laid = {page: [names[n] for n in over if n in names] for page, over in laid.items()}


def zoomof(shape):
    for word in shape.split():
        if word.startswith("zoom="):
            return tuple(float(v) for v in word[5:].split(","))
    return SCREEN


def seen(box, zoom, w, h):
    """The box as a picture of w x h showing the zoomed part of the screen
    has it, clamped to the picture, and whether the picture's edge cuts
    it; None when it falls outside."""
    sx, sy = w / (zoom[2] - zoom[0]), h / (zoom[3] - zoom[1])
    whole = ((box[0] - zoom[0]) * sx, (box[1] - zoom[1]) * sy, (box[2] - zoom[0]) * sx, (box[3] - zoom[1]) * sy)
    x1, y1, x2, y2 = max(0, whole[0]), max(0, whole[1]), min(w, whole[2]), min(h, whole[3])
    cut = (x1, y1, x2, y2) != whole
    return ((x1, y1, x2, y2), cut) if x2 > x1 and y2 > y1 else None


def near(a, b):
    tolerance = NEAR + SHARE * max(a[2] - a[0], a[3] - a[1], b[2] - b[0], b[3] - b[1])
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def covers(a, b):
    """Does one box lie mostly over the other (a thing drawn over itself
    in another state)?"""
    ix = max(0, min(a[2], b[2]) - max(a[0], b[0]))
    iy = max(0, min(a[3], b[3]) - max(a[1], b[1]))
    smaller = min((a[2] - a[0]) * (a[3] - a[1]), (b[2] - b[0]) * (b[3] - b[1]))
    return smaller > 0 and ix * iy >= smaller / 2


def once(things):
    """The things as the eye takes them: a thing drawn over itself, as it
    is, at one place (a hiding place a page over the scene shows closed
    where the scene draws it) is one thing there. People stay as drawn."""
    kept = []
    for t in things:
        if t[-1] or not any(k[0] == t[0] and k[1] == t[1] and not k[-1] and covers(k[2], t[2]) for k in kept):
            kept.append(t)
    return kept


def show(box):
    return "(%d,%d)-(%d,%d)" % tuple(round(v) for v in box)


class Observer(continuity.Observer):
    """Follows the scenes as the continuity check does (its own faults are
    not this check's) and holds each line's picture against the screen."""

    def __init__(self, manifest, pictures, pages, drawn, layout, faults, relations):
        super().__init__(manifest, pictures, pages, [])
        self.drawn, self.found = drawn, faults
        self.relations = relations
        self.layout = layout
        self.places, self.zooms, self.viewed = layout.places, layout.zooms, layout.viewed
        self.sights, self.laid = layout.sights, layout.laid
        self.lines = self.questions = 0

    def screen(self, env):
        """What the screen shows: its things [(name, state, box, first,
        page)] and people [(name, box, page)], of the scene's picture and
        the pages over it, in screen units."""
        place, over = self.place(env)
        things, people = [], []
        for page in [place] + over:
            x, y = self.places.get(page, (0, 0))
            picture = self.picture(page)
            for name, state, box, first, person in self.drawn.things.get(picture, []):
                things.append((name, state, (box[0] + x, box[1] + y, box[2] + x, box[3] + y), first, page, person))
            for name, box in self.drawn.people.get(picture, []):
                people.append((name, (box[0] + x, box[1] + y, box[2] + x, box[3] + y), page))
        return once(self.taken(env, place, things)), people

    def taken(self, env, place, things):
        """A close-up draws the pages its view lays over the place: once
        one of them is taken away, what it showed there is gone from the
        close-up too."""
        zoom, w, h = self.zooms.get(self.picture(place), (SCREEN, 1024, 768))
        left = []
        for page in self.laid.get(place, []):
            if page in env.pages:
                continue
            x, y = self.places.get(page, (0, 0))
            for name, _, box, _, _ in self.drawn.things.get(self.picture(page), []):
                found = seen((box[0] + x, box[1] + y, box[2] + x, box[3] + y), zoom, w, h)
                if found:
                    left.append((name, found[0]))
        return [t for t in things if t[4] != place or not any(n == t[0] and near(b, t[2]) for n, b in left)]

    @staticmethod
    def twice(at, things, people, scene=None):
        """A person drawn twice; a thing a page laid over the scene is of
        drawn again by another page, away from it."""
        faults, boxes = [], {}
        for name, box, _ in people:
            boxes.setdefault(name, []).append(box)
        for name, found in sorted(boxes.items()):
            if len(found) > 1:
                faults.append(f"{at} draws {name} twice, at " + " and ".join(show(b) for b in found))
        if scene:
            for name, _, box, first, page, _ in things:
                if not first or page == scene:
                    continue
                for other in things:
                    if other[0] == name and other[3] and other[4] != page and not covers(box, other[2]):
                        faults.append(f"{at} draws {name} of {page} twice, at {show(box)} and {show(other[2])}")
                        break
        return faults

    def shown(self, env, where):
        place, _ = self.place(env)
        if place is not None:
            self.found += self.twice(f"{where}: {place} shown", *self.screen(env), place)
        return super().shown(env, where)

    def line(self, env, where, key, portrait, background):
        place, _ = self.place(env)
        scene = self.scenes(env).get(place)
        picture = f"bitmaps/{background}.lmd"
        if scene is not None and place in self.viewed:
            self.lines += 1
            # A view of the same place through the same zoom as the page's
            # own picture (the place in another state) is the screen's
            # size too.
            own = picture == self.picture(place) or self.sights.get(picture, 0) == self.sights.get(self.picture(place))
            self.hold(f"{where}: line {key} over {picture}", (key,), picture, self.screen(env), scene, own)
        return super().line(env, where, key, portrait, background)

    def asked(self, env, where, background, speakers):
        """A question: the player answers over a view of the page they stand
        on, the screen as it is then, with whom they ask in view: the
        people the zone they clicked names, else someone of the place."""
        place, _ = self.place(env)
        scene = self.scenes(env).get(place)
        if scene is not None and place in self.viewed:
            self.questions += 1
            self.question(env, where, background, place, scene, speakers)
        return super().asked(env, where, background, speakers)

    def question(self, env, where, background, place, scene, speakers):
        """The question's picture held to the page the player stands on."""
        if not isinstance(background, str):
            self.found.append(f"{where}: a question over a picture the code names at run time")
            return
        picture = f"bitmaps/{background}.lmd"
        at = f"{where}: question over {picture}"
        own = picture == self.picture(place)
        if not own and self.layout.of.get(picture) != place:
            self.found.append(f"{at} is no view of {place}, where the player asks it")
            return
        answers = tuple(key for _, keys in speakers for key in keys if isinstance(key, str) and key)
        self.hold(at, answers, picture, self.screen(env), scene, own)
        drawn = {name for name, _ in self.drawn.people.get(picture, [])}
        click = env.click if isinstance(env.click, tuple) else ()
        named = self.layout.named.get(click[:2], set()) & set(scene.present)
        if named - drawn:
            self.found.append(f"{at} leaves out {', '.join(sorted(named - drawn))}, whom the player asks")
        elif scene.present and not drawn & set(scene.present):
            self.found.append(f"{at} shows no one of {place} to ask")

    def hold(self, at, keys, picture, screen, scene, own):
        entry = self.manifest.pictures.get(picture)
        if entry is None:
            return
        # The page's own picture shows the screen as it is (a close-up
        # page's already zoomed).
        zoom, w, h = (SCREEN, entry[0], entry[1]) if own else self.zooms.get(picture, (SCREEN, entry[0], entry[1]))
        # What the words name (a question's: what any of its answers
        # name); what they put in someone's hands, the holder drawn in the
        # pose that holds it.
        said, held, holders = {}, set(), set()
        for key in keys:
            for thing, state in self.manifest.says.get(key, ([], [], None))[0]:
                said[thing] = state
            for relation, thing, other in self.relations.get(key, []):
                if relation in ("held", "hands"):
                    held.add(thing)
                    holders.add(other)
        # A drawing of the screen (its things share a box) one of whose
        # things the line or the story gives a state is drawn anew in it:
        # an opened box shows its lid raised, no longer its carvings.
        given = {n for n, s in said.items() if s and s != linepictures.GONE} | set(scene.states)
        anew = {(page, box) for name, _, box, _, page, _ in screen[0] if name in given}
        expected, renewed = [], []
        for name, state, box, _, page, person in screen[0]:
            found = seen(box, zoom, w, h)
            if found and (page, box) in anew:
                renewed.append(found[0])
            elif found:
                expected.append((name, state, *found, person))
        drawn = once(self.drawn.things.get(picture, []))
        self.found += self.twice(at, [], [(n, b, picture) for n, b in self.drawn.people.get(picture, [])])
        left = list(drawn)
        missing, changed = [], set()
        for name, state, box, cut, person in expected:
            match = next((d for d in left if d[0] == name and near(d[2], box)), None)
            if match is None and cut:
                # Cut by the close-up's edge, what remains of a drawing
                # need not keep its shape's extent: it lies over it.
                match = next((d for d in left if d[0] == name and covers(d[2], box)), None)
            if match is None and person:
                # A person who stays where the screen has them, in another
                # pose (risen, pointing): the story moves people so.
                match = next((d for d in left if d[0] == name and d[4] and covers(d[2], box)), None)
                if match is not None:
                    left.remove(match)
                    continue
            if match is None:
                missing.append((name, state, box))
                continue
            left.remove(match)
            given = scene.states.get(name, (None,))[0]
            if match[1] != state:
                changed.add(match[2])
                if match[1] not in (given, said.get(name)) and not (person and name in holders):
                    self.found.append(f"{at} shows {name} {match[1] or 'stateless'}; "
                                      f"the screen has it {state or 'stateless'}")
        for name, state, box in missing:
            if name in scene.gone or said.get(name) == linepictures.GONE:
                continue
            moved = next((d for d in left if d[0] == name), None)
            if moved is not None:
                left.remove(moved)
                if name not in said:
                    self.found.append(f"{at} draws {name} at {show(moved[2])}; the screen has it at {show(box)}")
                continue
            self.found.append(f"{at} leaves out {name}, at {show(box)} on the screen")
        # What the words bring in: a drawing any of whose things the line
        # names or puts in a hand (a note and the stones drawn on it, a
        # print and the mountain on it); what a thing in its
        # new state shows (a vault open on its files).
        brought = {box for name, _, box, _, _ in left
                   if name in said or name in held or any(covers(box, r) for r in renewed)} | changed
        for name, _, box, _, _ in left:
            if box not in brought:
                self.found.append(f"{at} draws {name} at {show(box)}, where the screen has none")


def main(argv):
    tool, manifestpath, root, drawnpath = argv[1:5]
    manifest = linepictures.Manifest(manifestpath)
    shows = linepictures.readshows(tool, manifestpath)
    with tempfile.TemporaryDirectory() as work:
        if drawnpath == "--draw":
            subprocess.run([tool, manifestpath, f"{work}/data", f"{work}/data.dat"], check=True, capture_output=True)
            drawnpath = f"{work}/data.drawn.txt"
        pictures = continuity.Pictures(shows, drawnpath, continuity.readspeakers(manifestpath))
        drawn = Drawn(drawnpath)
    pages, zones = continuity.readpages(manifestpath)
    layout = Layout(manifestpath)
    relations, _ = whereabouts.readrelations(manifestpath)
    faults, lines, questions = [], 0, 0
    for where, _, program, entries in continuity.levels(root):
        observer = Observer(manifest, pictures, pages, drawn, layout, faults, relations)
        player = levelplay.Player(program, observer, lambda page: zones.get(page, set()), manifest.pictures, where)
        try:
            for entry in entries:
                player.play(entry)
        except (levelplay.Stop, levelcode.SourceError) as e:
            faults.append(f"{e}: the play stops there")
            continue
        lines += observer.lines
        questions += observer.questions
    for fault in dict.fromkeys(faults):
        print(fault)
    print(f"{lines} lines and {questions} questions held against the screen they are met on")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
