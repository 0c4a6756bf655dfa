#!/usr/bin/env python3
"""Plain reference of the software rasteriser's untextured fillers, written
from their description alone: the fan of triangles, the edge walk into a
table of rows, the per-row sides and span, the depth clipping of each span
into visible runs, flat and Gouraud colour, the blends, the 4 x 4 colour
dither and the RGB565 packing; and the wire outline. Single-precision values
use numpy's float32, the depth across a span and along a wire Python floats
(double precision).

Input: one JSON object per line:
  {"clip": [x0, y0, x1, y1],          inclusive clip box, screen pixels
   "colour": hex of the clip box's RGB565 words (little-endian, row-major),
   "depth": hex of the clip box's 32-bit depths (little-endian, row-major),
   "faces": [{"shader": [4 numbers], "colour": [[a, r, g, b] x 4],
              "points": [[x, y, w, r, g, b] as float32 bit patterns]}],
   "calls": [[face index, filler name, channel], ...]}
Output: per input line, the clip box's colour and depth after the calls, as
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


def main():
    for line in sys.stdin:
        if not line.strip():
            continue
        case = json.loads(line)
        frame = Frame(case)
        faces = []
        for f in case["faces"]:
            points = [[bitsf(u) for u in p] for p in f["points"]]
            faces.append({"colour": f["colour"], "points": points})
        for index, name, channel in case["calls"]:
            FILLERS[name](frame, faces[index], channel)
        colour = struct.pack("<%dH" % len(frame.colour), *frame.colour).hex()
        depth = struct.pack("<%dI" % len(frame.depth), *frame.depth).hex()
        print(colour, depth)


main()
