#!/usr/bin/python3
"""Independent geometry checks of the scene mesh tools, for the tests.

Written from the documented behaviour of the tools, not from the engine's
code. The test dumps a scene before and after a tool as OBJ text and asks
this script whether the result is what the tool must give.

Input (standard input): a first line "CHECK [ARG ...]", then the scene
before the tool, a line "---", then the scene after it. A scene is OBJ
text: "o NAME" starts an object, "v X Y Z" is one point in scene space (the
object's position plus the point), "vn X Y Z" the normal of the point of the
same rank (when the object has normals), "f I J K ..." a face by 1-based
point numbers counted over the whole text.

Checks:
  same            points, faces, triangles, bounding box and area equal
  weld W          points merged within W of another point of the same
                  object, every face keeps its corners; box and area equal
  trianglify      every polygon replaced by its fan (0, k+1, k+2), the
                  faces visited from the last to the first and their
                  triangles appended in order; box and area equal
  ngonify FACES   the same surface in FACES faces: box and area equal,
                  every face planar and its fan turning one way
  explode OBJECTS the same faces (as sets of corner positions) spread over
                  OBJECTS objects; box and area equal
  normals         every point normal equals the mean of the unit normals of
                  the fan triangles of its faces that hold the corner, each
                  triangle weighted alike, normalised (1e-5)

Prints "ok" or the first disagreement and exits with status 1.
"""
import sys

import numpy as np


def parse(lines):
    objects = []
    points, normals = [], []
    for line in lines:
        parts = line.split()
        if not parts:
            continue
        if parts[0] == "o":
            objects.append({"name": parts[1] if len(parts) > 1 else "", "faces": [], "points": [], "normals": []})
        elif parts[0] == "v":
            points.append([float(p) for p in parts[1:4]])
            objects[-1]["points"].append(len(points) - 1)
        elif parts[0] == "vn":
            normals.append([float(p) for p in parts[1:4]])
            objects[-1]["normals"].append(len(normals) - 1)
        elif parts[0] == "f":
            objects[-1]["faces"].append([int(p) - 1 for p in parts[1:]])
    return objects, np.array(points, dtype=np.float64).reshape(-1, 3), np.array(normals, dtype=np.float64).reshape(-1, 3)


def faces(scene):
    return [f for o in scene[0] for f in o["faces"]]


def fan(face):
    return [(face[0], face[k + 1], face[k + 2]) for k in range(len(face) - 2)]


def area(scene):
    pts = scene[1]
    total = 0.0
    for f in faces(scene):
        for a, b, c in fan(f):
            total += 0.5 * np.linalg.norm(np.cross(pts[b] - pts[a], pts[c] - pts[a]))
    return total


def used_box(scene):
    pts = scene[1]
    used = sorted({i for f in faces(scene) for i in f})
    if not used:
        return np.zeros(6)
    p = pts[used]
    return np.concatenate([p.min(axis=0), p.max(axis=0)])


def triangles(scene):
    return sum(max(len(f) - 2, 0) for f in faces(scene))


def fail(text):
    print(text)
    sys.exit(1)


def same_surface(before, after):
    if not np.allclose(used_box(before), used_box(after), atol=1e-4):
        fail("bounding box %s, was %s" % (used_box(after), used_box(before)))
    a, b = area(before), area(after)
    if abs(a - b) > 1e-4 * max(1.0, a):
        fail("area %.6f, was %.6f" % (b, a))


def positions(scene, face):
    return tuple(tuple(np.round(scene[1][i], 4)) for i in face)


def check_weld(before, after, w):
    for ob, oa in zip(before[0], after[0]):
        # Points of one object closer than w are one point (single linkage,
        # as the passes repeat until nothing merges).
        idx = ob["points"]
        pts = before[1][idx]
        parent = list(range(len(idx)))

        def root(i):
            while parent[i] != i:
                parent[i] = parent[parent[i]]
                i = parent[i]
            return i

        for i in range(len(idx)):
            for j in range(i + 1, len(idx)):
                if np.sum((pts[i] - pts[j]) ** 2) < w * w:
                    parent[root(j)] = root(i)
        used = {root(idx.index(i)) for f in ob["faces"] for i in f}
        if len(oa["points"]) != len(used):
            fail("object %s: %d points after the weld, %d distinct" % (oa["name"], len(oa["points"]), len(used)))
        if len(oa["faces"]) != len(ob["faces"]):
            fail("object %s: %d faces, was %d" % (oa["name"], len(oa["faces"]), len(ob["faces"])))
        for fb, fa in zip(ob["faces"], oa["faces"]):
            if len(fb) != len(fa):
                fail("object %s: a face of %d corners became %d" % (oa["name"], len(fb), len(fa)))
    same_surface(before, after)


def check_trianglify(before, after):
    if len(before[0]) != len(after[0]):
        fail("object count changed")
    for ob, oa in zip(before[0], after[0]):
        expected = []
        for f in reversed(ob["faces"]):
            expected += [positions(before, t) for t in fan(f)]
        got = [positions(after, f) for f in oa["faces"]]
        if got != expected:
            fail("object %s: triangles %s, expected %s" % (oa["name"], got, expected))
    if triangles(after) != triangles(before) or len(faces(after)) != triangles(before):
        fail("triangle count %d, was %d" % (triangles(after), triangles(before)))
    same_surface(before, after)


def check_ngonify(before, after, count):
    if len(faces(after)) != count:
        fail("%d faces, expected %d" % (len(faces(after)), count))
    pts = after[1]
    for f in faces(after):
        normals = [np.cross(pts[b] - pts[a], pts[c] - pts[b]) for a, b, c in fan(f)]
        units = [n / np.linalg.norm(n) for n in normals if np.linalg.norm(n) > 0]
        if any(np.dot(u, units[0]) < 0.999 for u in units):
            fail("face %s is not flat or folds" % (f,))
    same_surface(before, after)


def check_explode(before, after, count):
    if len(after[0]) != count:
        fail("%d objects, expected %d" % (len(after[0]), count))
    fb = sorted(tuple(sorted(positions(before, f))) for f in faces(before))
    fa = sorted(tuple(sorted(positions(after, f))) for f in faces(after))
    if fb != fa:
        fail("the faces changed: %s, was %s" % (fa, fb))
    same_surface(before, after)


def check_normals(scene):
    objects, pts, normals = scene
    checked = 0
    for o in objects:
        if not o["normals"]:
            continue
        if len(o["normals"]) != len(o["points"]):
            fail("object %s: %d normals for %d points" % (o["name"], len(o["normals"]), len(o["points"])))
        for rank, i in enumerate(o["points"]):
            total = np.zeros(3)
            count = 0
            for f in o["faces"]:
                tris = fan(f)
                for c, p in enumerate(f):
                    if p != i:
                        continue
                    # The fan triangles (0, j-1, j) holding corner c.
                    for j in range(2, len(f)):
                        if c in (0, j - 1, j):
                            a, b, d = tris[j - 2]
                            n = np.cross(pts[b] - pts[a], pts[d] - pts[b])
                            length = np.linalg.norm(n)
                            total += n / (length if length > 0 else 1.0)
                            count += 1
            mean = total / max(count, 1)
            length = np.linalg.norm(mean)
            expected = mean / length if length > 0 else np.array([0.0, -0.9999, 0.0])
            got = normals[o["normals"][rank]]
            if np.max(np.abs(expected - got)) > 1e-5:
                fail("object %s, point %d: normal %s, expected %s" % (o["name"], rank, got, expected))
            checked += 1
    if not checked:
        fail("no object has normals")


def main():
    lines = sys.stdin.read().splitlines()
    check = lines[0].split()
    cut = lines.index("---")
    before, after = parse(lines[1:cut]), parse(lines[cut + 1:])
    name = check[0]
    if name == "same":
        same_surface(before, after)
        if len(faces(before)) != len(faces(after)) or triangles(before) != triangles(after):
            fail("face or triangle count changed")
    elif name == "weld":
        check_weld(before, after, float(check[1]))
    elif name == "trianglify":
        check_trianglify(before, after)
    elif name == "ngonify":
        check_ngonify(before, after, int(check[1]))
    elif name == "explode":
        check_explode(before, after, int(check[1]))
    elif name == "normals":
        check_normals(after)
    else:
        fail("unknown check " + name)
    print("ok")


if __name__ == "__main__":
    main()
