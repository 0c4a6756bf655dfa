#!/usr/bin/env python3
"""Plain reference of the camera track the scene tools' recording makes,
written from its description: one key per 8 ms up to the last frame's time;
positions on the cubic spline through the frames (the spline of the image
editor's reference, beside this file), angles between neighbouring frames.

Angles: walk the keys j = 0 .. K - 1 with a frame index k from 0. When the
time of frame k is above j, or frame k is the last, key j takes frame k's
angles. Otherwise each angle pair of frames k and k + 1 is brought into
interpolation range in place (both reduced to 0..8191, the smaller raised
by 8192 when they lie more than 4096 apart), and with
w = (j - time k) / (time k+1 - time k) the key gets
angle k+1 * w + angle k * (1 - w) in float32, truncated toward zero; two
frames in one slot (no time between them) give frame k + 1's angles. Then,
when the time of frame k + 1 is not above j, k advances.

Input: one JSON object: {"time": [t...], "pos": [[bits...] x 3],
"ang": [[a...] x 3]} (floats as their 32-bit patterns).
Output: one line per key: x, y, z as 8 hex digits of their bits, then the
three angles; then "end".
"""
import json
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qx_limnar_reference import spline  # noqa: E402

f32 = np.float32


def fromb(b):
    return np.array([b], dtype=np.uint32).view(np.float32)[0]


def hexbits(f):
    return "%08x" % int(np.array([f], dtype=np.float32).view(np.uint32)[0])


def prep(a, b):
    a &= 0x1FFF
    b &= 0x1FFF
    d = a - b
    if d < -4096:
        a += 8192
    if d > 4096:
        b += 8192
    return a, b


def main():
    case = json.loads(sys.stdin.read())
    time = case["time"]
    n = len(time)
    pos = [[fromb(b) for b in axis] for axis in case["pos"]]
    ang = [list(axis) for axis in case["ang"]]
    keys = time[-1]
    if keys < 1:
        print("end")
        return
    curves = [[p[0]] * keys if n == 1 else spline(time, p, keys) for p in pos]
    k = 0
    for j in range(keys):
        if time[k] > j or k == n - 1:
            a = [ang[i][k] for i in range(3)]
        else:
            for i in range(3):
                ang[i][k], ang[i][k + 1] = prep(ang[i][k], ang[i][k + 1])
            span = time[k + 1] - time[k]
            if span == 0:
                a = [ang[i][k + 1] for i in range(3)]
            else:
                w = f32(j - time[k]) / f32(span)
                a = [int(f32(f32(ang[i][k + 1]) * w) + f32(f32(ang[i][k]) * (f32(1) - w))) for i in range(3)]
            if time[k + 1] <= j:
                k += 1
        print(" ".join([hexbits(c[j]) for c in curves] + [str(v) for v in a]))
    print("end")


if __name__ == "__main__":
    main()
