#!/usr/bin/env python3
"""Plain reference of the bitmap drawing operations, written from their
description alone: one pixel at a time, each mode's formula spelled out per
primitive, Python integers, and numpy's float32 for the line.

Input: one JSON object per line:
  {"op": "blit" | "zoom" | "box" | "line" | "brushline",
   "dst": {"w", "h", "bpp", "pix": hex, "pal": hex of the 1,536-byte palette block},
   "src": {...} or "same": true (the source is the destination itself),
   "args": [...]  the operation's arguments after its bitmaps, in order}
Output: the destination's picture as hex, one line per input line.
"""
import json
import sys

import numpy as np

f32 = np.float32


def norm(f):
    if f < 0:
        return 0
    if f <= 192:
        return f
    if f <= 255:
        return f + 1
    return 256


def kweight(a, fa):
    t = (a * fa) >> 8
    return t + 1 if t >= 193 else t


def mod(v, f):
    return (v * f) >> 8


class Picture:
    def __init__(self, d):
        self.w, self.h, self.bpp = d["w"], d["h"], d["bpp"]
        self.pix = bytearray.fromhex(d["pix"])
        self.pal = bytes.fromhex(d["pal"])

    def entry(self, i):
        return tuple(self.pal[4 * i:4 * i + 4])

    def get(self, x, y):
        i = y * self.w + x
        p = self.pix
        if self.bpp == 8:
            return self.entry(p[i])
        if self.bpp == 16:
            w = p[2 * i] | p[2 * i + 1] << 8
            return (255, (w >> 8) & 0xF8, (w >> 3) & 0xFC, (w & 0x1F) << 3)
        if self.bpp == 24:
            return (255, p[3 * i], p[3 * i + 1], p[3 * i + 2])
        return tuple(p[4 * i:4 * i + 4])

    def nearest(self, c):
        best, index = 0x7FFFFFFF, 0
        for i in range(256):
            e = self.entry(i)
            d = sum((c[k] - e[k]) ** 2 for k in range(4))
            if d < best:
                best, index = d, i
        return index

    def word(self, x, y):
        """The RGB565 word the plain copy stores for the pixel: the
        palette's ready word at 8 bits, the pixel itself at 16."""
        i = y * self.w + x
        if self.bpp == 8:
            k = self.pix[i]
            return self.pal[1024 + 2 * k] | self.pal[1025 + 2 * k] << 8
        return self.pix[2 * i] | self.pix[2 * i + 1] << 8

    def put(self, x, y, c):
        if isinstance(c, int):  # an RGB565 word, stored as it is
            self.pix[2 * (y * self.w + x):2 * (y * self.w + x) + 2] = bytes([c & 255, c >> 8])
            return
        a, r, g, b = c
        i = y * self.w + x
        p = self.pix
        if self.bpp == 8:
            p[i] = self.nearest(c)
        elif self.bpp == 16:
            w = (((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3)) & 0xFFFF
            p[2 * i], p[2 * i + 1] = w & 255, w >> 8
        elif self.bpp == 24:
            p[3 * i:3 * i + 3] = bytes([r & 255, g & 255, b & 255])
        else:
            p[4 * i:4 * i + 4] = bytes([a & 255, r & 255, g & 255, b & 255])


# ---- the modes ----

def channel(mode, S, D, f, w):
    """One colour channel of mode 0 to 9: S source, D destination, f the
    channel's factor, w the blend weight of modes 8 and 9."""
    return {
        0: lambda: S,
        1: lambda: mod(S, f),
        2: lambda: min(D + S, 255),
        3: lambda: min(D + mod(S, f), 255),
        4: lambda: max(D - S, 0),
        5: lambda: max(D - mod(S, f), 0),
        6: lambda: S,
        7: lambda: mod(S, f),
        8: lambda: D + (((S - D) * w) >> 8),
        9: lambda: D + (((mod(S, f) - D) * w) >> 8),
    }[mode]()


def combine(mode, s, d, F, w, alpha89):
    """The result colour; alpha follows the colour formula in modes 0 to 7
    and alpha89(da) in modes 8 and 9."""
    out = [channel(mode, s[c], d[c], F[c], w) for c in range(4)]
    if mode >= 8:
        out[0] = alpha89(d[0])
    return out


# ---- the rectangle blit: mode 8 weighs by the plain source alpha ----

def blit_pixel(mode, s, d, F, dbpp):
    sa = s[0]
    if mode in (6, 7) and sa < 128:
        return None
    k = kweight(sa, F[0])
    if mode == 8:
        return combine(8, s, d, F, sa, lambda da: sa if dbpp == 8 else (da + sa) >> 1)
    return combine(mode, s, d, F, k, lambda da: min(da + k, 255))


def op_blit(D, S, a, pixel=None):
    x, y, sx, sy, w, h, mode = a[:7]
    F = [norm(f) for f in a[7:11]]
    if pixel is None:
        pixel = lambda mode, s, d, F: blit_pixel(mode, S.get(*s), d, F, D.bpp)
    x2, y2 = x + w, y + h
    if x < 0:
        sx, x = sx - x, 0
    x2 = min(x2, D.w)
    if y < 0:
        sy, y = sy - y, 0
    y2 = min(y2, D.h)
    if sx >= S.w:
        return
    if sx < 0:
        x, sx = x - sx, 0
    x2 = min(x2, x + S.w - sx)
    if sy >= S.h:
        return
    if sy < 0:
        y, sy = y - sy, 0
    y2 = min(y2, y + S.h - sy)
    if x2 <= x or y2 <= y or not 0 <= mode <= 9:
        return
    for j in range(y, y2):
        for i in range(x, x2):
            r = pixel(mode, (sx + i - x, sy + j - y), D.get(i, j), F)
            if r is not None:
                D.put(i, j, r)


# ---- the zoomed blit: modes 8 and 9 weigh by k, skip k = 0 ----

def zoom_pixel(mode, s, d, F):
    sa = s[0]
    k = kweight(sa, F[0])
    if mode in (6, 7) and sa < 128:
        return None
    if mode in (8, 9) and k <= 0:
        return None
    return combine(mode, s, d, F, k, lambda da: min(da + k, 255))


def op_zoom(D, S, a):
    x, y, w, h, sx, sy, sw, sh, mode = a[:9]
    F = [norm(f) for f in a[9:13]]
    if w <= 0 or h <= 0 or sw <= 0 or sh <= 0:
        return
    stepx, stepy = sw * 4096 // w, sh * 4096 // h
    if x < 0:
        d = (stepx * x) >> 12
        sx, sw, w, x = sx - d, sw + d, w + x, 0
    if x + w > D.w:
        e = x + w - D.w
        sw, w = sw - ((stepx * e) >> 12), w - e
    if y < 0:
        d = (stepy * y) >> 12
        sy, sh, h, y = sy - d, sh + d, h + y, 0
    if y + h > D.h:
        e = y + h - D.h
        sh, h = sh - ((stepy * e) >> 12), h - e
    if sx >= S.w or sy >= S.h or not 0 <= mode <= 9:
        return
    for j in range(h):
        row = sy + ((j * stepy) >> 12)
        for i in range(w):
            col = sx + ((i * stepx) >> 12)
            if not (0 <= col < S.w and 0 <= row < S.h):
                continue
            r = zoom_pixel(mode, S.get(col, row), D.get(x + i, y + j), F)
            if r is not None:
                D.put(x + i, y + j, r)


# ---- the solid box and line: modes 8 and 9 average the alpha with k ----

def solid_pixel(mode, col, d, F):
    k = kweight(col[0], F[0])
    return combine(mode, col, d, F, k, lambda da: (da + k) >> 1)


def solid_drawn(mode, a):
    return 0 <= mode <= 9 and not (mode in (6, 7) and a < 128)


def op_box(D, a):
    x, y, w, h = a[:4]
    col, mode, F = a[4:8], a[8], [norm(f) for f in a[9:13]]
    x2, y2 = x + w, y + h
    if x2 < x:
        x, x2 = x2, x
    if y2 < y:
        y, y2 = y2, y
    x, x2, y, y2 = max(x, 0), min(x2, D.w), max(y, 0), min(y2, D.h)
    if x2 <= x or y2 <= y or not solid_drawn(mode, col[0]):
        return
    for j in range(y, y2):
        for i in range(x, x2):
            D.put(i, j, solid_pixel(mode, col, D.get(i, j), F))


def clipline(x1, y1, x2, y2, w, h):
    """The end points ordered and clipped; None when nothing is left."""
    S, E = [f32(x1), f32(y1)], [f32(x2), f32(y2)]
    if E[1] < S[1]:
        S, E = E, S
    W, H = f32(w - 1), f32(h - 1)
    zero = f32(0)
    if E[1] < 0 or S[1] > H:
        return None
    if S[1] < 0:
        S[0] = S[0] + (zero - S[1]) * (E[0] - S[0]) / (E[1] - S[1])
        S[1] = zero
    if E[1] > H:
        E[0] = (E[0] - S[0]) * (H - S[1]) / (E[1] - S[1]) + S[0]
        E[1] = H
    if S[0] >= 0 and E[0] < 0:
        E[1] = E[1] + (zero - E[0]) * (E[1] - S[1]) / (E[0] - S[0])
        E[0] = zero
    elif S[0] < 0:
        if E[0] < 0:
            return None
        S[1] = S[1] + (zero - S[0]) * (E[1] - S[1]) / (E[0] - S[0])
        S[0] = zero
    if S[0] <= W and E[0] > W:
        E[1] = (E[1] - S[1]) * (W - S[0]) / (E[0] - S[0]) + S[1]
        E[0] = W
    elif S[0] > W:
        if E[0] > W:
            return None
        S[1] = (E[1] - S[1]) * (W - E[0]) / (E[0] - S[0]) + E[1]
        S[0] = W
    return S, E


def op_line(D, a):
    col, mode, F = a[4:8], a[8], [norm(f) for f in a[9:13]]
    clipped = clipline(a[0], a[1], a[2], a[3], D.w, D.h)
    if clipped is None or not solid_drawn(mode, col[0]):
        return
    S, E = clipped
    dx, dy = E[0] - S[0], E[1] - S[1]
    n = int(max(abs(dx), abs(dy))) + 1
    stx, sty = dx / f32(n), dy / f32(n)
    px, py = S
    for _ in range(n):
        x, y = int(px), int(py)
        if 0 <= x < D.w and 0 <= y < D.h:
            D.put(x, y, solid_pixel(mode, col, D.get(x, y), F))
        px, py = px + stx, py + sty


def fastsqrt(v):
    bits = np.array([v], dtype=np.float32).view(np.uint32)[0]
    return np.array([(int(bits) >> 1) + 0x1FC00000], dtype=np.uint32).view(np.float32)[0]


def op_brushline(D, B, a):
    mode, fs = a[4], a[5:9]
    clipped = clipline(a[0], a[1], a[2], a[3], D.w, D.h)
    if clipped is None:
        return
    S, E = clipped
    dx, dy = E[0] - S[0], E[1] - S[1]
    length = int(fastsqrt(dx * dx + dy * dy))
    m = B.w if B.w < B.h else B.h
    n = length // ((m >> 2) + 1) + 1
    stx, sty = dx / f32(n), dy / f32(n)
    px, py = S
    for _ in range(n):
        op_blit(D, B, [int(px) - (B.w >> 1), int(py) - (B.h >> 1), 0, 0, B.w, B.h, mode] + fs)
        px, py = px + stx, py + sty


# ---- the screen: an RGB565 back buffer, no alpha ----

def clamp(v):
    return max(0, min(255, v))


def op_spixel(D, a):
    x, y, col, mode = a[0], a[1], [clamp(v) for v in a[2:6]], a[6]
    F = [norm(f) for f in a[7:11]]
    if not (0 <= x < D.w and 0 <= y < D.h):
        return
    if not 0 <= mode <= 9:
        mode = 0
    if solid_drawn(mode, col[0]):
        D.put(x, y, solid_pixel(mode, col, D.get(x, y), F))


def op_sbox(D, a):
    op_box(D, a[:4] + [clamp(v) for v in a[4:8]] + a[8:])


def op_sline(D, a):
    op_line(D, a[:4] + [clamp(v) for v in a[4:8]] + a[8:])


def screen_pixel(mode, S, at, d, F):
    """One source pixel onto the screen: the plain copy of 8- and 16-bit
    sources stores a word, keyed modes test the alpha of 8- and 32-bit
    sources only, and sources without alpha blend by fa itself."""
    s = S.get(*at)
    hasalpha = S.bpp in (8, 32)
    if mode in (6, 7) and hasalpha and s[0] <= 127:
        return None
    if mode in (0, 6) and S.bpp in (8, 16):
        return S.word(*at)
    w = kweight(s[0], F[0]) if hasalpha else F[0]
    return [0] + [channel(mode, s[c], d[c], F[c], w) for c in (1, 2, 3)]


def op_sblit(D, S, a):
    op_blit(D, S, a, lambda mode, at, d, F: screen_pixel(mode, S, at, d, F))


def op_szoom(D, S, a):
    x, y, dw, dh, sx, sy, sw, sh, mode = a[:9]
    F = a[9:13]  # not normalised
    if dw <= 0 or dh <= 0 or sw <= 0 or sh <= 0:
        return
    stepx, stepy = sw * 4096 // dw, sh * 4096 // dh
    invx, invy = dw * 4096 // sw, dh * 4096 // sh
    W, H, BW, BH = D.w, D.h, S.w, S.h
    if x < 0:
        k = (x * stepx) >> 12
        dw, x, sw, sx = dw + x, 0, sw + k, sx - k
    if x + dw > W:
        e = x + dw - W
        sw, dw = sw - ((stepx * e) >> 12), dw - e
    if y < 0:
        k = (y * stepy) >> 12
        sy, sh, dh, y = sy - k, sh + k, dh + y, 0
    if y + dh > H:
        e = y + dh - H
        sh, dh = sh - ((stepy * e) >> 12), dh - e
    if sx >= BW:
        return
    if sx < 0:
        k = (sx * invx) >> 12
        x, dw, sw, sx = x - k, dw + k, sw + sx, 0
    if sx + sw > BW:
        dw -= ((sw - (BW - sx)) * invx) >> 12
    if sy >= BH:
        return
    if sy < 0:
        k = (sy * invy) >> 12
        y, dh, sh, sy = y - k, dh + k, sh + sy, 0
    if sy + sh > BH:
        dh -= ((sh - (BH - sy)) * invy) >> 12
    if not 0 <= mode <= 9:
        return
    for r in range(dh):
        row = sy + ((r * stepy) >> 12)
        for c in range(dw):
            col = sx + ((c * stepx) >> 12)
            # Every sample inside the bitmap: the rest is not drawn.
            if not (0 <= col < BW and 0 <= row < BH and 0 <= x + c < W and 0 <= y + r < H):
                continue
            p = screen_pixel(mode, S, (col, row), D.get(x + c, y + r), F)
            if p is not None:
                D.put(x + c, y + r, p)


def main():
    for line in sys.stdin:
        if not line.strip():
            continue
        case = json.loads(line)
        D = Picture(case["dst"])
        S = D if case.get("same") else (Picture(case["src"]) if "src" in case else None)
        op, args = case["op"], case["args"]
        if op == "blit":
            op_blit(D, S, args)
        elif op == "zoom":
            op_zoom(D, S, args)
        elif op == "box":
            op_box(D, args)
        elif op == "line":
            op_line(D, args)
        elif op == "brushline":
            op_brushline(D, S, args)
        elif op == "spixel":
            op_spixel(D, args)
        elif op == "sbox":
            op_sbox(D, args)
        elif op == "sline":
            op_sline(D, args)
        elif op == "sblit":
            op_sblit(D, S, args)
        elif op == "szoom":
            op_szoom(D, S, args)
        print(D.pix.hex())


if __name__ == "__main__":
    main()
