#!/usr/bin/python3
"""Reference octree build and test walk, for the tests.

Written from the documented algorithm, with every value rounded to float32
after each operation (numpy's float32 arithmetic) and the engine's
approximate square root taken by its bit rule: result bits = (bits of x >>
1) + 0x1FC00000.

The items are spheres (x, y, z, radius). The owner's build callback is the
scene's: an extent e means the sphere of radius fastsqrt(3 e^2) around the
centre; an item counts as inside when fastsqrt(dx^2 + dy^2 + dz^2) + radius
is at most that radius, its farthest distance being that sum. Exclusion
items are the items numbered in the exclusion list, enumerated by the
callback (the iterator it is given is an index into that list, and it
advances it past the item it returns).

Input (standard input): one line "x y z size minsize" (floats as 8 hex
digits of their float32 bits) or "none" before it for a build without
callback, then one line per item "x y z radius" (hex bits), then optionally
"exclude ID ID ...". Output: the OTRE chunk of the tree as hex on one line
(qx_chunks3d.otre_write), or "null".
"""
import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qx_chunks3d  # noqa: E402

F = np.float32


def bitsf(b):
    return F(struct.unpack("<f", struct.pack("<I", b))[0])


def fbits(f):
    return struct.unpack("<I", struct.pack("<f", float(f)))[0]


def fastsqrt(x):
    return bitsf(((fbits(F(x)) >> 1) + 0x1FC00000) & 0xFFFFFFFF)


def corners(size):
    return fastsqrt(F(F(F(3.0) * size) * size))


def fastsqrts(values):
    """fastsqrt of every float32 of an array."""
    bits = values.astype(np.float32).view(np.uint32)
    return ((bits >> np.uint32(1)) + np.uint32(0x1FC00000)).view(np.float32)


class Owner:
    """The scene-like owner of sphere items. The farthest distances from one
    centre are computed for all items at once (elementwise float32, the same
    operations in the same order as one at a time) and kept per centre."""

    def __init__(self, items, exclude):
        self.items, self.exclude = items, exclude
        self.columns = [np.array([it[a] for it in items], dtype=np.float32) for a in range(4)]
        self.cache = {}

    def farthest(self, x, y, z):
        key = (fbits(x), fbits(y), fbits(z))
        if key not in self.cache:
            px, py, pz, r = self.columns
            dx, dy, dz = px - F(x), py - F(y), pz - F(z)
            self.cache[key] = fastsqrts((dx * dx + dy * dy) + dz * dz) + r
        return self.cache[key]

    def build(self, x, y, z, extent, dist, i):
        """(item index or None, new iterator, dist)."""
        if dist is None:
            if i < len(self.exclude):
                return self.exclude[i], i + 1, None
            return None, i, None
        if not self.items:
            return None, i, dist
        reach = corners(extent)
        d = self.farthest(x, y, z)
        start = max(i, 0)
        hits = np.nonzero(d[start:] <= reach)[0]
        if not len(hits):
            return None, i, dist
        k = start + int(hits[0])
        return k, k, F(d[k])


def build(x, y, z, size, minsize, owner):
    levels, v = 0, size
    while minsize <= v and levels < 128:
        levels += 1
        v = F(v / F(2.0))
    if levels < 2 or (owner is None and levels > 6):
        return None
    nodes = [{"level": 0, "x": x, "y": y, "z": z, "size": size, "sphere": size, "children": [], "items": []}]
    if owner:
        reach, i = corners(size), 0
        while True:
            item, i, dist = owner.build(x, y, z, reach, F(0), i)
            if item is None:
                break
            nodes[0]["items"].append(i)
            i += 1
            if dist > nodes[0]["sphere"]:
                nodes[0]["sphere"] = min(dist, reach)

    def prune():
        while True:
            empty = [k for k, n in enumerate(nodes) if not n["children"] and not n["items"]]
            if not empty:
                return
            k = empty[0]
            for n in nodes:
                n["children"] = [c - (c > k) for c in n["children"] if c != k]
            del nodes[k]

    for level in range(levels - 1):
        k = 0
        while k < len(nodes):
            n = nodes[k]
            if n["level"] != level:
                k += 1
                continue
            h = F(n["size"] / F(2.0))
            nx, ny, nz = n["x"], n["y"], n["z"]
            cands = []
            for a in range(8):
                cands.append((F(nx + h) if a & 4 else F(nx - h), F(ny + h) if a & 2 else F(ny - h),
                              F(nz + h) if a & 1 else F(nz - h)))
            cands += [(nx, ny, nz), (F(nx + h), ny, nz), (F(nx - h), ny, nz), (nx, F(ny + h), nz),
                      (nx, F(ny - h), nz), (nx, ny, F(nz + h)), (nx, ny, F(nz - h))]
            made = []
            for (cx, cy, cz) in cands:
                if owner is None or owner.build(cx, cy, cz, h, F(0), 0)[0] is not None:
                    made.append(len(nodes))
                    n["children"].append(len(nodes))
                    nodes.append({"level": level + 1, "x": cx, "y": cy, "z": cz, "size": h, "sphere": F(0),
                                  "children": [], "items": []})
            if owner is None or not made:
                k += 1
                continue
            for c in made:
                child = nodes[c]
                reach = corners(h)
                d = owner.farthest(child["x"], child["y"], child["z"])
                for ident in n["items"]:
                    # The callback asked from ident answers ident itself
                    # exactly when ident is inside; anything else is refused.
                    item, i, dist = (ident, ident, F(d[ident])) if d[ident] <= reach else (None, None, None)
                    if item is not None and i == ident and dist <= reach:
                        child["items"].append(ident)
                        if dist > child["sphere"]:
                            child["sphere"] = min(dist, reach)
            taken = set()
            for c in made:
                nodes[c]["items"] = [i for i in nodes[c]["items"] if i not in taken]
                taken.update(nodes[c]["items"])
            n["items"] = [i for i in n["items"] if i not in taken]
            me = id(n)
            prune()
            k = next((j for j, m in enumerate(nodes) if id(m) == me), -1) + 1
            if k == 0:
                # The node itself went: go on from where it stood.
                k = sum(1 for m in nodes if m["level"] < level)
    if len(nodes) < 2:
        return None
    exclude = []
    if owner is None:
        for n in nodes:
            n["sphere"] = corners(n["size"])
    else:
        i = 0
        while True:
            item, i, _ = owner.build(F(0), F(0), F(0), F(0), None, i)
            if item is None:
                break
            exclude.append(i)
    for n in nodes:
        for key in ("x", "y", "z", "size", "sphere"):
            n[key] = fbits(n[key])
    return {"levels": levels, "nodes": nodes, "exclude": exclude}


def main():
    lines = [l.split() for l in sys.stdin.read().splitlines() if l.strip()]
    callback = True
    if lines[0] == ["none"]:
        callback = False
        lines = lines[1:]
    x, y, z, size, minsize = [bitsf(int(v, 16)) for v in lines[0]]
    items, exclude = [], []
    for l in lines[1:]:
        if l[0] == "exclude":
            exclude = [int(v) for v in l[1:]]
        else:
            items.append(tuple(bitsf(int(v, 16)) for v in l))
    t = build(x, y, z, size, minsize, Owner(items, exclude) if callback else None)
    print("null" if t is None else qx_chunks3d.otre_write(t).hex())


if __name__ == "__main__":
    main()
