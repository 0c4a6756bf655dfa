#!/usr/bin/env python3
"""Plain reference of the particles' launch and frame step, written from
their description alone, in numpy.float32, drawing its random numbers from
the engine's generator (qx_random_reference.py beside it).

Input: one JSON object per line, a run:
  {"seed": int,                        the generator is seeded with it first
   "camera": [ax, ay, az],             the level camera's angles (ints)
   "params": {...},                    the emission parameters, set as a script
                                       sets them after the defaults (flags and
                                       life first); any may be left out:
       "flags", "life", "maxspeed",
       "pos": [x, y, z], "emitter": [hx, hy, hz],
       "dir": [x, y, z] (already of length 1 or 0), "ang": [x, y, z],
       "rot": [x, y, z], "globalcolor": [r, g, b], "fade": [a, b],
       "color": [s0, s1, s2, s3, e0, e1, e2, e3], "scale": [start, end],
       "gravity": [launch speed range, gravity, ground]
   "count": n,                         particles launched before the first frame
   "frames": [t, t, ...]}              the frame times in ms, one step each
Output: one JSON list per input line, one entry per state (after the launch,
then after each frame): [alive, first] where alive counts the particles left
and first is null once the first particle launched is gone, else the bit
patterns (as unsigned ints) of its float32 fields
  x, y, z, ax, ay, az, c0, c1, c2, c3, scale, fade A, fade B, launch speed,
  vx, vy, vz, start height
followed by its age (an int).
"""
import json
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qx_random_reference import Random  # noqa: E402

f32 = np.float32


def bits(v):
    return int(np.array([v], dtype=np.float32).view(np.uint32)[0])


def ftoi(v):
    """Float to int by truncation; NaN and out of range give -2^31."""
    v = float(v)
    if not (-2147483648.0 <= v < 2147483648.0):
        return -2147483648
    return int(v)


class Params:
    """The emission block as a script sets it: the defaults first (their
    steps spread over the default life of 2000 ms), then the flags, then
    the rest; colour and scale steps are spread over the life count set
    when they are set, so given ones use the given life."""

    def __init__(self, p):
        self.life = 2000
        self.setcolor([255, 255, 255, 255, 0, 255, 255, 255])
        self.setscale([255, 255])
        self.flags = p.get("flags", 396)
        life = p.get("life", 2000)
        self.life = life if life > 0 else 0
        self.maxspeed = f32(p.get("maxspeed", 0.01))
        self.pos = [f32(v) for v in p.get("pos", [0, 0, 0])]
        self.emitter = [f32(v) for v in p.get("emitter", [50, 50, 50])]
        self.dir = [f32(v) for v in p.get("dir", [0, 0, 0])]
        self.ang = [f32(v) for v in p.get("ang", [0, 0, 0])]
        self.rot = [f32(v) for v in p.get("rot", [0, 0, 0])]
        self.globalcolor = list(p.get("globalcolor", [255, 255, 255]))
        a, b = p.get("fade", [0, 0])
        self.fadea, self.fadeastep = (f32(0), f32(1) / f32(a)) if a else (f32(1), f32(0))
        self.fadeb, self.fadebstep = (f32(0), f32(1) / f32(b)) if b else (f32(1), f32(0))
        if "color" in p:
            self.setcolor(p["color"])
        if "scale" in p:
            self.setscale(p["scale"])
        g = [f32(v) for v in p.get("gravity", [0, 0.0001, 0])]
        self.launchrange, self.gravity, self.ground = g

    def setcolor(self, values):
        c = [f32(v) for v in values]
        self.color = c[:4]
        self.colorstep = [self.step(c[k], c[k + 4]) for k in range(4)]

    def setscale(self, values):
        s, e = [f32(v) for v in values]
        self.scale, self.scalestep = s, self.step(s, e)

    def step(self, start, end):
        return (end - start) / f32(self.life) if self.life else f32(0)


class Particle:
    pass


def launch(p, r):
    q = Particle()
    q.flags, q.life = p.flags, p.life
    q.pos = [p.pos[k] + f32(int(r.get() & 0x1FFFF) - 0x10000) * p.emitter[k] / f32(65536) for k in range(3)]
    if q.flags & 4:
        v = [(f32(int(r.get() & 0x1FF) - 256) / f32(255) + p.dir[k]) * f32(0.5) for k in range(3)]
        if q.flags & 2:
            v[1] = f32(0)
    else:
        v = list(p.dir)
    q.vel = [v[k] * p.maxspeed for k in range(3)]
    q.starty = f32(0)
    q.launchspeed = f32(0)
    q.gravity = f32(0)
    q.gtime = 0
    if q.flags & 2:
        q.starty = q.pos[1]
        f = f32(r.get() & 0xFFFF) / f32(65535)
        q.launchspeed = f * p.launchrange
        q.gravity = (f + f32(1)) * p.gravity
    if q.flags & 8:
        q.ang = [f32(r.get() & 0x1FFF) for _ in range(3)]
    else:
        q.ang = list(p.ang)
    if q.flags & 64:
        q.rot = [f32(int(r.get() & 7) - 4) for _ in range(3)]
    else:
        q.rot = list(p.rot)
    q.fadea, q.fadeastep, q.fadeb, q.fadebstep = p.fadea, p.fadeastep, p.fadeb, p.fadebstep
    q.color = list(p.color)
    q.colorstep = list(p.colorstep)
    if q.flags & 16:
        q.scale = f32(r.get() & 0xFF) * p.scale / f32(255)
    else:
        q.scale = p.scale
    q.scalestep = p.scalestep
    q.age = 0
    q.ground = p.ground
    q.maxspeed = p.maxspeed
    return q


def limit(v):
    return f32(0) if v < 0 else f32(255) if v > 255 else v


def step(q, t, camera, r):
    """One frame of one particle; False when its life is over."""
    ft = f32(t)
    q.pos[0] = q.pos[0] + ft * q.vel[0]
    q.pos[2] = q.pos[2] + ft * q.vel[2]
    if q.flags & 2:
        T = f32(q.gtime)
        q.gtime += t
        q.pos[1] = q.starty + T * (q.gravity * T - q.launchspeed) + f32(q.age) * q.vel[1]
    else:
        q.pos[1] = q.pos[1] + ft * q.vel[1]
    if q.flags & 32:
        j = ft * q.maxspeed / f32(2550)
        for k in range(3):
            q.pos[k] = q.pos[k] + f32(int(r.get() & 0x1FF) - 256) * j
    for k in range(3):
        if q.flags & (128 << k):
            q.ang[k] = f32(camera[k])
        else:
            s = q.ang[k] + ft * q.rot[k]
            q.ang[k] = s if s == f32(2097152) else f32(ftoi(s) & 8191)
    for k in range(4):
        q.color[k] = limit(q.color[k] + ft * q.colorstep[k])
    if q.fadeb < 1:
        q.fadeb = q.fadeb + ft * q.fadebstep
    else:
        q.fadeb, q.fadebstep = f32(1), f32(0)
    if q.fadea < 1:
        q.fadea = q.fadea + ft * q.fadeastep
    else:
        q.fadea, q.fadeastep = f32(1), f32(0)
    q.scale = limit(q.scale + ft * q.scalestep)
    # +y points down: below the ground is above its height.
    if q.flags & 1 and q.pos[1] > q.ground:
        q.pos[1] = q.starty = q.ground
        q.gtime = 0
        q.launchspeed = abs(q.launchspeed) / f32(1.2)
        q.vel[0] = q.vel[0] / f32(1.2)
        q.vel[2] = q.vel[2] / f32(1.2)
    q.age += t
    return not (q.life != 0 and q.age > q.life)


def state(particles, first):
    if first is None or first not in particles:
        return [len(particles), None]
    q = first
    fields = list(q.pos) + list(q.ang) + list(q.color) + [q.scale, q.fadea, q.fadeb, q.launchspeed] \
        + list(q.vel) + [q.starty]
    return [len(particles), [bits(v) for v in fields] + [q.age]]


def run(case):
    r = Random(case["seed"])
    p = Params(case.get("params", {}))
    camera = case.get("camera", [0, 0, 0])
    particles = [launch(p, r) for _ in range(case["count"])]
    first = particles[0] if particles else None
    out = [state(particles, first)]
    for t in case["frames"]:
        particles = [q for q in particles if step(q, t, camera, r)]
        out.append(state(particles, first))
    return out


def main():
    for line in sys.stdin:
        line = line.strip()
        if line:
            print(json.dumps(run(json.loads(line))))


if __name__ == "__main__":
    main()
