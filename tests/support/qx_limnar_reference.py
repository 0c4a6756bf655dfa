#!/usr/bin/env python3
"""Plain reference of the image editor's drawing, brush, palette and filter
operations, written from their description: the shapes and fills on top of
the bitmap drawing reference (qx_draw_reference.py), numpy's float32 where
the editor computes in single precision.

Input: one JSON object per line:
  {"op": name, "pic": {"w", "h", "bpp", "pix": hex, "pal": hex},
   "brush": {...} or null, "mode": brush mode, "color": [a, r, g, b],
   "flags": editor flags, "precision": fill precision,
   "args": [...] the picks (picture points) or the operation's values}
Output: one JSON object per line: {"pix": hex, "pal": hex} of the picture
and, for the brush operations, "brush": {...} of the brush.
"""
import json
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qx_draw_reference as dr  # noqa: E402

f32 = np.float32


def round_away(v):
    return math.floor(abs(v) + 0.5) * (1 if v >= 0 else -1)


# The engine's tables: the double values rounded to six decimals, as floats.
COS = [f32(round_away(math.cos(2 * math.pi * i / 8192) * 1e6) / 1e6) for i in range(8192)]
SIN = [f32(round_away(math.sin(2 * math.pi * i / 8192) * 1e6) / 1e6) for i in range(8192)]


def fastsqrt(v):
    return dr.fastsqrt(f32(v))


# ---- the bitmap module's single pixel: its own rule per mode (the weight
# t of the blending modes, the alpha summed by modes 1, 7 and 9), then the
# channel write mask keeps every channel whose bit is clear; the editor
# always writes with factors 255 (unity) ----

def pixel(D, x, y, col, mode, mask):
    if not (0 <= x < D.w and 0 <= y < D.h):
        return
    s = [min(max(v, 0), 255) for v in col]
    f = 256
    d = list(D.get(x, y))
    t = s[0] * f >> 8
    if t > 192:
        t += 1
    if mode in (1, 7):
        if mode == 7 and s[0] < 128:
            return
        n = [(s[0] * f >> 8) + d[0]] + [s[k] * f >> 8 for k in (1, 2, 3)]
    elif mode == 2:
        n = [min(255, s[k] + d[k]) for k in range(4)]
    elif mode == 3:
        n = [min(255, (s[k] * f >> 8) + d[k]) for k in range(4)]
    elif mode == 4:
        n = [max(0, d[k] - s[k]) for k in range(4)]
    elif mode == 5:
        n = [max(0, d[k] - (s[k] * f >> 8)) for k in range(4)]
    elif mode == 8:
        n = [min(255, t)] + [((s[k] - d[k]) * t >> 8) + d[k] for k in (1, 2, 3)]
    elif mode == 9:
        n = [min(255, t + d[0])] + [(((s[k] * f >> 8) - d[k]) * t >> 8) + d[k] for k in (1, 2, 3)]
    else:
        if mode == 6 and s[0] < 128:
            return
        n = list(s)
    D.put(x, y, [n[c] if (mask >> c) & 1 else d[c] for c in range(4)])


class Editor:
    def __init__(self, case):
        self.P = dr.Picture(case["pic"])
        self.B = dr.Picture(case["brush"]) if case.get("brush") else None
        self.mode = case.get("mode", 8)
        self.col = case.get("color", [255, 255, 255, 255])
        self.flags = case.get("flags", 120)
        self.mask = (self.flags >> 3) & 15
        self.precision = case.get("precision", 255)

    # Writing with the brush, or with single pixels and plain lines.
    def point(self, x, y):
        B = self.B
        if B:
            dr.op_blit(self.P, B, [x - (B.w >> 1), y - (B.h >> 1), 0, 0, B.w, B.h, self.mode] + self.col)
        else:
            pixel(self.P, x, y, self.col, self.mode, self.mask)

    def line(self, x1, y1, x2, y2):
        if self.B:
            dr.op_brushline(self.P, self.B, [x1, y1, x2, y2, self.mode] + self.col)
        else:
            dr.op_line(self.P, [x1, y1, x2, y2] + self.col + [self.mode, 255, 255, 255, 255])

    # ---- shapes ----

    def square(self, a, b):
        x1, y1, x2, y2 = min(a[0], b[0]), min(a[1], b[1]), max(a[0], b[0]), max(a[1], b[1])
        self.line(x1, y1, x1, y2)
        self.line(x1, y2, x2, y2)
        self.line(x2, y2, x2, y1)
        self.line(x2, y1, x1, y1)

    def box(self, a, b):
        x1, y1, x2, y2 = min(a[0], b[0]), min(a[1], b[1]), max(a[0], b[0]), max(a[1], b[1])
        dr.op_box(self.P, [x1, y1, x2 - x1 + 1, y2 - y1 + 1] + self.col + [self.mode, 255, 255, 255, 255])

    def ellipse(self, cx, cy, rx, ry):
        pts = [(f32(cx) + f32(rx) * COS[k * 256], f32(cy) + f32(ry) * SIN[k * 256]) for k in range(32)]
        for k in range(32):
            (x1, y1), (x2, y2) = pts[k], pts[(k + 1) % 32]
            self.line(x1, y1, x2, y2)

    def circle(self, a, b):
        dx, dy = f32(b[0] - a[0]), f32(b[1] - a[1])
        r = fastsqrt(dx * dx + dy * dy)
        self.ellipse(a[0], a[1], r, r)

    def elipse(self, a, b):
        self.ellipse(a[0], a[1], abs(a[0] - b[0]), abs(a[1] - b[1]))

    def curve(self, s, e, bend):
        xs = spline([0, 5, 9], [s[0], bend[0], e[0]], 10)
        ys = spline([0, 5, 9], [s[1], bend[1], e[1]], 10)
        for k in range(8):
            self.line(xs[k], ys[k], xs[k + 1], ys[k + 1])

    def stroke(self, points):
        """A freehand stroke: the first point pressed, a line to each next."""
        self.point(*points[0])
        for k in range(1, len(points)):
            self.line(points[k - 1][0], points[k - 1][1], points[k][0], points[k][1])

    # ---- fills ----

    def similar(self, x, y, ref):
        c = self.P.get(min(max(x, 0), self.P.w - 1), min(max(y, 0), self.P.h - 1))
        s = f32(0)
        for k in range(4):
            s = s + f32((c[k] - ref[k]) ** 2)
        d = int(fastsqrt(s) * f32(100) / f32(510))
        d = min(max(d, 0), 255)
        return 255 - d >= self.precision

    def paint(self, x, y):
        pixel(self.P, x, y, self.col, self.mode, self.mask)

    def fillh(self, x, y, ref):
        i = x
        while i < self.P.w and self.similar(i, y, ref):
            self.paint(i, y)
            i += 1
        i = x - 1
        while i >= 0 and self.similar(i, y, ref):
            self.paint(i, y)
            i -= 1

    def fillv(self, x, y, ref):
        j = y
        while j < self.P.h and self.similar(x, j, ref):
            self.paint(x, j)
            j += 1
        j = y - 1
        while j >= 0 and self.similar(x, j, ref):
            self.paint(x, j)
            j -= 1

    def fill(self, x, y, ref):
        row = y
        while row < self.P.h and self.similar(x, row, ref):
            self.fillh(x, row, ref)
            row += 1
        row = y - 1
        while row >= 0 and self.similar(x, row, ref):
            self.fillh(x, row, ref)
            row -= 1


def spline(keys, values, length):
    """Samples 0..length - 1 of the cubic spline through the keys: second
    derivatives with unit spacing and zero end slopes, evaluated between
    keys by the cubic in g from -1 to 0."""
    v = [f32(x) for x in values]
    n = len(v)
    last = n - 1
    P, Q, R = [f32(0)] * n, [f32(0)] * n, [f32(0)] * n
    P[0] = f32(6) * (v[1] - v[0])
    for i in range(1, last):
        P[i] = f32(3) * (v[i + 1] - f32(2) * v[i] + v[i - 1])
    P[last] = f32(6) * (v[n - 2] - v[last])
    Q[0] = P[0] / f32(2)
    P[1] = P[1] - P[0] / f32(4)
    c = f32(0.5714286)
    Q[1] = P[1] * c
    for i in range(2, n - 1):
        P[i] = P[i] - (c / f32(2)) * P[i - 1]
        c = f32(1) / (f32(2) - c / f32(4))
        Q[i] = P[i] * c
    P[last] = P[last] - c * P[n - 2]
    Q[last] = P[last] / (f32(2) - c / f32(2))

    def nz(p):
        return f32(1e-9) if p == 0 else p

    for i in range(n - 2, 0, -1):
        Q[i] = Q[i] * (f32(1) - f32(0.5) * Q[i + 1] / nz(P[i]))
    Q[0] = Q[0] * (f32(1) - Q[1] / nz(P[0]))
    for i in range(1, last + 1):
        P[i] = v[i] - v[i - 1] + (f32(2) * Q[i] + Q[i - 1]) / f32(6)
        R[i] = (Q[i] - Q[i - 1]) / f32(6)
        Q[i] = Q[i] / f32(2)
    out = [f32(0)] * length
    prev = v[0]
    for k in range(min(keys[0], length)):
        out[k] = v[0]
    for i in range(1, last + 1):
        start, span = keys[i - 1], keys[i] - keys[i - 1]
        for k in range(max(0, -start), span):
            if start + k >= length:
                break
            g = f32(-1) + f32(k) / f32(span)
            prev = ((R[i] * g + Q[i]) * g + P[i]) * g + v[i]
            out[start + k] = prev
    for k in range(max(keys[last], 0), length):
        out[k] = prev
    return out


# ---- brushes ----

def newpicture(w, h, bpp):
    size = w * h * (bpp // 8)
    return dr.Picture({"w": w, "h": h, "bpp": bpp, "pix": "00" * size, "pal": "00" * 1536})


def brushcreate(r, col):
    B = newpicture(2 * r, 2 * r, 32)
    fr = f32(r)
    for a in range(2048):
        x1, x2 = fr + fr * COS[a], fr - fr * COS[a]
        for y in (fr + fr * SIN[a], fr - fr * SIN[a]):
            dr.op_line(B, [x1, y, x2, y] + col + [0, 255, 255, 255, 255])
    return B


def brushcreatesmooth(r, col):
    B = newpicture(2 * r, 2 * r, 32)
    for a in range(2048):
        dy, dx = int(r * float(SIN[a])), int(r * float(COS[a]))
        for row in (r + dy, r - dy):
            for c in range(r - dx, r + dx + 1):
                d = math.sqrt((c - r) ** 2 + (row - r) ** 2)
                u = min(max(int((r - d) * 255.0 / r), 0), 255)
                pixel(B, c, row, [(u * col[0]) >> 8] + col[1:], 0, 15)
    return B


def mirror(B, horizontal, mode):
    src = dr.Picture({"w": B.w, "h": B.h, "bpp": B.bpp, "pix": B.pix.hex(), "pal": B.pal.hex()})
    for y in range(B.h):
        for x in range(B.w):
            c = list(src.get(x, y))
            pixel(B, B.w - 1 - x if horizontal else x, y if horizontal else B.h - 1 - y, c, mode, 15)


def rotate(B, mode):
    T = newpicture(B.h, B.w, B.bpp)
    for y in range(B.h):
        for x in range(B.w):
            pixel(T, B.h - 1 - y, x, list(B.get(x, y)), mode, 15)
    return T


def shift(P, dx):
    """The picture rolled right by dx columns with wrap-around."""
    w = P.w
    rows = []
    for y in range(P.h):
        rows.append([P.get((x - dx) % w, y) for x in range(w)])
    for y in range(P.h):
        for x in range(w):
            P.put(x, y, list(rows[y][x]))


# ---- palette ----

def defaultcolor(i):
    Y, U, V = i & 0xF0, i & 0x0C, i & 3

    def c(v):
        return min(max(v >> 8, 0), 255)
    return [255, c(298 * Y + 26176 * V - 56992), c(298 * Y - 1600 * U - 13312 * V + 34784), c(298 * Y + 8256 * U - 70688)]


def gradient(pal, a, b):
    n = abs(b - a)
    if n <= 1:
        return pal
    start, end = pal[a], pal[b]
    step = [f32(end[c] - start[c]) / f32(n) for c in range(4)]
    for k in range(n):
        pal[a + k if a < b else a - k] = [int(f32(start[c]) + f32(k) * step[c]) for c in range(4)]
    return pal


def organize(pal):
    def s(e):
        return sum(v * v for v in e)
    j = 0
    while j < len(pal):
        i = 0
        while i < j and s(pal[i]) <= s(pal[j]):
            i += 1
        if i < j:
            pal[i], pal[j] = pal[j], pal[i]
            continue
        j += 1
    return pal


def colormonochrome(e):
    v = min(max(int(math.sqrt(e[1] ** 2 + e[2] ** 2 + e[3] ** 2) * 255 / 382.00390625), 0), 255)
    return [e[0], v, v, v]


# ---- filters: the new colour of one pixel ----

def smooth(P, x, y):
    s = [0, 0, 0, 0]
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            c = P.get(min(max(x + dx, 0), P.w - 1), min(max(y + dy, 0), P.h - 1))
            w = 8 if dx == 0 and dy == 0 else 1
            for k in range(4):
                s[k] += w * c[k]
    return [v >> 4 for v in s]


def filtermonochrome(c):
    v = int(math.sqrt(c[1] ** 2 + c[2] ** 2 + c[3] ** 2) * 255 / math.sqrt(195075))
    return [c[0], v, v, v]


def addcolor(c, col):
    return [c[0]] + [min(c[k] + col[k], 255) for k in (1, 2, 3)]


def rgbtoalpha(c):
    return [(c[1] + c[2] + c[3]) // 3, c[1], c[2], c[3]]


def alphatorgb(c):
    return [c[0], c[0], c[0], c[0]]


def main():
    for line in sys.stdin:
        if not line.strip():
            continue
        case = json.loads(line)
        E = Editor(case)
        op, a = case["op"], case.get("args", [])
        out = {}
        if op in ("line",):
            E.line(a[0][0], a[0][1], a[1][0], a[1][1])
        elif op in ("square", "box", "circle", "elipse"):
            getattr(E, op)(a[0], a[1])
        elif op == "curve":
            E.curve(a[0], a[1], a[2])
        elif op == "point":
            E.stroke(a)
        elif op in ("fill", "fillh", "fillv"):
            x, y = a[0]
            ref = E.P.get(x, y)
            getattr(E, op)(x, y, ref)
        elif op == "filter":
            name, x1, y1, x2, y2 = a[:5]
            src = dr.Picture(case["pic"])
            for y in range(y1, y2 + 1):
                for x in range(x1, x2 + 1):
                    c = list(E.P.get(x, y))
                    n = {"smooth": lambda: smooth(src, x, y), "monochrome": lambda: filtermonochrome(c),
                         "addcolor": lambda: addcolor(c, E.col), "rgbtoalpha": lambda: rgbtoalpha(c),
                         "alphatorgb": lambda: alphatorgb(c)}[name]()
                    pixel(E.P, x, y, n, E.mode, E.mask)
        elif op == "brushcreate":
            E.B = brushcreate(a[0], E.col)
        elif op == "brushcreatesmooth":
            E.B = brushcreatesmooth(a[0], E.col)
        elif op == "mirrorh" or op == "mirrorv":
            mirror(E.B, op == "mirrorh", E.mode)
        elif op == "rotate":
            E.B = rotate(E.B, E.mode)
        elif op == "shift":
            for dx in a:
                shift(E.P, dx)
        elif op == "default":
            out["colors"] = [defaultcolor(i) for i in range(256)]
        elif op == "gradient":
            out["colors"] = gradient(a[0], a[1], a[2])
        elif op == "organize":
            out["colors"] = organize(a[0])
        elif op == "colormonochrome":
            out["colors"] = [colormonochrome(e) for e in a[0]]
        out["pix"] = E.P.pix.hex()
        if E.B:
            out["brush"] = {"w": E.B.w, "h": E.B.h, "pix": E.B.pix.hex()}
        print(json.dumps(out))


if __name__ == "__main__":
    main()
