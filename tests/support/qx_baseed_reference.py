#!/usr/bin/env python3
"""Plain reference of the level editor's camera loops (the world, scene and
level fly-throughs and the move, rotate and pan loops), written from their description alone,
in numpy float32 one operation at a time in the order the formulas are
written.

Tables: those of qx_actor_reference.py (entry i is sin/cos(2 pi i / 8192)
rounded to six decimals, as a single float; an angle reads entry (angle AND
8191)). A point is turned as the pipeline
turns it: x first (y' = c y + s z, z' = -s y + c z), then y (x' = c x - s z,
z'' = s x + c z'), then z (x'' = c x' + s y', y'' = -s x' + c y').

Input: one JSON object per line, a loop and its frames; floats are given as
their 32-bit patterns (ints):
  {"loop": "fly" | "scnfly" | "basefly" | "move" | "rotate" | "pan",
   "speed": bits,
   "pos": [bits, bits, bits], "ang": [ax, ay, az],
   "frames": [{"t": ms, "ft": bits, "dx": n, "dy": n, "dz": n,
               "left": b, "right": b, "middle": b, "key": c}, ...]}
The scene fly-through ("scnfly") turns by the damped velocities themselves
each frame; the others by (t * velocity) >> 6 (>> 4 for rotate).
Output: per frame one line: speed, x, y, z as 8 hex digits of their bits,
then the three angles, then the pitch and yaw turn accumulators as the
frame's input left them (before the damping), all separated by blanks; then
a line "end".
"""
import json
import sys

import numpy as np

# The tables and the bit conversion are the actors' reference's (beside
# this file).
from qx_actor_reference import cos, f32, fromb, sin


def hexbits(f):
    return "%08x" % int(np.array([f], dtype=np.float32).view(np.uint32)[0])


def rotate(x, y, z, ax, ay, az):
    ca, sa = cos(ax), sin(ax)
    cb, sb = cos(ay), sin(ay)
    cc, sc = cos(az), sin(az)
    y1 = f32(ca * y + sa * z)
    z1 = f32(-sa * y + ca * z)
    x2 = f32(cb * x - sb * z1)
    z2 = f32(sb * x + cb * z1)
    x3 = f32(cc * x2 + sc * y1)
    y3 = f32(-sc * x2 + cc * y1)
    return x3, y3, z2


def translate(pos, ang, x, y, z):
    r = rotate(f32(x), f32(y), f32(z), *ang)
    for i in range(3):
        pos[i] = f32(pos[i] + r[i])


def damp(v):
    v = v - 1 if v > 0 else v + 1
    v = v - (v >> 3)
    return 0 if -1 <= v <= 1 else v


def speedkey(key, s):
    if key == 43:
        return f32(f32(f32(2.0) * s) + f32(1.0))
    if key == 45:
        return f32(s - f32(s * f32(0.5)))
    return s


def orbit(ax, ay):
    return [f32(cos(-ax) * sin(-ay)), f32(-sin(-ax)), f32(cos(-ax) * cos(-ay))]


def run(case):
    loop = case["loop"]
    s = fromb(case["speed"])
    pos = [fromb(b) for b in case["pos"]]
    ang = list(case["ang"])
    pitch = yaw = 0
    pivot, dist = None, None
    if loop == "rotate":
        b = orbit(ang[0], ang[1])
        pivot = [f32(pos[i] - f32(f32(f32(16.0) * s) * b[i])) for i in range(3)]
        dist = f32(f32(-16.0) * s)
    out = []
    for fr in case["frames"]:
        t, ft = fr["t"], fromb(fr["ft"])
        tf = f32(t)
        dx, dy, dz = fr["dx"], fr["dy"], fr["dz"]
        if loop in ("fly", "scnfly", "basefly"):
            if fr["middle"]:
                if dx != 0:
                    translate(pos, ang, f32(f32(f32(f32(dx) * s) * tf) / f32(64.0)), 0, 0)
                if dy != 0:
                    translate(pos, ang, 0, f32(f32(f32(f32(-dy) * s) * tf) / f32(64.0)), 0)
            else:
                yaw -= dx
                pitch -= dy
                if fr["left"]:
                    translate(pos, ang, 0, 0, f32(f32(-s * ft) / f32(16.0)))
                elif fr["right"]:
                    translate(pos, ang, 0, 0, f32(f32(s * ft) / f32(16.0)))
            if dz != 0:
                translate(pos, ang, 0, 0, f32(f32(f32(f32(-dz) * s) * ft) / f32(16.0)))
        elif loop == "rotate":
            yaw -= dx
            pitch -= dy
            if fr["left"]:
                dist = f32(dist + f32(f32(tf * s) * f32(0.0625)))
            elif fr["right"]:
                dist = f32(dist - f32(f32(tf * s) * f32(0.0625)))
        else:
            def slide():
                if dx != 0:
                    translate(pos, ang, f32(f32(f32(f32(dx) * s) * tf) * f32(0.015625)), 0, 0)
                if dy != 0:
                    translate(pos, ang, 0, f32(f32(f32(f32(-dy) * s) * tf) * f32(0.015625)), 0)
            if loop == "move" and fr["middle"]:
                slide()
            elif fr["left"] or fr["right"]:
                yaw -= dx
                pitch -= dy
                step = f32(f32(s * ft) * f32(0.0625))
                translate(pos, ang, 0, 0, -step if fr["left"] else step)
            elif loop == "move":
                yaw -= dx
                pitch -= dy
            else:
                slide()
            if dz != 0:
                translate(pos, ang, 0, 0, f32(f32(f32(f32(-dz) * s) * ft) * f32(0.0625)))
        before = (pitch, yaw)
        s = speedkey(fr["key"], s)
        pitch, yaw = damp(pitch), damp(yaw)
        if loop == "scnfly":
            ang[0] += pitch
            ang[1] += yaw
        else:
            shift = 4 if loop == "rotate" else 6
            ang[0] += (t * pitch) >> shift
            ang[1] += (t * yaw) >> shift
        if loop == "rotate":
            b = orbit(ang[0], ang[1])
            pos = [f32(pivot[i] - f32(dist * b[i])) for i in range(3)]
        out.append(" ".join([hexbits(s)] + [hexbits(p) for p in pos] + [str(a) for a in ang] +
                            [str(before[0]), str(before[1])]))
    out.append("end")
    return out


def main():
    for line in sys.stdin:
        line = line.strip()
        if line:
            print("\n".join(run(json.loads(line))))


if __name__ == "__main__":
    main()
