#!/usr/bin/env python3
"""Plain reference of the engine's pseudo-random generator, written from its
description alone: four byte indices walking one fixed 256-entry permutation.

Input: one JSON object per line:
  {"seed": int or null,   null: the state at program start (all indices 0),
                          else the state after seeding with that value
   "count": n,            how many values to draw
   "segment": [a, b]}     optional: draw segment values in [a, b] instead
Output: one JSON list per input line: the n values drawn, as unsigned 32-bit
ints (segment values as signed ints).

Other references import Random to draw the same sequence as the engine.
"""
import json
import sys

TABLE = (
    220, 154, 233, 117, 219, 125, 242, 229, 181, 173, 213, 9, 10, 236, 6, 195,
    26, 250, 235, 212, 226, 248, 223, 12, 245, 239, 34, 106, 73, 241, 90, 243,
    83, 43, 46, 63, 66, 99, 96, 39, 123, 251, 62, 92, 65, 78, 209, 33,
    234, 103, 238, 153, 185, 158, 194, 193, 201, 32, 221, 254, 167, 161, 94, 87,
    81, 228, 119, 159, 64, 134, 85, 147, 253, 22, 192, 1, 160, 70, 111, 49,
    129, 89, 69, 141, 88, 237, 246, 122, 184, 109, 127, 121, 143, 108, 133, 168,
    162, 200, 126, 38, 82, 68, 36, 13, 107, 20, 115, 249, 232, 139, 163, 217,
    175, 205, 165, 190, 97, 191, 166, 17, 178, 152, 144, 179, 102, 67, 59, 101,
    23, 4, 2, 0, 28, 56, 19, 25, 40, 3, 58, 21, 155, 91, 95, 77,
    252, 30, 14, 177, 137, 5, 203, 164, 183, 207, 215, 172, 216, 156, 16, 189,
    145, 174, 202, 222, 224, 149, 120, 151, 188, 150, 148, 211, 208, 210, 182, 231,
    198, 196, 218, 35, 146, 18, 170, 157, 128, 176, 214, 225, 61, 255, 93, 124,
    53, 247, 104, 240, 37, 52, 41, 180, 44, 131, 169, 140, 112, 199, 138, 197,
    135, 116, 132, 29, 206, 244, 130, 80, 227, 110, 48, 11, 72, 8, 114, 204,
    98, 71, 105, 47, 50, 31, 86, 27, 230, 7, 54, 118, 15, 113, 75, 45,
    51, 24, 186, 79, 60, 100, 187, 84, 142, 171, 74, 76, 55, 42, 57, 136,
)


class Random:
    """The generator's state: four byte indices, all 0 at program start."""

    def __init__(self, seed=None):
        self.i = [0, 0, 0, 0]
        if seed is not None:
            self.seed(seed)

    def seed(self, s):
        # Seeding sets every index to the seed; only its value modulo 256
        # matters, since each step masks the index it stores.
        self.i = [s, s, s, s]

    def get(self):
        i = self.i
        i[0] = (i[0] + 1) & 255
        b0 = TABLE[i[0]]
        i[1] = (i[1] + b0 + 3) & 255
        b1 = TABLE[i[1]]
        i[2] = (i[2] + b1 + 7) & 255
        b2 = TABLE[i[2]]
        i[3] = (i[3] + b2 + 11) & 255
        b3 = TABLE[i[3]]
        return b0 | b1 << 8 | b2 << 16 | b3 << 24

    def segment(self, a, b):
        if b < a:
            a, b = b, a
        return a + (self.get() & 0x7FFFFFFF) % (b - a + 1)


def main():
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        q = json.loads(line)
        r = Random(q.get("seed"))
        n = q["count"]
        if "segment" in q:
            a, b = q["segment"]
            out = [r.segment(a, b) for _ in range(n)]
        else:
            out = [r.get() for _ in range(n)]
        print(json.dumps(out))


if __name__ == "__main__":
    main()
