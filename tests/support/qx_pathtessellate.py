#!/usr/bin/env python3
"""Tessellation of a path written from its description: one pass splits
every segment whose half length is at least the distance at its middle; the
new key takes the mean of the two positions and, per angle, the plain mean
of the two angles truncated toward zero; the pass skips the new key.

Input: one line per case, "distance passes x y z ax ay az x y z ax ay az ...".
Output per case: the key count after each pass, then the keys after the
last pass as "x,y,z,ax,ay,az" (positions with 3 decimals), space separated.
"""
import math
import sys

import numpy as np


def one_pass(keys, distance):
    i = 0
    while i < len(keys) - 1:
        a, b = keys[i], keys[i + 1]
        d = math.sqrt(sum((float(np.float32(b[k])) - float(np.float32(a[k]))) ** 2 for k in range(3)))
        if d * 0.5 >= distance:
            mid = [float(np.float32((np.float32(a[k]) + np.float32(b[k])) * np.float32(0.5))) for k in range(3)]
            mid += [int((a[k] + b[k]) / 2) for k in range(3, 6)]
            keys.insert(i + 1, mid)
            i += 1
        i += 1


for line in sys.stdin:
    v = line.split()
    if not v:
        continue
    distance, passes = float(v[0]), int(v[1])
    nums = [float(x) for x in v[2:]]
    keys = [nums[i:i + 3] + [int(x) for x in nums[i + 3:i + 6]] for i in range(0, len(nums), 6)]
    counts = []
    for _ in range(passes):
        one_pass(keys, distance)
        counts.append(str(len(keys)))
    print(" ".join(counts), "|", " ".join("%.3f,%.3f,%.3f,%d,%d,%d" % tuple(k) for k in keys))
