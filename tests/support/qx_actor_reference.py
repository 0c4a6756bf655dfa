#!/usr/bin/env python3
"""Plain reference of the actors' direction and placement maths, written from
their description alone, in numpy float32 one operation at a time in the
order the formulas are written.

Tables: entry i of the sine and cosine tables is sin/cos(2 pi i / 8192)
rounded to six decimals (half away from zero) and stored as a single float;
an angle reads entry (angle AND 8191).
Square root: the approximation from the float's bits, (bits >> 1) + 0x1FC00000.

Input: one JSON object per line; floats are given as their 32-bit patterns
(ints), angles as ints:
  {"op": "fastsqrt", "x": bits}                       -> 1 value
  {"op": "vector3d", "ang": [ax, ay, az]}             -> x y z
  {"op": "transform2d", "ang": [...], "v": [x, z]}    -> x z
  {"op": "transform3d", "ang": [...], "v": [x, y, z]} -> x y z
  {"op": "camerafollow", "p": [x, y, z], "ang": [...], "height": h, "distance": d}
                                                      -> x y z
  {"op": "distance2d" | "distance3d", "a": [x, y, z], "b": [x, y, z]} -> 1 value
  {"op": "ground" | "air" | "player", "i": [ix, iz], "f": [fx, fz], "ms": n}
                                                      -> ix iz sx sz
      the controllers' inertia, a millisecond at a time: the automat on
      the ground i = i * 99 / 100 + f * 0.01, in the air i = i * 99.7 / 100
      (no force), the player i = f * 0.01 + i * 99 / 100; the steps' inertia
      summed; then a component strictly inside (-0.001, 0.001) (in the air
      (-0.01, 0.01)) becomes 0
  {"op": "gravity", "level": l, "speed": v, "t": ms, "g": g} -> y
      the height of a jump: l + t (g t - v)
Output: one line per input line, the results' bit patterns as 8 hex digits,
separated by blanks.
"""
import json
import math
import sys

import numpy as np

f32 = np.float32


def sixdecimals(v):
    s = v * 1e6
    r = float(math.floor(abs(s) + 0.5))
    return f32(math.copysign(r, s) / 1e6)


COS = [sixdecimals(math.cos(2 * math.pi * i / 8192)) for i in range(8192)]
SIN = [sixdecimals(math.sin(2 * math.pi * i / 8192)) for i in range(8192)]


def cos(a):
    return COS[a & 8191]


def sin(a):
    return SIN[a & 8191]


def fromb(b):
    return np.array([b & 0xFFFFFFFF], dtype=np.uint32).view(np.float32)[0]


def bits(f):
    return int(np.array([f], dtype=np.float32).view(np.uint32)[0])


def fastsqrt(x):
    return fromb((bits(x) >> 1) + 0x1FC00000)


def vector3d(ax, ay, az):
    x = -sin(-ay) * cos(-ax)
    y = sin(-ax)
    z = -cos(-ay) * cos(-ax)
    return [x, y, z]


def transform2d(ax, ay, az, x, z):
    nx = -(sin(2048 - ay) * x + sin(-ay) * z)
    nz = -(cos(2048 - ay) * x + cos(-ay) * z)
    return [nx, nz]


def transform3d(ax, ay, az, x, y, z):
    sx, cx = sin(ax), cos(ax)
    sy, cy = sin(ay), cos(ay)
    sz, cz = sin(az), cos(az)
    nx = -(cy * cz * x - (cz * sy * sx + sz * cx) * y + (sz * sx - cz * sy * cx) * z)
    ny = -(-sz * cy * x - (cz * cx - sz * sy * sx) * y + (cz * sx + sz * sy * cx) * z)
    nz = -(sy * x + sx * cy * y + cy * cx * z)
    return [nx, ny, nz]


def camerafollow(x, y, z, ax, ay, az, height, distance):
    px = x - cos(ax) * (sin(ay) * distance)
    py = (y + height) + sin(ax) * distance
    pz = z - cos(ax) * (cos(ay) * distance)
    return [px, py, pz]


def distance(a, b, vertical):
    dx, dy, dz = b[0] - a[0], b[1] - a[1], b[2] - a[2]
    dy = vertical * dy
    return fastsqrt(dx * dx + dy * dy + dz * dz)


def inertia(kind, i, f, ms):
    i = list(i)
    s = [f32(0.0), f32(0.0)]
    for _ in range(ms):
        for k in range(2):
            if kind == "ground":
                i[k] = i[k] * f32(99.0) / f32(100.0) + f[k] * f32(0.01)
            elif kind == "air":
                i[k] = i[k] * f32(99.7) / f32(100.0)
            else:
                i[k] = f[k] * f32(0.01) + i[k] * f32(99.0) / f32(100.0)
            s[k] = s[k] + i[k]
    limit = f32(0.01) if kind == "air" else f32(0.001)
    for k in range(2):
        if -limit < i[k] < limit:
            i[k] = f32(0.0)
    return [i[0], i[1], s[0], s[1]]


def run(case):
    op = case["op"]
    fl = lambda v: [fromb(b) for b in v]
    if op == "fastsqrt":
        return [fastsqrt(fromb(case["x"]))]
    ang = case.get("ang", [0, 0, 0])
    if op == "vector3d":
        return vector3d(*ang)
    if op == "transform2d":
        return transform2d(*ang, *fl(case["v"]))
    if op == "transform3d":
        return transform3d(*ang, *fl(case["v"]))
    if op == "camerafollow":
        return camerafollow(*fl(case["p"]), *ang, fromb(case["height"]), fromb(case["distance"]))
    if op in ("distance2d", "distance3d"):
        return [distance(fl(case["a"]), fl(case["b"]), f32(4.0) if op == "distance2d" else f32(1.0))]
    if op in ("ground", "air", "player"):
        return inertia(op, fl(case["i"]), fl(case.get("f", [0, 0])), case["ms"])
    if op == "gravity":
        t = f32(case["t"])
        return [fromb(case["level"]) + t * (fromb(case["g"]) * t - fromb(case["speed"]))]
    raise ValueError(op)


def main():
    with np.errstate(all="ignore"):
        for line in sys.stdin:
            if line.strip():
                print(" ".join("%08x" % bits(v) for v in run(json.loads(line))))


if __name__ == "__main__":
    main()
