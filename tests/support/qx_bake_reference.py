#!/usr/bin/python3
"""Reference light baking of a scene, for the tests: the shadowed omni
light, radiosity and lightmaps.

Written from the documented behaviour, not from the engine's code. Shadow
rays are intersected in double precision against every fan triangle of the
visible objects (nearest contact from the light). The omni light's values
and the lightmap's texel sizes and positions are computed in float32
(numpy), one operation at a time, as the documentation gives them in
floats; the lightmap's light values in double, so a test allows one unit of
difference. Face normals of lightmaps are the engine's face normal: the mean
of the corner normals, each the mean unit normal of the fan triangles that
hold the corner's point (in its face, or in every face of an object with
lighting effects). A shadow decision that a rounding could flip (the ray
within 1e-5 of a triangle's edge or crossing a face at its very start, a
contact distance within 1e-3 of the margin) marks the corner or texel
uncertain.

The scene is taken as transformed with the camera at the origin and no
turn: camera space is scene space (position plus point).

Input (standard input), one item per line:
  mode omni R G B X Y Z RADIUS
  mode radiosity PASSES FACTOR INTENSITY RAYTRACE
  mode lightmap DENSITY INTENSITY
  weld W
  slot NAME                       the scene's material slots, in order
  object NAME FLAGS LOD X Y Z CX CY CZ RADIUS
  point X Y Z                     of the last object
  face FLAGS CHANNELS R G B S0 M0 S1 M1 S2 M2 S3 M3
                                  R G B: channel 0's colour; S shader, M material
  corner POINT SR SG SB U0 V0 U1 V1 U2 V2 U3 V3   of the last face
Output:
  omni, radiosity: one line per object "corners SR,SG,SB[?] ..." ('?' marks
  an uncertain corner).
  lightmap: "slots NAME ..."; per face "face O F CHANNELS S,M ... | U,V ..."
  (corners' coordinates of every channel, channel-major); per lightmap of the
  result "map SLOT" then one line of hex ARGB bytes of its 256 x 256 pixels
  and one line "uncertain I ..." of pixel indices.
"""
import math
import struct
import sys

import numpy as np

F = np.float32
LIGHTING = 0x1F8
MAPFLAGS = 0x70


def fastsqrt(x):
    bits = struct.unpack("<I", struct.pack("<f", float(F(x))))[0]
    bits = ((bits >> 1) + 0x1FC00000) & 0xFFFFFFFF
    return F(struct.unpack("<f", struct.pack("<I", bits))[0])


class Face:
    def __init__(self, flags, channels, colour, shaders, materials):
        self.flags = flags
        self.channels = channels
        self.colour = colour
        self.shader = shaders
        self.material = materials
        self.corners = []  # [point, [sr, sg, sb], u[4], v[4]]


class Object:
    def __init__(self, name, flags, lod, pos, centre, radius):
        self.name, self.flags, self.lod = name, flags, lod
        self.pos, self.centre, self.radius = pos, centre, radius
        self.points = []
        self.faces = []

    def point(self, i):
        p = self.points[i]
        return (self.pos[0] + p[0], self.pos[1] + p[1], self.pos[2] + p[2])


def parse(lines):
    scene = {"objects": [], "slots": [], "weld": 1.0}
    for line in lines:
        w = line.split()
        if not w:
            continue
        if w[0] == "mode":
            scene["mode"] = w[1:]
        elif w[0] == "weld":
            scene["weld"] = float(w[1])
        elif w[0] == "slot":
            scene["slots"].append(w[1])
        elif w[0] == "object":
            v = [float(x) for x in w[5:12]]
            scene["objects"].append(Object(w[1], int(w[2]), int(w[3]), (float(w[4]), v[0], v[1]),
                                           (v[2], v[3], v[4]), v[5]))
        elif w[0] == "point":
            scene["objects"][-1].points.append(tuple(float(x) for x in w[1:4]))
        elif w[0] == "face":
            n = [int(x) for x in w[1:14]]
            scene["objects"][-1].faces.append(Face(n[0], n[1], n[2:5], n[5::2], n[6::2]))
        elif w[0] == "corner":
            n = w[1:]
            uv = [float(x) for x in n[4:12]]
            scene["objects"][-1].faces[-1].corners.append(
                [int(n[0]), [int(n[1]), int(n[2]), int(n[3])], uv[0::2], uv[1::2]])
    return scene


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def norm(a):
    return math.sqrt(dot(a, a))


def unit(a):
    n = norm(a)
    return (a[0] / n, a[1] / n, a[2] / n) if n else a


def dist(a, b):
    return norm(sub(a, b))


def ray(scene, s, e):
    """The nearest contact of the move s -> e with the faces of the visible
    objects (depth-sorted faces left out), as (point, object, face) or None,
    twice: counting the triangles the ray only grazes (within 1e-5 of an
    edge, or crossed right at the start, where a rounding decides) as
    missed, and as hit."""
    if dot(sub(s, e), sub(s, e)) < 0.001:
        return None, None
    d = sub(e, s)
    strict, lenient = None, None
    for oi, o in enumerate(scene["objects"]):
        if o.flags & 0x2:
            continue
        for fi, f in enumerate(o.faces):
            if f.flags & 0x2 or len(f.corners) < 3:
                continue
            pts = [o.point(c[0]) for c in f.corners]
            for k in range(len(pts) - 2):
                p0, p1, p2 = pts[0], pts[k + 1], pts[k + 2]
                n = cross(sub(p1, p0), sub(p2, p1))
                q = dot(n, d)
                if q == 0:
                    continue
                t = -dot(n, sub(s, p0)) / q
                # A contact at the start itself counts for no side of any
                # edge, so for no triangle (a light on its own face).
                if t < -1e-9 or t > 1 + 1e-9 or t == 0:
                    continue
                x = (s[0] + d[0] * t, s[1] + d[1] * t, s[2] + d[2] * t)
                signs, grazed = [], abs(t) < 1e-7
                for a, b in ((p0, p1), (p1, p2), (p2, p0)):
                    v = dot(d, cross(sub(a, s), sub(b, a)))
                    if abs(v) <= 1e-5 * norm(d) * norm(sub(a, s)) * norm(sub(b, a)):
                        grazed = True
                    else:
                        signs.append(v)
                if not (all(v > 0 for v in signs) or all(v < 0 for v in signs)):
                    continue
                if lenient is None or t < lenient[0]:
                    lenient = (t, x, oi, fi)
                if not grazed and (strict is None or t < strict[0]):
                    strict = (t, x, oi, fi)
    return tuple(None if h is None else (h[1], h[2], h[3]) for h in (strict, lenient))


def firstface(o, corner):
    k = 0
    for fi, f in enumerate(o.faces):
        if k <= corner < k + len(f.corners):
            return fi
        k += len(f.corners)
    return -1


def f32length2(v):
    return F(F(F(v[0] * v[0]) + F(v[1] * v[1])) + F(v[2] * v[2]))


def f32unit(v):
    length = F(np.sqrt(f32length2(v)))
    return tuple(F(x / length) for x in v) if length != 0 else v


def omni(scene, colour, light, radius, raytrace):
    """An omni light into the corners' source colours, in float32 as the
    documented values are floats; returns the set of uncertain corners
    (object, corner)."""
    unsure = set()
    colour = [F(min(255, max(0, c))) for c in colour]
    light = tuple(F(x) for x in light)
    radius = F(radius)
    if radius < F(0.1):
        return unsure
    weld = scene["weld"]
    for oi, o in enumerate(scene["objects"]):
        c = tuple(F(F(o.pos[a]) + F(o.centre[a])) for a in range(3))
        if not F(np.sqrt(f32length2(tuple(F(c[a] - light[a]) for a in range(3))))) <= F(radius + F(o.radius)):
            continue
        corners = [c for f in o.faces for c in f.corners]
        for ci, corner in enumerate(corners):
            p = tuple(F(F(o.pos[a]) + F(o.points[corner[0]][a])) for a in range(3))
            dd = F(np.sqrt(f32length2(tuple(F(p[a] - light[a]) for a in range(3)))))
            if not dd < radius:
                continue
            if raytrace:
                # A contact nearer the corner than the welding size is the
                # corner's own surface.
                hits = ray(scene, tuple(float(x) for x in light), tuple(float(x) for x in p))
                shadow = [h is not None and dist(h[0], p) >= weld for h in hits]
                if shadow[0] != shadow[1] or (hits[0] and abs(dist(hits[0][0], p) - weld) < 1e-3):
                    unsure.add((oi, ci))
                if shadow[0]:
                    continue
            value = [F(ch - F(F(dd * ch) / radius)) for ch in colour]
            if o.flags & 0x100:
                k = F(0.5)
            else:
                f = o.faces[firstface(o, ci)]
                q = [tuple(F(F(o.pos[a]) + F(o.points[k[0]][a])) for a in range(3)) for k in f.corners[:3]]
                e1 = tuple(F(q[1][a] - q[0][a]) for a in range(3))
                e2 = tuple(F(q[2][a] - q[1][a]) for a in range(3))
                n = f32unit((F(F(e1[1] * e2[2]) - F(e1[2] * e2[1])), F(F(e1[2] * e2[0]) - F(e1[0] * e2[2])),
                             F(F(e1[0] * e2[1]) - F(e1[1] * e2[0]))))
                v = f32unit(tuple(F(light[a] - p[a]) for a in range(3)))
                k = F(F(F(n[0] * v[0]) + F(n[1] * v[1])) + F(n[2] * v[2]))
                k = k if k > 0 else F(0)
            for a in range(3):
                corner[1][a] = min(255, corner[1][a] + int(F(value[a] * k)))
    return unsure


def radiosity(scene, passes, factor, intensity, raytrace):
    unsure = set()
    level = F(intensity)
    for _ in range(passes):
        for o in scene["objects"]:
            if o.flags & 0x2:
                continue
            for f in o.faces:
                if f.flags & 0x2:
                    continue
                for k in range(len(f.corners) - 2):
                    cs = [f.corners[0], f.corners[k + 1], f.corners[k + 2]]
                    p = [tuple(F(x) for x in o.points[c[0]]) for c in cs]
                    n = cross(tuple(F(a - b) for a, b in zip(p[1], p[0])),
                              tuple(F(a - b) for a, b in zip(p[2], p[1])))
                    n = tuple(F(x) for x in n)
                    size = F(math.sqrt(fastsqrt(F(F(F(n[0] * n[0]) + F(n[1] * n[1])) + F(n[2] * n[2])))))
                    centre = tuple(F(o.pos[a] + F(F(F(p[0][a] + p[1][a]) + p[2][a]) / F(3))) for a in range(3))
                    colour = []
                    for a in range(3):
                        v = int(F(F(F(sum(c[1][a] for c in cs)) * level) / F(3)))
                        colour.append(v * f.colour[a] // 256 if v >= 0 else -((-v * f.colour[a]) // 256))
                    if any(colour):
                        unsure |= omni(scene, colour, centre, float(F(size * F(factor))), raytrace)
        level = F(level * F(0.5))
    return unsure


# ---- Lightmaps ----

def islightmap(name):
    return name[:9].lower() == "lightmap_"


def texels(density, extent, lo):
    t = F(F(F(density) * extent) / F(32768))
    if not t >= lo:
        return lo
    if t >= 255:
        return 254
    return int(t)


def fantriangles(n, c):
    """The fan triangles (0, j - 1, j) of an n-corner face that hold corner c."""
    if c == 0:
        return [(0, j - 1, j) for j in range(2, n)]
    if c == 1:
        return [(0, 1, 2)]
    if c == n - 1:
        return [(0, n - 2, n - 1)]
    return [(0, c - 1, c), (0, c, c + 1)]


def cornernormal(o, fi, c):
    """A corner's normal: the mean unit normal of the fan triangles holding
    the corners of the face (flat) or of every face (an object with lighting
    effects) that refer to the corner's point, normalised."""
    point = o.faces[fi].corners[c][0]
    faces = [o.faces[fi]] if not o.flags & LIGHTING else o.faces
    total, count = [0.0, 0.0, 0.0], 0
    for f in faces:
        for k, corner in enumerate(f.corners):
            if corner[0] != point:
                continue
            for t in fantriangles(len(f.corners), k):
                q = [o.point(f.corners[i][0]) for i in t]
                n = cross(sub(q[1], q[0]), sub(q[2], q[1]))
                length = norm(n) or 1.0
                total = [total[a] + n[a] / length for a in range(3)]
                count += 1
    mean = [v / max(count, 1) for v in total]
    return unit(tuple(mean)) if norm(mean) else (0.0, -0.9999, 0.0)


def facenormal(o, f):
    """The mean of the face's corner normals, normalised."""
    fi = o.faces.index(f)
    total = [0.0, 0.0, 0.0]
    for c in range(len(f.corners)):
        n = cornernormal(o, fi, c)
        total = [total[a] + n[a] for a in range(3)]
    mean = [v / max(len(f.corners), 1) for v in total]
    return unit(tuple(mean)) if norm(mean) else (0.0, -0.9999, 0.0)


def shadowed(scene, o, oi, fi, hit, p, margin):
    """Whether a contact shadows a texel of face fi of object oi at p."""
    if hit is None:
        return False
    if hit[1] == oi and (hit[2] == fi or o.flags & LIGHTING):
        return False
    if not dist(hit[0], p) >= margin:
        return False
    if hit[1] == oi:
        weld = scene["weld"]
        f, g = o.faces[fi], o.faces[hit[2]]
        if any(a[0] == b[0] or dist(o.point(a[0]), o.point(b[0])) < weld for a in g.corners for b in f.corners):
            return False
    return True


def lightmap(scene, density, intensity):
    if intensity <= 0:
        return {}
    intensity = min(intensity, 256)
    weld = scene["weld"]
    # Earlier lightmaps: their channels go first, then their slots.
    old = [islightmap(n) for n in scene["slots"]]
    for o in scene["objects"]:
        for f in o.faces:
            keep = [c for c in range(f.channels) if not (0 <= f.material[c] < len(old) and old[f.material[c]])]
            if not keep:
                keep = [0]
            f.shader = [f.shader[c] for c in keep] + [0] * (4 - len(keep))
            f.material = [f.material[c] for c in keep] + [0] * (4 - len(keep))
            for corner in f.corners:
                corner[2] = [corner[2][c] for c in keep] + [0.0] * (4 - len(keep))
                corner[3] = [corner[3][c] for c in keep] + [0.0] * (4 - len(keep))
            f.channels = len(keep)
    # Deleting a slot moves every index at or above it down by one.
    index = 0
    for stale in old:
        if not stale:
            index += 1
            continue
        for o in scene["objects"]:
            for f in o.faces:
                f.material = [max(0, m - 1) if m >= index else m for m in f.material]
    scene["slots"] = [n for n in scene["slots"] if not islightmap(n)]
    lights = []
    for o in scene["objects"]:
        if o.name[:6].lower() == "light_" and o.flags & 0x2:
            colour = o.faces[0].colour if o.faces else [0, 0, 0]
            lights.append(((o.pos[0] + o.centre[0], o.pos[1] + o.centre[1], o.pos[2] + o.centre[2]), o.radius,
                           colour))
    maps = []  # [slot, pixels (list of [a, r, g, b]), taken, uncertain]

    def room(m, w, h):
        for y0 in range(0, 257 - h):
            for x0 in range(0, 257 - w):
                if all(not m[2][(y0 + r) * 256 + x0 + j] for r in range(h) for j in range(w)):
                    return x0, y0
        return None

    for oi, o in enumerate(scene["objects"]):
        if o.flags & 0x3 or o.lod != 0:
            continue
        for fi, f in enumerate(o.faces):
            if f.flags & 0x2 or f.channels > 3 or len(f.corners) < 3:
                continue
            if f.channels <= 1 and o.flags & MAPFLAGS:
                continue
            n = facenormal(o, f)
            pts = [tuple(F(F(o.pos[a]) + F(o.points[c[0]][a])) for a in range(3)) for c in f.corners]
            lo = [min(p[a] for p in pts) for a in range(3)]
            hi = [max(p[a] for p in pts) for a in range(3)]
            ext = [F(F(hi[a] - lo[a]) + F(1)) for a in range(3)]
            c = [F(F(lo[a] + hi[a]) * F(0.5)) for a in range(3)]
            t = [texels(density, ext[0], 2), texels(density, ext[1], 2), texels(density, ext[2], 1)]
            s = [F(F(t[a]) / ext[a]) for a in range(3)]
            ax, ay, az = abs(n[0]), abs(n[1]), abs(n[2])
            if az >= ay and az >= ax:
                ua, va, third = 0, 1, 2
            elif ay >= ax:
                ua, va, third = 2, 0, 1
            else:
                ua, va, third = 1, 2, 0
            w, h = t[ua], t[va]
            # Room: the first lightmap with a free block, else a new one.
            at = None
            for mi, m in enumerate(maps):
                r = room(m, w + 2, h + 2)
                if r:
                    at = (mi, r[0], r[1])
                    break
            if at is None:
                name = "lightmap_%d" % len(maps)
                scene["slots"].append(name)
                maps.append([len(scene["slots"]) - 1, [[0, 0, 0, 0] for _ in range(65536)], [0] * 65536, set()])
                at = (len(maps) - 1, 0, 0)
            m = maps[at[0]]
            x0, y0 = at[1], at[2]
            ch = f.channels
            f.channels += 1
            f.shader[ch] = 14
            f.material[ch] = m[0]
            for corner in f.corners:
                p = tuple(F(F(o.pos[a]) + F(o.points[corner[0]][a])) for a in range(3))
                for axis, size, dst, base in ((ua, w, 2, x0), (va, h, 3, y0)):
                    off = int(F(F(p[axis] - c[axis]) * s[axis])) + ((size - 1) >> 1)
                    corner[dst][ch] = float(max(0, min(size - 1, off)) + base + 1)
            d = -dot(n, c)
            margin = weld + 2 * math.sqrt((1 / float(s[ua])) ** 2 + (1 / float(s[va])) ** 2)
            reached, marked = False, False
            block = []
            for r in range(h + 2):
                for j in range(w + 2):
                    p = [0.0, 0.0, 0.0]
                    p[ua] = float(F(c[ua] + F(F(j - 1 - w // 2) / s[ua])))
                    p[va] = float(F(c[va] + F(F(r - 1 - h // 2) / s[va])))
                    p[third] = -(d + n[ua] * p[ua] + n[va] * p[va]) / n[third]
                    rgb, doubt = [0, 0, 0], False
                    for centre, reach, colour in lights:
                        dd = dist(centre, p)
                        if not dd < reach:
                            continue
                        reached = True
                        hits = ray(scene, centre, tuple(p))
                        shadow = [shadowed(scene, o, oi, fi, hit, p, margin) for hit in hits]
                        doubt = doubt or shadow[0] != shadow[1]
                        if hits[0] and (hits[0][1], hits[0][2]) != (oi, fi):
                            doubt = doubt or abs(dist(hits[0][0], p) - margin) < 1e-3
                        shadow = shadow[0]
                        if shadow:
                            continue
                        k = 0.5 if o.flags & LIGHTING else dot(n, unit(sub(centre, p)))
                        if not k > 0:
                            continue
                        for a in range(3):
                            value = abs((colour[a] - colour[a] * dd / reach) * k)
                            rgb[a] = min(255, rgb[a] + ((int(value) * intensity) >> 8))
                    if max(rgb) > 8:
                        marked = True
                    i = (y0 + r) * 256 + x0 + j
                    block.append(i)
                    m[1][i] = [255] + rgb
                    m[2][i] = 1
                    if doubt:
                        m[3].add(i)
            if reached and marked:
                if f.channels > 2:
                    a, b = ch, ch - 1
                    f.shader[a], f.shader[b] = f.shader[b], f.shader[a]
                    f.material[a], f.material[b] = f.material[b], f.material[a]
                    for corner in f.corners:
                        corner[2][a], corner[2][b] = corner[2][b], corner[2][a]
                        corner[3][a], corner[3][b] = corner[3][b], corner[3][a]
            else:
                for i in block:
                    m[1][i] = [0, 0, 0, 0]
                    m[2][i] = 0
                    m[3].discard(i)
                f.channels -= 1
    if not maps:
        return {}
    lastused = any(maps[-1][2])
    for m in maps:
        for px in m[1]:
            px[0] = 255
    result = {m[0]: m for m in maps}
    if not lastused:
        del result[maps[-1][0]]
        del scene["slots"][maps[-1][0]]
    return result


def main():
    scene = parse(sys.stdin.read().splitlines())
    mode = scene["mode"]
    out = []
    if mode[0] in ("omni", "radiosity"):
        if mode[0] == "omni":
            v = [float(x) for x in mode[1:]]
            unsure = omni(scene, [int(x) for x in mode[1:4]], tuple(v[3:6]), v[6], True)
        else:
            unsure = radiosity(scene, int(mode[1]), float(mode[2]), float(mode[3]), int(mode[4]))
        for oi, o in enumerate(scene["objects"]):
            corners = [c for f in o.faces for c in f.corners]
            out.append("corners " + " ".join("%d,%d,%d%s" % (c[1][0], c[1][1], c[1][2],
                                                              "?" if (oi, ci) in unsure else "")
                                             for ci, c in enumerate(corners)))
    else:
        maps = lightmap(scene, float(mode[1]), int(mode[2]))
        out.append("slots " + " ".join(scene["slots"]))
        for oi, o in enumerate(scene["objects"]):
            for fi, f in enumerate(o.faces):
                chans = " ".join("%d,%d" % (f.shader[c], f.material[c]) for c in range(f.channels))
                uv = " ".join("%g,%g" % (k[2][c], k[3][c]) for c in range(f.channels) for k in f.corners)
                out.append("face %d %d %d %s | %s" % (oi, fi, f.channels, chans, uv))
        for slot in sorted(maps):
            m = maps[slot]
            out.append("map %d" % slot)
            out.append(bytes(v for px in m[1] for v in px).hex())
            out.append("uncertain " + " ".join(str(i) for i in sorted(m[3])))
    print("\n".join(out))


if __name__ == "__main__":
    main()
