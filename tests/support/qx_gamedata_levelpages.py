#!/usr/bin/env python3
"""The zones of the levels' pages stay on screen, clear of the item bar's
band, and apart from the zones of every page loaded with them.

Usage: qx_gamedata_levelpages.py MANIFEST [ROOT]

The manifest groups the pages a level loads together with comment lines
"# loaded together: pages/a.pge pages/b.pge ..." (one page alone is a
group too). Every page of a group must be declared in the manifest; each
of its zones, placed where the game shows the page (centred, then moved by
its offset), must lie within the 1024 x 768
screen and below the item bar's band (its top 208 rows, where the opened
bar and its tab are); no zone of one page of a group may overlap a zone of
another page of the group (zones of one page are the generator's own
check). With ROOT, every page with zones that a level source
(sources/levels/ge_zerlanNN*.cpp) names must be in a group.
Prints each fault and exits 1 when there is one.
"""
import pathlib
import re
import shlex
import sys

SCREEN_W, SCREEN_H, BAND = 1024, 768, 208
TOGETHER = re.compile(r"^#\s*loaded together:\s*(.+)$")
PAGENAME = re.compile(r'"(pages/[A-Za-z0-9_./-]+\.(?:pge|gpe))"')
BARE = re.compile(r'\{\s*"([A-Za-z0-9_]+)"\s*,\s*"[a-z0-9]{8}"\s*,|showchoicepage\(\s*"[^"]*"\s*,\s*"([^"]+)"')


def readmanifest(path):
    pages, groups, current = {}, [], None
    for number, raw in enumerate(pathlib.Path(path).read_text(encoding="utf-8").splitlines(), 1):
        line = raw.strip()
        m = TOGETHER.match(line)
        if m:
            groups.append((number, m.group(1).split()))
            continue
        if not line or line.startswith("#"):
            continue
        words = shlex.split(line, comments=True)
        if not words:
            continue
        if words[0] == "page":
            # A page smaller than the screen is centred; its offset moves it
            # from there.
            width, height = int(words[4]), int(words[5])
            offset = ((SCREEN_W - width) // 2, (SCREEN_H - height) // 2)
            for w in words[6:]:
                if w.startswith("offset="):
                    x, y = w[7:].split(",")
                    offset = (offset[0] + int(x), offset[1] + int(y))
            current = pages.setdefault(words[1], {"offset": offset, "zones": [],
                                                  "shown": (offset[0], offset[1], offset[0] + width - 1,
                                                            offset[1] + height - 1)})
        elif words[0] == "zone" and current is not None:
            x1, y1, x2, y2 = (int(v) for v in words[2:6])
            ox, oy = current["offset"]
            current["zones"].append((words[1], x1 + ox, y1 + oy, x2 + ox, y2 + oy))
        elif words[0] not in ("label", "fixed"):
            current = None
    return pages, groups


def overlap(a, b):
    return a[1] <= b[3] and b[1] <= a[3] and a[2] <= b[4] and b[2] <= a[4]


def check(pages, groups):
    faults, checked = [], set()
    for number, group in groups:
        for page in group:
            if page not in pages:
                faults.append(f"line {number}: {page} is not a page of the manifest")
                continue
            if page in checked:
                continue
            checked.add(page)
            x1, y1, x2, y2 = pages[page]["shown"]
            if x1 < 0 or y1 < 0 or x2 >= SCREEN_W or y2 >= SCREEN_H:
                faults.append(f"{page}: shown at ({x1},{y1})-({x2},{y2}), off the screen")
            for z in pages[page]["zones"]:
                where = f"{page}: zone {z[0]} ({z[1]},{z[2]})-({z[3]},{z[4]})"
                if z[1] < 0 or z[2] < 0 or z[3] >= SCREEN_W or z[4] >= SCREEN_H:
                    faults.append(f"{where} leaves the screen")
                if z[2] < BAND:
                    faults.append(f"{where} reaches into the item bar's band")
        known = [p for p in group if p in pages]
        for i, a in enumerate(known):
            for b in known[i + 1:]:
                for za in pages[a]["zones"]:
                    for zb in pages[b]["zones"]:
                        if overlap(za, zb):
                            faults.append(f"{a}: zone {za[0]} overlaps {b}: zone {zb[0]}, loaded together")
    return faults, checked


def main(argv):
    pages, groups = readmanifest(argv[1])
    faults, checked = check(pages, groups)
    if len(argv) > 2:
        for path in sorted(pathlib.Path(argv[2], "sources", "levels").glob("ge_zerlan[0-9][0-9]*.cpp")):
            text = path.read_text(encoding="utf-8", errors="replace")
            named = set(PAGENAME.findall(text))
            for groups_found in BARE.findall(text):
                named |= {f"pages/{g}.pge" for g in groups_found if g}
            for page in sorted(named):
                if page in pages and pages[page]["zones"] and page not in checked:
                    faults.append(f"{path.name}: {page} has zones and is in no 'loaded together' group")
    for f in faults:
        print(f)
    print(f"{len(checked)} level pages checked")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
