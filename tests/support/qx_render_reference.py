#!/usr/bin/env python3
"""Plain reference of the software rasteriser's untextured fillers, written
from their description alone: the fan of triangles, the edge walk into a
table of rows, the per-row sides and span, the depth clipping of each span
into visible runs, flat and Gouraud colour, the blends, the 4 x 4 colour
dither and the RGB565 packing; and the wire outline. The textured families
likewise: the map, Gouraud-textured, environment-bump and parallax fillers in
their three texel layouts, with their routing. Single-precision values use
numpy's float32, the depth across a span and along a wire Python floats
(double precision).

Input: one JSON object per line:
  {"clip": [x0, y0, x1, y1],          inclusive clip box, screen pixels
   "colour": hex of the clip box's RGB565 words (little-endian, row-major),
   "depth": hex of the clip box's 32-bit depths (little-endian, row-major),
   "faces": [{"shader": [4 numbers], "colour": [[a, r, g, b] x 4],
              "channels": channel count, "material": [texture index or -1 x 4],
              "points": [[x, y, w, r, g, b, u0..u3, v0..v3] as float32 bit
                         patterns; the coordinates only for textured faces]}],
   "calls": [[face index, filler name, channel], ...]}
or a line {"textures": [{"format": 0, 3 or 4, "picture": hex,
"palette": hex of 256 x (alpha, red, green, blue)}, ...]} giving the textures
the faces of the following lines name.
Output: per case line, the clip box's colour and depth after the calls, as
hex, separated by one space.
"""
import json
import struct
import sys

import numpy as np

f32 = np.float32

DITHER = (
    ((0, 4, 2, 6), (6, 2, 4, 0), (3, 7, 1, 5), (5, 1, 7, 3)),  # red and blue
    ((0, 2, 1, 2), (2, 1, 2, 0), (1, 2, 0, 2), (2, 0, 2, 1)),  # green
)


def bitsf(u):
    return f32(struct.unpack("<f", struct.pack("<I", u))[0])


def trunc(v):
    return int(v)


class Frame:
    def __init__(self, case):
        self.x0, self.y0, self.x1, self.y1 = case["clip"]
        self.w = self.x1 - self.x0 + 1
        self.h = self.y1 - self.y0 + 1
        raw = bytes.fromhex(case["colour"])
        self.colour = list(struct.unpack("<%dH" % (self.w * self.h), raw))
        raw = bytes.fromhex(case["depth"])
        self.depth = list(struct.unpack("<%dI" % (self.w * self.h), raw))
        self.rows = {}  # scanline -> 20 float32 slots

    def at(self, x, y):
        return (y - self.y0) * self.w + (x - self.x0)

    # ---- the edge walk: rows from the smaller y up to the larger y - 1,
    # starting at the smaller-y end's value, stepping by the difference over
    # the row count plus one, in single precision.
    def walk(self, va, ya, vb, yb, slot):
        if yb < ya:
            va, ya, vb, yb = vb, yb, va, ya
        n = yb - ya
        if n == 0:
            return
        step = f32(f32(vb - va) / f32(n + 1))
        v = f32(va)
        for k in range(n):
            self.rows.setdefault(ya + k, [f32(0)] * 20)[slot] = v
            v = f32(v + step)

    # ---- the span clipper: visible runs of x0..x1 on row y.
    def span(self, xa, wa, xb, wb, y, write):
        if xb < xa:
            return []
        n = xb - xa + 1
        d = 512.0 / float(wa)
        step = (512.0 / float(wb) - 512.0 / float(wa)) / n
        runs, start = [], None
        for x in range(xa, xb + 1):
            z = trunc(d) & 0xFFFFFFFF
            i = self.at(x, y)
            if self.depth[i] >= z:
                if write:
                    self.depth[i] = z
                if start is None:
                    start = x
            elif start is not None:
                runs.append((start, x - 1))
                start = None
            d += step
        if start is not None:
            runs.append((start, xb))
        return runs


def clamp(v):
    return max(0, min(255, v))


def blend(kind, s, dst, a, d):
    if kind == "opaque":
        return s + d
    if kind == "trans":
        return dst + (((s - dst) * a) >> 8) + d
    if kind == "add":
        return dst + s + d
    if kind == "sub":
        return dst - (s - d)
    return ((s * dst) >> 7) + d  # mul


def pixel(frame, kind, x, y, column, s, a):
    i = frame.at(x, y)
    p = frame.colour[i]
    dst = ((p >> 8) & 0xF8, (p >> 3) & 0xFC, (p << 3) & 0xF8)
    d0 = DITHER[0][y & 3][column]
    d1 = DITHER[1][y & 3][column]
    r = clamp(blend(kind, s[0], dst[0], a, d0))
    g = clamp(blend(kind, s[1], dst[1], a, d1))
    b = clamp(blend(kind, s[2], dst[2], a, d0))
    frame.colour[i] = ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3)


def fan(face):
    p = face["points"]
    return [(p[0], p[i], p[i + 1]) for i in range(1, len(p) - 1)]


def fill(frame, face, channel, kind, gouraud):
    a, cr, cg, cb = face["colour"][channel]
    if kind == "trans":
        if a == 0:
            return
        if a == 255:
            kind = "opaque"
    attributes = [0, 1] + ([3, 4, 5] if gouraud else [])
    for tri in fan(face):
        ys = [trunc(p[1]) for p in tri]
        if min(ys) == max(ys):
            continue
        frame.rows = {}
        for e in range(3):
            p, q = tri[e], tri[(e + 1) % 3]
            side = 1 if ys[e] > ys[(e + 1) % 3] else 0
            for k in attributes:
                # the pair k: x, w, (unused), red, green, blue
                value = {0: 0, 1: 2, 3: 3, 4: 4, 5: 5}[k]
                frame.walk(p[value], ys[e], q[value], ys[(e + 1) % 3], 2 * k + side)
        for y in range(min(ys), max(ys)):
            row = frame.rows[y]
            left, right = 0, 1
            xa, xb = trunc(row[0]), trunc(row[1])
            if xa > xb:
                left, right = 1, 0
                xa, xb = xb, xa
            if xb - 1 < xa:
                continue
            colour, step = [cr << 16, cg << 16, cb << 16], [0, 0, 0]
            if gouraud:
                wl, wr = row[2 + left], row[2 + right]
                for c, byte in enumerate((cr, cg, cb)):
                    lf = f32(f32(f32(byte) * row[6 + 2 * c + left]) / f32(wl * f32(256)))
                    rf = f32(f32(f32(byte) * row[6 + 2 * c + right]) / f32(wr * f32(256)))
                    colour[c] = trunc(lf)
                    step[c] = trunc(f32(f32(rf - lf) / f32(xb - xa + 1)))
            runs = frame.span(xa, row[2 + left], xb - 1, row[2 + right], y, kind == "opaque")
            for start, end in runs:
                value = [colour[c] + (start - xa) * step[c] for c in range(3)]
                column = (2 * start) & 3
                for x in range(start, end + 1):
                    pixel(frame, kind, x, y, column, [v >> 16 for v in value], a)
                    column = (column + 1) & 3
                    value = [value[c] + step[c] for c in range(3)]


def wire(frame, face, channel):
    if channel != 0:
        return
    _, r, g, b = face["colour"][0]
    colour = ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3)
    p = face["points"]
    right = f32(f32(frame.x1 + 1) - f32(1))
    bottom = f32(f32(frame.y1 + 1) - f32(1))
    for i in range(len(p)):
        a, e = p[i], p[(i + 1) % len(p)]
        ax, ay, aw = min(a[0], right), min(a[1], bottom), a[2]
        ex, ey, ew = min(e[0], right), min(e[1], bottom), e[2]
        if ey < ay:
            ax, ay, aw, ex, ey, ew = ex, ey, ew, ax, ay, aw
        dx, dy = f32(ex - ax), f32(ey - ay)
        n = trunc(max(abs(dx), abs(dy))) + 1
        sx, sy = f32(dx / f32(n)), f32(dy / f32(n))
        d = 512.0 / float(aw)
        sd = (512.0 / float(ew) - 512.0 / float(aw)) / n
        x, y = ax, ay
        for _ in range(n):
            j = frame.at(trunc(x), trunc(y))
            z = trunc(d) & 0xFFFFFFFF
            if frame.depth[j] >= z:
                frame.depth[j] = z
                frame.colour[j] = colour
            x, y, d = f32(x + sx), f32(y + sy), d + sd


FILLERS = {
    "null": lambda fr, fa, c: None,
    "wire": wire,
}
for family, gouraud in (("flat", False), ("gour", True)):
    for suffix, kind in (("", "opaque"), ("trans", "trans"), ("add", "add"), ("sub", "sub"), ("mul", "mul")):
        FILLERS[family + suffix] = (lambda k, g: lambda fr, fa, c: fill(fr, fa, c, k, g))(kind, gouraud)


# ---- The textured families ----

TEXDITHER256 = ((0, 32768, 8192, 40960), (49152, 16384, 57344, 24576),
                (12288, 45056, 4096, 36864), (61440, 28672, 53248, 20480))
TEXDITHER512 = ((0, 16384, 4096, 20480), (24576, 8192, 28672, 12288),
                (6144, 22528, 2048, 18432), (30720, 14336, 26624, 10240))
TEXTURES = []


def ftoi(v):
    """Float to int, truncating; NaN and values outside int32 give -2^31."""
    v = float(v)
    if not (-2147483648.0 <= v < 2147483648.0):
        return -2147483648
    return int(v)


def s32(v):
    return ((v + 0x80000000) & 0xFFFFFFFF) - 0x80000000


def widen(t, variant):
    if variant == "565":
        return (t >> 8) & 0xF8, (t >> 3) & 0xFC, (t << 3) & 0xF8, 0
    return (t >> 4) & 0xF0, t & 0xF0, (t << 4) & 0xF0, (t >> 8) & 0xF0


class Texture:
    def __init__(self, record):
        self.format = record["format"]
        raw = bytes.fromhex(record["picture"])
        if self.format == 0:
            self.texels = raw
        else:
            self.texels = struct.unpack("<%dH" % (len(raw) // 2), raw)
        self.palette = bytes.fromhex(record["palette"]) if record.get("palette") else None

    def entry(self, index):
        e = self.palette[4 * index:4 * index + 4]
        return e[1], e[2], e[3], e[0]  # red, green, blue, alpha


def at256(u, v):
    return ((u >> 16) & 0xFF) | ((v >> 8) & 0xFF00)


def at512(u, v):
    return ((u >> 15) & 0x1FF) | ((v >> 6) & 0x3FE00)


FAMILIES = ("gourmap", "map", "envbump", "parallax")


def parse(name):
    """(family, blend, variant) of a textured filler's name."""
    variant = "pal"
    if name.endswith("4444"):
        variant, name = "4444", name[:-4]
    elif name.endswith("16"):
        variant, name = "565", name[:-2]
    family = next(f for f in FAMILIES if name.startswith(f))
    blend = name[len(family):]
    if family in ("map", "gourmap") and blend == "":
        blend = "opaque"
    if family in ("envbump", "parallax") and blend == "map":
        blend = "opaque"
    return family, blend, variant


def entryname(family, blend, variant):
    b = blend
    if b == "opaque":
        b = "" if family in ("map", "gourmap") else "map"
    return family + b + {"pal": "", "565": "16", "4444": "4444"}[variant]


def texfill(frame, face, ch, name):
    family, blend, variant = parse(name)
    a = face["colour"][ch][0]
    last = face["channels"] - 1
    own = family in ("map", "gourmap")

    def material(c):
        i = face["material"][c]
        return TEXTURES[i] if i >= 0 else None

    def fmt(c):
        t = material(c)
        return t.format if t is not None else None

    # Routing, in each family's order.
    if own:
        if variant == "565":
            if fmt(ch) == 4:
                return texfill(frame, face, ch, entryname(family, blend, "4444"))
            if blend == "binary":
                return texfill(frame, face, ch, entryname(family, "opaque", "565"))
            if blend == "alpha":
                return texfill(frame, face, ch, entryname(family, "trans", "565"))
        if blend == "trans":
            if a == 0:
                return
            if a == 255:
                return texfill(frame, face, ch, entryname(family, "opaque", "pal" if variant == "pal" else "565"))
    else:
        if blend == "trans":
            if a == 0:
                return
            if a == 255:
                return texfill(frame, face, ch, entryname(family, "opaque", "pal" if variant == "pal" else "565"))
        if family == "parallax" and ch + 1 >= face["channels"]:
            return
        if variant == "565" and fmt(last if family == "envbump" else ch) == 4:
            return texfill(frame, face, ch, entryname(family, blend, "4444"))
    if not own and not (0 <= last <= 3):
        return

    # The textures read, each present in the variant's class.
    def usable(c):
        t = material(c)
        if t is None:
            return None
        if variant == "pal":
            return t if t.format == 0 and t.palette is not None else None
        return t if t.format in (3, 4) else None

    if family == "envbump":
        main, second = usable(last), usable(ch)
    elif family == "parallax":
        main, second = usable(ch), usable(ch + 1)
    else:
        main, second = usable(ch), True
    if main is None or second is None:
        return
    gouraud = family != "map"
    tint = face["colour"][last if family == "envbump" else ch]
    k = (tint[1], tint[2], tint[3])
    reciprocal = not own
    ncoord = 2 if own else 4

    # Point attributes: x, w, coordinates (pairs 6..9), colours (3..5).
    def coords(p):
        u, v = p[6:10], p[10:14]
        if family == "envbump":
            return [u[last], v[last], u[ch], v[ch]]
        if family == "parallax":
            return [u[ch], v[ch], u[last], v[last]]
        return [u[ch], v[ch]]

    def colours(p):
        return [f32(f32(f32(k[c]) * p[3 + c]) * f32(1.0 / 256.0)) for c in range(3)]

    write = blend == "opaque"
    for tri in fan(face):
        ys = [trunc(p[1]) for p in tri]
        if min(ys) == max(ys):
            continue
        frame.rows = {}
        for e in range(3):
            p, q = tri[e], tri[(e + 1) % 3]
            ya, yb = ys[e], ys[(e + 1) % 3]
            side = 1 if ya > yb else 0
            frame.walk(p[0], ya, q[0], yb, 0 + side)
            frame.walk(p[2], ya, q[2], yb, 2 + side)
            cp, cq = coords(p), coords(q)
            for i in range(ncoord):
                frame.walk(cp[i], ya, cq[i], yb, 12 + 2 * i + side)
            if gouraud:
                lp, lq = colours(p), colours(q)
                for c in range(3):
                    frame.walk(lp[c], ya, lq[c], yb, 6 + 2 * c + side)
        for y in range(min(ys), max(ys)):
            row = frame.rows[y]
            l, r = 0, 1
            xl, xr = trunc(row[0]), trunc(row[1])
            if xl > xr:
                l, r = 1, 0
                xl, xr = xr, xl
            if xr - 1 < xl:
                continue
            count = f32(xr - xl + 1)
            wl, wr = row[2 + l], row[2 + r]
            dw = f32(f32(wr - wl) / count)
            dw16 = f32(f32(16) * dw)
            cl = [row[12 + 2 * i + l] for i in range(ncoord)]
            dc = [f32(f32(row[12 + 2 * i + r] - cl[i]) / count) for i in range(ncoord)]
            dc16 = [f32(f32(16) * d) for d in dc]
            cstart, cstep = [0, 0, 0], [0, 0, 0]
            if gouraud:
                for c in range(3):
                    left = f32(row[6 + 2 * c + l] / wl)
                    right = f32(row[6 + 2 * c + r] / wr)
                    cstart[c] = ftoi(left)
                    num = s32(ftoi(f32(right - left)) * 16)
                    q = abs(num) // (xr - xl + 1)
                    cstep[c] = (q if num >= 0 else -q) >> 4
            runs = frame.span(xl, wl, xr - 1, wr, y, write)
            for xs, xe in runs:
                state = {
                    "colour": [s32(cstart[c] + cstep[c] * (xs - xl)) for c in range(3)],
                    "cstep": cstep,
                    "column": (2 * xs) & 3,
                    "depth": 0.0,
                    "dstep": 0.0,
                }
                if blend == "binary":
                    d0 = 512.0 / float(wl)
                    state["dstep"] = (512.0 / float(wr) - d0) / (xr - xl)
                    state["depth"] = d0 + state["dstep"] * (xs - xl)
                off = f32(xs - xl)
                w = f32(wl + f32(off * dw))
                cur = [f32(cl[i] + f32(off * dc[i])) for i in range(ncoord)]
                if reciprocal:
                    iw = f32(f32(1) / w)
                    exact = [f32(c * iw) for c in cur]
                else:
                    exact = [f32(c / w) for c in cur]
                x = xs
                for _ in range((xe - xs + 1) >> 4):
                    w = f32(w + dw16)
                    cur = [f32(cur[i] + dc16[i]) for i in range(ncoord)]
                    if reciprocal:
                        iw = f32(f32(1) / w)
                        nxt = [f32(c * iw) for c in cur]
                    else:
                        nxt = [f32(c / w) for c in cur]
                    state["coord"] = [ftoi(e) for e in exact]
                    state["step"] = [ftoi(f32(nxt[i] - exact[i])) >> 4 for i in range(ncoord)]
                    texrun(frame, state, x, 16, y, family, blend, variant, main, second, k, a)
                    x += 16
                    exact = nxt
                rest = (xe - xs + 1) & 15
                if rest:
                    offe = f32(xe - xl)
                    we = f32(wl + f32(offe * dw))
                    targets = [f32(cl[i] + f32(offe * dc[i])) for i in range(ncoord)]
                    if reciprocal:
                        iwe = f32(f32(1) / we)
                        ir = f32(f32(1) / f32(rest))
                        state["step"] = [ftoi(f32(f32(f32(t * iwe) - exact[i]) * ir)) for i, t in enumerate(targets)]
                    else:
                        state["step"] = [ftoi(f32(f32(f32(t / we) - exact[i]) / f32(rest)))
                                         for i, t in enumerate(targets)]
                    state["coord"] = [ftoi(e) for e in exact]
                    state["column"] = (2 * xs) & 3
                    texrun(frame, state, x, rest, y, family, blend, variant, main, second, k, a)


def texel(state, y, family, variant, main, second):
    """Red, green, blue and alpha of the texel a pixel reads."""
    u = state["coord"]
    column = state["column"]
    if family in ("map", "gourmap"):
        if variant == "pal":
            d = TEXDITHER256[y & 3][column]
            return main.entry(main.texels[at256(s32(u[0] + d), s32(u[1] + d))])
        d = TEXDITHER512[y & 3][column]
        return widen(main.texels[at512(s32(u[0] + d), s32(u[1] + d))], variant)
    d = TEXDITHER256[y & 3][column]
    if family == "envbump":
        # main: environment, second: bump.
        if variant == "pal":
            br, bg, _, _ = second.entry(second.texels[at256(u[2], u[3])])
            du, dv = br - 128, bg - 128
            col = ((s32(u[0] + d) >> 16) - du) & 0xFF
            row = ((s32(u[1] + d) >> 16) - dv) & 0xFF
            return main.entry(main.texels[col + 256 * row])
        bc = (s32(u[2] + d) >> 15) & 0x1FF
        br = (s32(u[3] + d) >> 15) & 0x1FF
        b = widen(second.texels[bc + 512 * br], variant)
        du, dv = b[0] - 128, b[1] - 128
        col = ((s32(u[0] + d) >> 15) - 2 * du) & 0x1FF
        row = ((s32(u[1] + d) >> 15) - 2 * dv) & 0x1FF
        return widen(main.texels[col + 512 * row], variant)
    # parallax: main: colour, second: height, u[2], u[3]: direction.
    du = (u[2] >> 11) - 4096
    dv = (u[3] >> 11) - 4096
    cu, cv = s32(u[0] + d), s32(u[1] + d)
    if variant == "pal":
        h = second.entry(second.texels[at256(cu, cv)])[2] - 128
        return main.entry(main.texels[at256(s32(cu + h * du), s32(cv + h * dv))])
    h = widen(second.texels[at512(cu, cv)], variant)[2] - 128
    return widen(main.texels[at512(s32(cu + h * du), s32(cv + h * dv))], variant)


def texrun(frame, state, x, count, y, family, blend, variant, main, second, k, a):
    for _ in range(count):
        t = texel(state, y, family, variant, main, second)
        if family == "map":
            s = [(t[c] * k[c]) >> 8 for c in range(3)]
        else:
            s = [((state["colour"][c] >> 16) * t[c]) >> 8 for c in range(3)]
        if blend == "binary":
            if t[3] >= 128:
                pixel(frame, "opaque", x, y, state["column"], s, a)
                frame.depth[frame.at(x, y)] = trunc(state["depth"]) & 0xFFFFFFFF
        elif blend == "alpha":
            pixel(frame, "trans", x, y, state["column"], s, (t[3] * a) >> 8)
        else:
            pixel(frame, blend, x, y, state["column"], s, a)
        state["depth"] += state["dstep"]
        state["coord"] = [s32(state["coord"][i] + state["step"][i]) for i in range(len(state["coord"]))]
        state["colour"] = [s32(state["colour"][c] + state["cstep"][c]) for c in range(3)]
        state["column"] = (state["column"] + 1) & 3
        x += 1


def filler(name):
    if name in FILLERS:
        return FILLERS[name]
    return lambda fr, fa, c: texfill(fr, fa, c, name)


def main():
    global TEXTURES
    for line in sys.stdin:
        if not line.strip():
            continue
        case = json.loads(line)
        if "textures" in case:
            TEXTURES = [Texture(t) for t in case["textures"]]
            continue
        frame = Frame(case)
        faces = []
        for f in case["faces"]:
            points = [[bitsf(u) for u in p] for p in f["points"]]
            faces.append({"colour": f["colour"], "points": points, "channels": f.get("channels", 1),
                          "material": f.get("material", [-1, -1, -1, -1])})
        for index, name, channel in case["calls"]:
            filler(name)(frame, faces[index], channel)
        colour = struct.pack("<%dH" % len(frame.colour), *frame.colour).hex()
        depth = struct.pack("<%dI" % len(frame.depth), *frame.depth).hex()
        print(colour, depth)


main()
