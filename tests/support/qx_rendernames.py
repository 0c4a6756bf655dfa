#!/usr/bin/env python3
"""The engine's 36 render types with their long and short names, typed from
their description, for the level editor's name tests.

Input: lines "long NAME", "short NAME" (a lookup, case of A-Z ignored) or
"type N" (both names of type N). Output, one line per input line: the type
number (-1 when no name matches), or "LONG SHORT" ("- -" outside 0..35).
"""
import sys

TYPES = [
    ("null", "nl"), ("wire", "wr"), ("flat", "f"), ("flattrans", "ft"), ("flatadd", "fa"),
    ("flatsub", "fs"), ("flatmul", "fu"), ("gour", "g"), ("gourtrans", "gt"), ("gouradd", "ga"),
    ("goursub", "gs"), ("gourmul", "gu"), ("map", "m"), ("maptrans", "mt"), ("mapadd", "ma"),
    ("mapsub", "ms"), ("mapmul", "mu"), ("mapbinary", "mb"), ("mapalpha", "mh"), ("gourmap", "gm"),
    ("gourmaptrans", "gmt"), ("gourmapadd", "gma"), ("gourmapsub", "gms"), ("gourmapmul", "gmu"),
    ("gourmapbinary", "gmb"), ("gourmapalpha", "gmh"), ("envbumpmap", "ebpm"), ("envbumptrans", "ebpt"),
    ("envbumpadd", "ebpa"), ("envbumpsub", "ebps"), ("envbumpmul", "ebpu"), ("parallaxmap", "prxm"),
    ("parallaxtrans", "prxt"), ("parallaxadd", "prxa"), ("parallaxsub", "prxs"), ("parallaxmul", "prxu"),
]
assert len(TYPES) == 36


def lower(text):
    return "".join(chr(ord(c) + 32) if "A" <= c <= "Z" else c for c in text)


for line in sys.stdin:
    kind, _, arg = line.rstrip("\n").partition(" ")
    if kind == "type":
        n = int(arg)
        print("%s %s" % TYPES[n] if 0 <= n < 36 else "- -")
    else:
        column = 0 if kind == "long" else 1
        found = [i for i, t in enumerate(TYPES) if t[column] == lower(arg)]
        print(found[0] if found else -1)
