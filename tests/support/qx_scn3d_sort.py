#!/usr/bin/python3
"""Reference of the scene's object sort, for the tests.

Written from the documented rule: an exchange sort over the object array,
for i from 0 to n - 2 and j from i + 1 to n - 1, swapping cells i and j
when the comparator asks for it. The comparator looks at the last face of
each object (A in cell i, B in cell j): for channel k from 0 while k < 4 and
k is below both channel counts, it asks for a swap as soon as A's material
of channel k is below B's (signed) or A's shader of channel k is below B's;
a later channel may ask even when an earlier one did not (no lexicographic
order). An object without faces never asks.

Input (standard input): tables separated by lines "---"; a table has one
line per object, "none" for an object without faces, else "CHANNELS M0 M1
M2 M3 S0 S1 S2 S3". Output: one line per table, the new index of every
object in its old order.
"""
import sys


def asks(a, b):
    if a is None or b is None:
        return False
    for k in range(min(4, a[0], b[0])):
        if a[1][k] < b[1][k] or a[2][k] < b[2][k]:
            return True
    return False


def main():
    for table in sys.stdin.read().split("---\n"):
        print(order(table))


def order(table):
    cells = []
    for line in table.splitlines():
        parts = line.split()
        if not parts:
            continue
        if parts[0] == "none":
            cells.append(None)
        else:
            v = [int(p) for p in parts]
            cells.append((v[0], v[1:5], v[5:9]))
    order = list(range(len(cells)))
    n = len(cells)
    for i in range(n - 1):
        for j in range(i + 1, n):
            if asks(cells[i], cells[j]):
                cells[i], cells[j] = cells[j], cells[i]
                order[i], order[j] = order[j], order[i]
    moved = [0] * n
    for new, old in enumerate(order):
        moved[old] = new
    return " ".join(str(m) for m in moved)


if __name__ == "__main__":
    main()
