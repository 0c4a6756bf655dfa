#!/usr/bin/python3
"""Writer and reader of the 3D content's chunk formats, for the tests.

Independent of the engine's code: written from the formats as documented,
with Python's struct, on the chunk walk of qx_chunk_check.py.

Usage:
  qx_chunks3d.py otre-write SEED FILE
      Writes one OTRE chunk of a random well-formed tree (current version).
  qx_chunks3d.py otre-read FILE [START]
      Reads the first OTRE chunk from START (default 0) and prints the tree:
      "otre LEVELS NODES EXCLUDES", then per node "node LEVEL X Y Z SIZE
      SPHERE | CHILDREN | ITEMS" (floats as 8 hex digits of their bits),
      then "exclude IDS". A null tree (empty OTRE, old VERS) prints "null".
  qx_chunks3d.py otre-cases FOLDER
      Writes good.otre and one file per malformed case (bad_<case>.otre).

Any violation of the chunk tree prints "error: ..." and exits with status 1.
  qx_chunks3d.py mate FILE [START]
      Prints the material of a MATE chunk.
  qx_chunks3d.py txch FILE
      Prints a texture cache file.

Packed pictures are made with qx_crunch_reference.py and unpacked here.
"""
import os
import random
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qx_chunk_check  # noqa: E402
import qx_crunch_reference as crunch  # noqa: E402

cc = qx_chunk_check

ENGINE_VERSION = 5977
VERSION = ENGINE_VERSION

# ---------------------------------------------------------------------------
# Shared helpers: chunks, fields, float32 bits.
# ---------------------------------------------------------------------------


def chunk(tag, payload=b""):
    """One chunk: 4-character tag, int32 size counting the 8-byte header."""
    assert len(tag) == 4
    return tag + struct.pack("<i", 8 + len(payload)) + payload


def i32(*values):
    return struct.pack("<%di" % len(values), *values)


def f32bits(value):
    """The 32-bit pattern of a value rounded to float32."""
    return struct.unpack("<I", struct.pack("<f", value))[0]


def tree(data, start=0, end=None, nest=()):
    """The chunk tree of data[start:end] as (tag, offset, size, children);
    chunks whose tags are in nest are walked as containers."""
    qx_chunk_check.NEST.update(t.upper() for t in nest)
    return qx_chunk_check.walk(data, start, len(data) if end is None else end, 0, [])


def children(data, c, nest=()):
    """The sub-chunks of chunk c (walked even when c was not nested)."""
    qx_chunk_check.NEST.update(t.upper() for t in nest)
    return qx_chunk_check.walk(data, c[1] + 8, c[1] + c[2], 1, [])


def first(chunks, tag):
    """The first chunk of the tag (any case), or None."""
    for c in chunks:
        if c[0].upper() == tag:
            return c
    return None


payload = qx_chunk_check.payload
CheckError = qx_chunk_check.CheckError


class Fields:
    """Little-endian values of one payload, each read checked against its end."""

    def __init__(self, data):
        self.data, self.at = data, 0

    def need(self, n):
        if n < 0 or self.at + n > len(self.data):
            raise CheckError("%d bytes wanted at %d of %d" % (n, self.at, len(self.data)))

    def word(self):
        self.need(4)
        (v,) = struct.unpack_from("<i", self.data, self.at)
        self.at += 4
        return v

    def bits(self):
        self.need(4)
        (v,) = struct.unpack_from("<I", self.data, self.at)
        self.at += 4
        return v

    def count(self):
        n = self.word()
        if n < 0:
            raise CheckError("count %d at %d" % (n, self.at - 4))
        return n

    def words(self, n):
        self.need(4 * n)
        v = list(struct.unpack_from("<%di" % n, self.data, self.at))
        self.at += 4 * n
        return v


# ---------------------------------------------------------------------------
# OTRE: octrees.
#
# A tree is a dict: levels, nodes (each: level, x, y, z, size, sphere as
# float32 bit patterns, children as node indices, items as item ids) and
# exclude (item ids); None is the null octree.
# ---------------------------------------------------------------------------

OTRE_MAX_LEVELS = 128


def otre_write(t, version=ENGINE_VERSION):
    """The OTRE chunk of a tree: VERS, LEVL, NODE, EXCL; empty for None."""
    if t is None:
        return chunk(b"OTRE")
    node = [i32(len(t["nodes"]))]
    for n in t["nodes"]:
        node.append(i32(n["level"]))
        node.append(struct.pack("<5I", n["x"], n["y"], n["z"], n["size"], n["sphere"]))
        node.append(i32(len(n["children"]), len(n["items"])))
        node.append(i32(*n["children"]) + i32(*n["items"]))
    body = (chunk(b"VERS", i32(version)) + chunk(b"LEVL", i32(t["levels"])) + chunk(b"NODE", b"".join(node)) +
            chunk(b"EXCL", i32(len(t["exclude"]), *t["exclude"])))
    return chunk(b"OTRE", body)


def otre_check(t):
    """Raises unless the nodes form one tree: every child after its parent
    and below the count, one level deeper, one parent for every node but the
    root at level 0, every level below the level count."""
    nodes, levels = t["nodes"], t["levels"]
    if not 0 <= levels <= OTRE_MAX_LEVELS:
        raise CheckError("LEVL %d" % levels)
    parents = [0] * len(nodes)
    for p, n in enumerate(nodes):
        if not 0 <= n["level"] < levels or (p == 0 and n["level"] != 0):
            raise CheckError("node %d at level %d of %d" % (p, n["level"], levels))
        for c in n["children"]:
            if not p < c < len(nodes):
                raise CheckError("node %d names child %d" % (p, c))
            parents[c] += 1
            if parents[c] > 1 or nodes[c]["level"] != n["level"] + 1:
                raise CheckError("child %d shared or not one level below %d" % (c, p))
    if any(k and not parents[k] for k in range(len(nodes))):
        raise CheckError("a node without parent")


def otre_read(data, start=0):
    """The tree of the first OTRE chunk from start; None for the null octree
    (no VERS, or VERS of 255 or less)."""
    o = first(tree(data, start), b"OTRE")
    if o is None:
        raise CheckError("no OTRE chunk")
    kids = children(data, o)
    vers = first(kids, b"VERS")
    if vers is None or Fields(payload(data, vers)).word() <= 255:
        return None
    parts = {}
    for tag in (b"LEVL", b"NODE", b"EXCL"):
        c = first(kids, tag)
        if c is None:
            raise CheckError("OTRE without %s" % tag.decode())
        parts[tag] = Fields(payload(data, c))
    levels = parts[b"LEVL"].word()
    f = parts[b"NODE"]
    nodes = []
    for _ in range(f.count()):
        n = {"level": f.word()}
        for key in ("x", "y", "z", "size", "sphere"):
            n[key] = f.bits()
        nchild, nitem = f.count(), f.count()
        n["children"], n["items"] = f.words(nchild), f.words(nitem)
        nodes.append(n)
    e = parts[b"EXCL"]
    t = {"levels": levels, "nodes": nodes, "exclude": e.words(e.count())}
    otre_check(t)
    return t


def otre_lines(t):
    if t is None:
        return ["null"]
    out = ["otre %d %d %d" % (t["levels"], len(t["nodes"]), len(t["exclude"]))]
    for n in t["nodes"]:
        out.append("node %d %08x %08x %08x %08x %08x | %s | %s" % (
            n["level"], n["x"], n["y"], n["z"], n["size"], n["sphere"],
            " ".join(map(str, n["children"])), " ".join(map(str, n["items"]))))
    out.append("exclude " + " ".join(map(str, t["exclude"])))
    return out


def otre_random(seed):
    """A random well-formed tree: nodes level by level, each child appended
    after its parent, item ids anywhere in 0..999."""
    rng = random.Random(seed)
    levels = rng.randint(2, 5)
    nodes = [{"level": 0, "children": [], "items": []}]
    k = 0
    while k < len(nodes):
        n = nodes[k]
        if n["level"] < levels - 1:
            for _ in range(rng.choice((0, 0, 1, 2, 3, 8, 15)) if k else rng.randint(1, 15)):
                n["children"].append(len(nodes))
                nodes.append({"level": n["level"] + 1, "children": [], "items": []})
                if len(nodes) > 200:
                    break
        k += 1
    for n in nodes:
        n["items"] = [rng.randrange(1000) for _ in range(rng.choice((0, 1, 2, 5)))]
        size = 64.0 / (1 << n["level"])
        for key in ("x", "y", "z"):
            n[key] = f32bits(rng.uniform(-100, 100))
        n["size"], n["sphere"] = f32bits(size), f32bits(size * rng.uniform(0, 1.7))
    return {"levels": levels, "nodes": nodes, "exclude": [rng.randrange(1000) for _ in range(rng.randint(0, 4))]}


def otre_cases():
    """A small good tree and the malformed variants of it, by name."""
    def node(level, children, items, size=32.0):
        return {"level": level, "x": f32bits(1.5), "y": f32bits(-2.0), "z": f32bits(0.25), "size": f32bits(size),
                "sphere": f32bits(size * 1.5), "children": children, "items": items}

    def good():
        return {"levels": 3, "nodes": [node(0, [1, 2], [7]), node(1, [3], [1, 2]), node(1, [], [9]),
                                       node(2, [], [4], 8.0)], "exclude": [3, 5]}

    cases = {"good": otre_write(good())}

    def bad(name, change):
        t = good()
        change(t)
        cases["bad_" + name] = otre_write(t)

    bad("child_before_parent", lambda t: t["nodes"][1]["children"].__setitem__(0, 1))
    bad("child_is_root", lambda t: t["nodes"][1]["children"].__setitem__(0, 0))
    bad("child_past_count", lambda t: t["nodes"][1]["children"].__setitem__(0, 4))
    bad("child_negative", lambda t: t["nodes"][0]["children"].__setitem__(1, -2))
    bad("shared_child", lambda t: t["nodes"][2]["children"].append(3))
    bad("same_child_twice", lambda t: t["nodes"][1]["children"].append(3))
    bad("level_skip", lambda t: t["nodes"][3].__setitem__("level", 3))
    bad("orphan", lambda t: t["nodes"][0]["children"].pop())
    bad("root_not_level_0", lambda t: [n.__setitem__("level", n["level"] + 1) for n in t["nodes"]])
    bad("levels_past_levl", lambda t: t.__setitem__("levels", 2))
    bad("levl_200", lambda t: t.__setitem__("levels", 200))
    bad("levl_negative", lambda t: t.__setitem__("levels", -1))
    cases["bad_vers_255"] = otre_write(good(), version=255)
    cases["bad_vers_negative"] = otre_write(good(), version=-5977)

    # Counts past the end of their chunk, written by hand.
    def patched(tag, at, value):
        data = bytearray(otre_write(good()))
        o = tree(bytes(data))[0]
        c = first(children(bytes(data), o), tag)
        struct.pack_into("<i", data, c[1] + 8 + at, value)
        return bytes(data)

    cases["bad_node_count_past_chunk"] = patched(b"NODE", 0, 5)
    cases["bad_node_count_huge"] = patched(b"NODE", 0, 0x7FFFFFFF)
    cases["bad_node_count_negative"] = patched(b"NODE", 0, -1)
    # The root's counts: after the node count, its level and five floats.
    cases["bad_child_count_past_chunk"] = patched(b"NODE", 28, 1000)
    cases["bad_item_count_negative"] = patched(b"NODE", 32, -1)
    cases["bad_item_count_huge"] = patched(b"NODE", 32, 0x40000000)
    cases["bad_exclude_count_past_chunk"] = patched(b"EXCL", 0, 3)
    cases["bad_exclude_count_negative"] = patched(b"EXCL", 0, -7)
    # Missing parts.
    whole = otre_write(good())
    o = tree(whole)[0]
    for tag in (b"VERS", b"LEVL", b"NODE", b"EXCL"):
        kept = b"".join(whole[c[1]:c[1] + c[2]] for c in children(whole, o) if c[0] != tag)
        cases["bad_no_" + tag.decode().lower()] = chunk(b"OTRE", kept)
    return cases


# ---------------------------------------------------------------------------
# Materials: LMND pictures, MATE chunks and TXCH texture cache files.
# ---------------------------------------------------------------------------


def int32(tag, value):
    return chunk(tag, struct.pack("<i", value))


def text512(text):
    raw = text.encode("latin-1")[:511]
    return raw + b"\0" * (512 - len(raw))


def _mate_children(data, parent):
    """The chunks inside a chunk's payload."""
    return cc.walk(data, parent[1] + 8, parent[1] + parent[2], 0, [])


def optional(kids, tag):
    for c in kids:
        if c[0].upper() == tag:
            return c
    return None


def word(data, c):
    body = cc.payload(data, c)
    if len(body) < 4:
        raise CheckError("%r holds %d bytes" % (c[0], len(body)))
    return struct.unpack_from("<i", body, 0)[0]


# ---- LMND: the bitmap chunk ----

def rawsize(sizex, sizey, bitpixel):
    return sizex * sizey * (bitpixel // 8)


def unpack_lz(packed, size):
    """Undoes the compressor's method 3: a control byte below 0x80 copies
    that many + 1 literal bytes; 0xC0 | (length - 1) with one byte
    distance - 1, or 0x80 | (length - 1) with two bytes (high first), copies
    length bytes from that far back."""
    out = bytearray()
    at = 0
    while at < len(packed):
        c = packed[at]
        if c < 0x80:
            n = c + 1
            if at + 1 + n > len(packed):
                raise CheckError("literal run past the end of the block")
            out += packed[at + 1:at + 1 + n]
            at += 1 + n
            continue
        length = (c & 0x3F) + 1
        if c & 0x40:
            if at + 2 > len(packed):
                raise CheckError("match past the end of the block")
            dist = packed[at + 1] + 1
            at += 2
        else:
            if at + 3 > len(packed):
                raise CheckError("match past the end of the block")
            dist = (packed[at + 1] << 8 | packed[at + 2]) + 1
            at += 3
        if dist > len(out):
            raise CheckError("match reaches before the start")
        for _ in range(length):
            out.append(out[-dist])
    if len(out) != size:
        raise CheckError("block unpacks to %d bytes, not %d" % (len(out), size))
    return bytes(out)


def lmnd(name, sizex, sizey, bitpixel, palette, picture, pack=0):
    """An LMND chunk of the raw picture, packed with method pack (0 or 3)."""
    if len(palette) != 1536 or len(picture) != rawsize(sizex, sizey, bitpixel):
        raise ValueError("palette or picture of the wrong size")
    held = crunch.pack(pack, 0, picture) if pack else picture
    return chunk(b"LMND", int32(b"VERS", VERSION) + chunk(b"NAME", text512(name)) + int32(b"SIZX", sizex) +
                 int32(b"SIZY", sizey) + int32(b"BITP", bitpixel) + int32(b"PACK", pack) +
                 int32(b"SIZE", len(held)) + chunk(b"PALE", palette) + chunk(b"PICT", held))


def read_lmnd(data, c):
    """The bitmap of an LMND chunk (current layout) as a dict, its picture
    unpacked."""
    kids = _mate_children(data, c)
    name = cc.payload(data, cc.find(kids, b"NAME"))
    if len(name) != 512:
        raise CheckError("NAME holds %d bytes" % len(name))
    b = {"name": name.split(b"\0")[0].decode("latin-1"), "version": word(data, cc.find(kids, b"VERS"))}
    for key, tag in (("sizex", b"SIZX"), ("sizey", b"SIZY"), ("bitpixel", b"BITP"), ("pack", b"PACK"),
                     ("size", b"SIZE")):
        b[key] = word(data, cc.find(kids, tag))
    b["palette"] = cc.payload(data, cc.find(kids, b"PALE"))
    held = cc.payload(data, cc.find(kids, b"PICT"))
    if len(b["palette"]) != 1536 or len(held) != b["size"]:
        raise CheckError("PALE %d / PICT %d bytes for SIZE %d" % (len(b["palette"]), len(held), b["size"]))
    raw = rawsize(b["sizex"], b["sizey"], b["bitpixel"])
    if b["pack"] == 0:
        b["picture"] = held
    elif b["pack"] == 3:
        b["picture"] = unpack_lz(held, raw)
        if crunch.pack(3, 0, b["picture"]) != held:
            raise CheckError("packed picture differs from the reference packer's")
    else:
        raise CheckError("pack mode %d not read here" % b["pack"])
    if len(b["picture"]) != raw:
        raise CheckError("picture of %d bytes for %dx%dx%d" % (len(b["picture"]), b["sizex"], b["sizey"],
                                                               b["bitpixel"]))
    return b


# ---- MATE: a material ----

def mate(bitmap_chunk, pmat=(0, 0, 0, 0, 0), version=VERSION):
    """A MATE chunk; pmat None leaves PMAT out, version None leaves VERS out."""
    body = b"" if version is None else int32(b"VERS", version)
    body += bitmap_chunk
    if pmat is not None:
        body += chunk(b"PMAT", struct.pack("<5i", *pmat))
    return chunk(b"MATE", body)


def read_mate(data, start=0):
    top = cc.walk(data, start, len(data), 0, [])
    m = cc.find(top, b"MATE")
    kids = _mate_children(data, m)
    out = {"version": word(data, cc.find(kids, b"VERS"))}
    lm = cc.find(kids, b"LMND")
    out["bitmap"] = read_lmnd(data, lm)
    pmat = [c for c in kids if c[0].upper() == b"PMAT" and c[1] > lm[1]]
    if pmat:
        body = cc.payload(data, pmat[0])
        if len(body) != 20:
            raise CheckError("PMAT holds %d bytes" % len(body))
        out["pmat"] = struct.unpack("<5i", body)
    else:
        out["pmat"] = None
    return out


# ---- TXCH: a texture cache file ----

def btch(kind, size, bitmap_chunk):
    return chunk(b"BTCH", int32(b"TYPE", kind) + int32(b"SIZE", size) + bitmap_chunk)


def txch(alpha, btchs, version=VERSION):
    body = b"" if version is None else int32(b"VERS", version)
    if alpha is not None:
        body += int32(b"ALPH", alpha)
    return chunk(b"TXCH", body + b"".join(btchs))


def chain(width, kind):
    """The sizes a cache file holds for a kind: from the width raised to 256
    (kinds 0-2) or 512 (kinds 3, 4), halving down to 1."""
    if width < 1:
        return []
    s = max(width, 256 if kind < 3 else 512)
    out = []
    while s >= 1:
        out.append(s)
        s //= 2
    return out


def read_txch(data):
    top = cc.walk(data, 0, len(data), 0, [])
    t = cc.find(top, b"TXCH")
    kids = _mate_children(data, t)
    alph = optional(kids, b"ALPH")
    out = {"version": word(data, cc.find(kids, b"VERS")), "alpha": word(data, alph) if alph else None,
           "btch": []}
    for c in kids:
        if c[0].upper() != b"BTCH":
            continue
        inner = _mate_children(data, c)
        out["btch"].append((word(data, cc.find(inner, b"TYPE")), word(data, cc.find(inner, b"SIZE")),
                            read_lmnd(data, cc.find(inner, b"LMND"))))
    return out


# ---- Reference pictures ----

def resample(picture, width, bpp, size):
    """Nearest texel in 8.8 fixed point, as the resize of square pictures."""
    step = width * 256 // size
    out = bytearray()
    for j in range(size):
        row = (j * step >> 8) * width
        for i in range(size):
            at = (row + (i * step >> 8)) * bpp
            out += picture[at:at + bpp]
    return bytes(out)


def describe_bitmap(b):
    return "%s %dx%d %d pack %d" % (b["name"], b["sizex"], b["sizey"], b["bitpixel"], b["pack"])


def mate_main(argv):
    mode, path = argv[1], argv[2]
    data = open(path, "rb").read()
    if mode == "mate":
        m = read_mate(data, int(argv[3]) if len(argv) > 3 else 0)
        print("mate %d %s" % (m["version"], describe_bitmap(m["bitmap"])))
        print("pmat %s" % (" ".join(str(v) for v in m["pmat"]) if m["pmat"] else "none"))
    elif mode == "txch":
        t = read_txch(data)
        print("txch %d alpha %s" % (t["version"], t["alpha"]))
        for kind, size, b in t["btch"]:
            print("btch %d %d %s" % (kind, size, describe_bitmap(b)))
    else:
        raise CheckError("unknown mode " + mode)


def main(argv):
    mode = argv[1]
    if mode in ("mate", "txch"):
        mate_main(argv)
    elif mode == "otre-write":
        with open(argv[3], "wb") as f:
            f.write(otre_write(otre_random(int(argv[2]))))
    elif mode == "otre-read":
        data = open(argv[2], "rb").read()
        print("\n".join(otre_lines(otre_read(data, int(argv[3]) if len(argv) > 3 else 0))))
    elif mode == "otre-cases":
        for name, data in sorted(otre_cases().items()):
            with open(os.path.join(argv[2], name + ".otre"), "wb") as f:
                f.write(data)
        print(len(otre_cases()))
    else:
        raise CheckError("unknown mode " + mode)


if __name__ == "__main__":
    try:
        main(sys.argv)
    except (CheckError, struct.error, IndexError, ValueError) as e:
        print("error: %s" % e)
        sys.exit(1)
