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
  {"op": "chance", "seed": s, "ms": n, "k": [k, ...]}  -> 0 or 1 per k
      the automat's chance c(k) from the generator seeded with s: a new
      number r keeps its low 31 bits and succeeds when ms > r >> k
  {"op": "spread", "seed": s, "max": m, "aim": [pitch, heading], "shots": n,
   "order": 0 or 1}                                   -> pitch heading, per shot
      each shot draws the pitch's spread, the heading's spread, each
      ((r AND 511) - 256) * m >> 8 added to its aim, then the fire sound's
      number (it plays when its lowest two bits, for an order its lowest
      bit, are 0)
  {"op": "keyforce", "speeds": [12 floats: walk, run, crawl sets of forward,
   backward, left, right], "keys": [up, down, left, right, run, crawl],
   "crawlset": 0 or 1, "ang": [...]}                  -> x z
      the player's force: z = forward speed when up, minus the backward speed
      when down; x = the right speed when right, minus the left speed when
      left; speeds of the crawl set when crawling (where it counts), else
      the run set when running, else the walk set; turned into the world
      frame by the actor's heading
  {"op": "stroll", "seed": s, "frames": n, "ms": m, "walk": w, "turn": t,
   "ay": a, "p": [x, z]}                              -> state ay x z, per frame
      an automat without target, waiting then strolling on open floor, one
      frame at a time: waiting draws c(17) (chatter) then c(18) (stroll);
      strolling pushes at the walk speed along its heading, then draws r
      (31 bits): ms > r >> 20 waits, else ms > r >> 23 turns its heading
      by ftoi(ms * t), to the right when r is odd, to the left when even;
      a new group animation (rest while waiting, walk while strolling)
      draws one number to pick its member; then the ground inertia moves it
Output: one line per input line, the results' bit patterns as 8 hex digits,
separated by blanks (ints as two's complement).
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


def Random(seed):
    # The generator's reference beside this file, needed only by the ops
    # that draw numbers (the caller puts its folder on the path).
    from qx_random_reference import Random as generator
    return generator(seed)


def chance(rng, ms, k):
    r = rng.get() & 0x7FFFFFFF
    return 1 if ms > r >> k else 0


def spread(case):
    rng = Random(case["seed"])
    m = case["max"]
    out = []
    for _ in range(case["shots"]):
        shot = []
        for aim in case["aim"]:
            d = ((rng.get() & 511) - 256) * m >> 8
            shot.append(aim + d)
        rng.get()
        out += shot
    return out


def keyforce(case):
    sp = [fromb(b) for b in case["speeds"]]
    up, down, left, right, run_, crawl = case["keys"]
    base = 8 if case["crawlset"] and crawl else 4 if run_ else 0
    x = f32(0.0)
    z = f32(0.0)
    if up:
        z = sp[base]
    if down:
        z = z - sp[base + 1]
    if right:
        x = sp[base + 3]
    if left:
        x = x - sp[base + 2]
    return transform2d(*case["ang"], x, z)


def stroll(case):
    rng = Random(case["seed"])
    ms = case["ms"]
    ft = f32(ms)
    walk = fromb(case["walk"])
    turnspeed = fromb(case["turn"])
    ay = case["ay"]
    x, z = [fromb(b) for b in case["p"]]
    state, current = 1, 0  # waiting; the rest group (0) already shown
    i = [f32(0.0), f32(0.0)]
    out = []
    for _ in range(case["frames"]):
        force = [f32(0.0), f32(0.0)]
        if state == 1:
            nextgroup = 0
            chance(rng, ms, 17)
            if chance(rng, ms, 18):
                state = 2
        else:
            nextgroup = 1
            s_, c_ = sin(ay), cos(ay)
            force = [walk * s_ - f32(0.0) * c_, -(f32(0.0) * s_ + walk * c_)]
            r = rng.get() & 0x7FFFFFFF
            if ms > r >> 20:
                state = 1
            elif ms > r >> 23:
                t = int(ft * turnspeed)
                ay += t if r & 1 else -t
        if nextgroup != current:
            current = nextgroup
            rng.get()
        ix, iz, sx, sz = inertia("ground", i, force, ms)
        i = [ix, iz]
        x = x + (sx + f32(0.0) * ft)
        z = z + (sz + f32(0.0) * ft)
        out += [state, ay, x, z]
    return out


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
    if op == "chance":
        rng = Random(case["seed"])
        return [chance(rng, case["ms"], k) for k in case["k"]]
    if op == "spread":
        return spread(case)
    if op == "keyforce":
        return keyforce(case)
    if op == "stroll":
        return stroll(case)
    if op == "gravity":
        t = f32(case["t"])
        return [fromb(case["level"]) + t * (fromb(case["g"]) * t - fromb(case["speed"]))]
    raise ValueError(op)


def main():
    with np.errstate(all="ignore"):
        for line in sys.stdin:
            if line.strip():
                print(" ".join("%08x" % (v & 0xFFFFFFFF) if isinstance(v, int) else "%08x" % bits(v)
                               for v in run(json.loads(line))))


if __name__ == "__main__":
    main()
