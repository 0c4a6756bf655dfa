#!/usr/bin/python3
"""Skins for the tests: SKIN chunks written and read with the chunk tools of
qx_chunks3d.py, and models of a skin's per-frame arithmetic.

Independent of the engine's code: written from the documented format and
formulas, with Python's struct and numpy's float32.

  SKIN: skin_write(...) builds a chunk from level scenes (scene dicts of
  qx_chunks3d), weld records and clips in the layouts of a version;
  skin_read(data) reads it back as the engine does, welds clamped into their
  level scenes; skin_lines(skin) prints it.
  Models: placement(cos/sin bits) is the placement rotation, welded(...) the
  two averaging passes and the copying pass over transformed points, and
  updateanim(...) the clip counter.
"""
import copy
import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qx_chunks3d as q3  # noqa: E402

chunk, i32 = q3.chunk, q3.i32
f32 = np.float32

# ---------------------------------------------------------------------------
# Test scenes: small level scenes with named objects, every object a root.
# ---------------------------------------------------------------------------


def level_scene(names, keys=0, seed=1):
    """A scene of the fixture's shapes under the given names: objects alternate
    between the eight-point crate and the four-point lid; with keys, every
    object holds that many keys."""
    import random
    rng = random.Random(seed)
    cube = [(-1, -1, -1), (1, -1, -1), (1, 1, -1), (-1, 1, -1), (-1, -1, 1), (1, -1, 1), (1, 1, 1), (-1, 1, 1)]
    quads = [[0, 1, 2, 3], [4, 5, 6, 7], [1, 2, 6, 5]]
    objects = []
    for k, name in enumerate(names):
        if k % 2 == 0:
            faces = [(q, 1, (2, 2, 2, 2), (0, 0, 0, 0)) for q in quads]
            o = q3._object(name, 0, -1, [], cube, faces, rng, keys=keys)
        else:
            o = q3._object(name, 0, -1, [], cube[:4], [([0, 1, 2], 1, (2, 2, 2, 2), (0, 0, 0, 0))], rng, keys=keys)
        o["octree"] = None
        objects.append(o)
    return {"name": "level", "maxanim": keys, "cameraspeed": 0, "quaternspeed": 32768, "morphspeed": 0,
            "materials": [{"bitmap": q3._bitmap("skin", 3), "pmat": [0, 0, 0, 0, 0]}],
            "objects": objects, "roots": list(range(len(objects))), "camera": []}


# ---------------------------------------------------------------------------
# SKIN chunks.
#
# A weld is (first link count, source object, destination object, links),
# links a list of (source vertex, destination vertex); the second link count
# written is len(links). A clip is a dict: name, blend, blendanim, start,
# size, event.
# ---------------------------------------------------------------------------


def weld_chunk(welds):
    body = [i32(len(welds))]
    for n1, src, dst, links in welds:
        body.append(i32(n1, src, len(links), dst))
        for s, d in links:
            body.append(i32(s, d))
    return chunk(b"WELD", b"".join(body))


def anim_chunk(clips, version):
    body = [i32(len(clips))]
    for c in clips:
        name = c["name"].encode("latin-1")
        if version <= 2051:
            body.append(name[:255].ljust(256, b"\0") + i32(c["start"], c["size"], c["event"]))
            continue
        rec = name[:511].ljust(512, b"\0")
        if version <= 5639:
            rec += i32(c["start"], c["size"], c["event"])
        elif version == 5640:
            rec += i32(c["blend"], c["start"], c["size"], c["event"])
        else:
            rec += i32(c["blend"], c["blendanim"], c["start"], c["size"], c["event"])
        body.append(rec)
    return chunk(b"ANIM", b"".join(body))


def skin_write(scenes, welds, clips, version=q3.ENGINE_VERSION, tag=b"SKIN", vers=True, anim=True, weldchunks=None):
    """A SKIN chunk: VERS (unless vers is false), PACK, one SCEN per scene,
    the WELD chunks (weldchunks: a list of weld lists, one chunk each; by
    default three, from welds padded with empty levels), ANIM."""
    body = []
    if vers:
        body.append(chunk(b"VERS", i32(version)))
    body.append(chunk(b"PACK", i32(0)))
    for s in scenes:
        body.append(q3.scen_write(s))
    if weldchunks is None:
        weldchunks = list(welds) + [[]] * (3 - len(welds))
    for w in weldchunks:
        body.append(weld_chunk(w))
    if anim:
        body.append(anim_chunk(clips, version))
    return chunk(tag, b"".join(body))


def _clamp(v, n):
    return 0 if v < 0 or n <= 0 else n - 1 if v >= n else v


def skin_read(data, start=0):
    """The skin of the first SKIN (else WMDL) chunk from start, as the engine
    holds it after reading: at most three levels, welds of the first three
    WELD chunks clamped into their level scenes, clips by the version's
    layout. None for an empty chunk; raises for anything refused."""
    top = q3.tree(data, start)
    s = q3.first(top, b"SKIN") or q3.first(top, b"WMDL")
    if s is None:
        raise q3.CheckError("no skin")
    if s[2] == 8:
        return None
    kids = q3.children(data, s)
    vers = q3.first(kids, b"VERS")
    version = struct.unpack_from("<i", data, vers[1] + 8)[0] if vers else 0
    scenes = []
    for c in [c for c in kids if c[0].upper() == b"SCEN"][:3]:
        scene = q3.scen_read(data, c[1])
        if scene is None:
            raise q3.CheckError("scene refused")
        scenes.append(scene)
    levels = []
    for lv, c in enumerate([c for c in kids if c[0].upper() == b"WELD"][:3]):
        f = q3.Fields(q3.payload(data, c))
        welds = []
        for _ in range(f.count()):
            _, src, n, dst = f.words(4)
            if n < 0:
                raise q3.CheckError("negative link count")
            links = [tuple(f.words(2)) for _ in range(n)]
            welds.append([src, dst, links])
        levels.append(welds)
    levels += [[]] * (3 - len(levels))
    for lv, welds in enumerate(levels):
        objects = scenes[lv]["objects"] if lv < len(scenes) else []
        for w in welds:
            w[0], w[1] = _clamp(w[0], len(objects)), _clamp(w[1], len(objects))
            na = len(objects[w[0]]["points"]) if objects else 0
            nb = len(objects[w[1]]["points"]) if objects else 0
            w[2] = [(_clamp(a, na), _clamp(b, nb)) for a, b in w[2]]
    clips = []
    a = q3.first(kids, b"ANIM")
    if a is not None:
        f = q3.Fields(q3.payload(data, a))
        count = f.count()
        namesize = 256 if version <= 2051 else 512
        for _ in range(count):
            f.need(namesize)
            name = f.data[f.at:f.at + namesize - 1].split(b"\0")[0].decode("latin-1")
            f.at += namesize
            blend = f.word() if version > 5639 else 0
            blendanim = f.word() if version > 5640 else -1
            start_, size, event = f.words(3)
            clips.append({"name": name, "blend": blend, "blendanim": blendanim, "start": start_, "size": size,
                          "event": event})
        for c in clips:
            if not -1 <= c["blendanim"] < len(clips):
                c["blendanim"] = -1
    return {"version": version, "scenes": scenes, "welds": levels, "clips": clips,
            "tags": [c[0].decode("latin-1") for c in kids]}


def skin_lines(skin):
    """The skin as the test prints it: levels (object name and point count),
    welds, clips."""
    if skin is None:
        return ["null"]
    out = []
    for lv, s in enumerate(skin["scenes"]):
        out.append("level %d %s" % (lv, " ".join("%s:%d:%d" % (o["name"], len(o["points"]), len(o["keys"] or []))
                                               for o in s["objects"])))
    for lv, welds in enumerate(skin["welds"]):
        if lv >= len(skin["scenes"]):
            continue  # a level without a scene keeps no welds that matter
        for src, dst, links in welds:
            out.append("weld %d %d %d |%s" % (lv, src, dst, "".join(" %d:%d" % l for l in links)))
    for c in skin["clips"]:
        out.append("clip %s %d %d %d %d %d" % (c["name"], c["blend"], c["blendanim"], c["start"], c["size"],
                                               c["event"]))
    return out


def skin_fixture():
    """Two levels with welds and three clips of the current version's fields."""
    s0 = level_scene(["body", "arm", "joint"], keys=6)
    s1 = level_scene(["body", "arm"], seed=2)
    welds = [[(2, 0, 2, [(0, 0), (3, 1)]), (1, 1, 2, [(2, 7)])], [(1, 0, 1, [(1, 1)])]]
    clips = [{"name": "walk", "blend": 1, "blendanim": 2, "start": 0, "size": 3, "event": 1},
             {"name": "Idle", "blend": 3, "blendanim": -1, "start": 3, "size": 2, "event": 0},
             {"name": "run", "blend": 0, "blendanim": 0, "start": 5, "size": 1, "event": 0}]
    return s0, s1, welds, clips


def fixture_bytes():
    s0, s1, welds, clips = skin_fixture()
    return skin_write([s0, s1], welds, clips)


def skin_cases():
    """Good files of every ANIM layout and both tags, and the adversarial
    ones, by name."""
    s0, s1, welds, clips = skin_fixture()
    cases = {}
    for v in (0, 2051, 5639, 5640, 5641, 5977):
        cases["v%d" % v] = skin_write([s0, s1], welds, clips, version=v, vers=v != 0)
    cases["wmdl"] = chunk(b"WMDL", skin_write([s0, s1], welds, clips)[8:])
    cases["empty"] = chunk(b"SKIN")
    cases["only_level0"] = skin_write([s0], [], clips)
    # Both link counts disagree: the second counts the links.
    cases["counts_disagree"] = skin_write([s0], [[(99, 0, 1, [(0, 0), (1, 1)]), (0, 1, 2, [(2, 2)])]], [])
    cases["indices_out_of_range"] = skin_write([s0, s1], [[(1, 7, -3, [(100, -1), (-5, 50)])], [(1, -1, 9, [(3, 3)])]],
                                               [])
    cases["four_scen"] = skin_write([s0, s1, s1, s0], welds, clips)
    cases["no_scen"] = skin_write([], [], clips)
    cases["welds_without_scene"] = skin_write([s0], [[], [(1, 0, 1, [(0, 0)])]], [])
    cases["four_weld"] = skin_write([s0], [], [], weldchunks=[[], [], [], [(1, 0, 1, [(0, 0)])]])
    cases["blendanim_out_of_range"] = skin_write([s0], [], [dict(clips[0], blendanim=7), dict(clips[1], blendanim=-9)])
    good = skin_write([s0], [[(1, 0, 1, [(0, 0)])]], clips)
    weld_at = good.index(b"WELD")
    anim_at = good.index(b"ANIM")

    def patch(at, value):
        d = bytearray(good)
        struct.pack_into("<i", d, at, value)
        return bytes(d)

    cases["bad_weld_count_huge"] = patch(weld_at + 8, 0x7FFFFFFF)
    cases["bad_weld_count_negative"] = patch(weld_at + 8, -1)
    cases["bad_link_count_huge"] = patch(weld_at + 20, 0x20000000)
    cases["bad_link_count_negative"] = patch(weld_at + 20, -4)
    cases["bad_anim_count_huge"] = patch(anim_at + 8, 0x7FFFFFF)
    cases["bad_anim_count_negative"] = patch(anim_at + 8, -2)
    cases["scene_without_objects"] = good.replace(b"OBJE", b"OBJX", 1)
    vers = good.index(b"VERS", good.index(b"SCEN"))
    cases["bad_scene"] = patch(vers + 8, 4095)
    cases["bad_no_skin"] = chunk(b"SKNX", good[8:])
    return cases


# ---------------------------------------------------------------------------
# Models.
# ---------------------------------------------------------------------------


def bits_to_f32(b):
    return np.frombuffer(struct.pack("<I", b), dtype=np.float32)[0]


def f32_to_bits(v):
    return struct.unpack("<I", np.float32(v).tobytes())[0]


def placement(ca, sa, cb, sb, cc, sc):
    """The placement rotation, row by row, in float32 evaluated in the
    formula's order."""
    with np.errstate(all="ignore"):
        return [cb * cc,
                sc * ca * cb + sb * sa,
                sc * sa * cb - sb * ca,
                -sc,
                cc * ca,
                cc * sa,
                sb * cc,
                sc * ca * sb - cb * sa,
                sc * sa * sb + cb * ca]


def welded(points, welds):
    """points: per object a list of [x, y, z] float32; welds: (source,
    destination, links). Two averaging passes, then the copying pass."""
    half = f32(0.5)
    for average in (True, True, False):
        for src, dst, links in welds:
            for j, k in links:
                a, b = points[src][j], points[dst][k]
                for c in range(3):
                    if average:
                        a[c] = f32((a[c] + b[c]) * half)
                    b[c] = a[c]
    return points


def updateanim(start, size, event, speed, previous, counter):
    """The clip counter: (state, new counter) for 32-bit counters."""
    u = lambda v: v & 0xFFFFFFFF  # noqa: E731
    if speed == 0:
        before = at = 0
    else:
        before = u(u(previous) * speed) // 256
        at = u(u(counter) * speed) // 256
    first, length = start * 256, (size - 1) * 256
    ev = first + event * 256
    if at < first:
        at, state = first, 0
    elif at < first + length:
        state = 2 if before < ev <= at else 0
    else:
        at = first + (at - first) % length if length > 0 else first
        state = 6 if at >= ev else 4
    back = u(u(at) * 256) // speed if speed else 0
    if back >= 1 << 31:
        back -= 1 << 32
    return state, back


def main(argv):
    mode = argv[1]
    if mode == "skin-read":
        data = open(argv[2], "rb").read()
        skin = skin_read(data, int(argv[3]) if len(argv) > 3 else 0)
        print("\n".join(skin_lines(skin)))
        if skin is not None:
            print("tags " + " ".join(skin["tags"]))
    elif mode == "skin-cases":
        for name, data in sorted(skin_cases().items()):
            with open(os.path.join(argv[2], name + ".skn"), "wb") as f:
                f.write(data)
    else:
        raise q3.CheckError("unknown mode " + mode)


if __name__ == "__main__":
    try:
        main(sys.argv)
    except (q3.CheckError, struct.error, IndexError, ValueError) as e:
        print("error: %s" % e)
        sys.exit(1)
