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
  qx_chunks3d.py scen-write SCENE VERSION PACK FILE
      Writes the named test scene (scen_fixture) as a SCEN file of that
      version, in the version's layouts, every data block packed with PACK.
  qx_chunks3d.py scen-read FILE
      Reads the first SCEN chunk with the conversions of its version and
      prints the scene (scen_lines), then the console lines a reader prints,
      each as "message TEXT".
  qx_chunks3d.py scen-cases FOLDER
      Writes the malformed SCEN files (bad_<case>.scn) and good.scn.
  qx_chunks3d.py wrld-read FILE
      Reads the first WRLD chunk as stored and prints it (wrld_lines).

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


# ---------------------------------------------------------------------------
# SCEN: scenes.
#
# A scene is a dict: name, maxanim, cameraspeed, quaternspeed, morphspeed,
# materials (each: bitmap as an LMND chunk or a read_lmnd dict, pmat five
# ints or None), objects, roots (None: no HIER), camera (keys of 8 words).
# An object: name, flags, hier ((parent, children) or None), coll, lod,
# zlim (None: the chunk left out), pos, cent (3 floats), sphere, points and
# normals (None: no NPTS) as (x, y, z) floats, faces, corners, keys (None:
# no QUAT) of 8 words, morph (None, or (targets, points, normals)), octree
# (a tree dict or None). Floats are kept as float32 bit patterns.
# A face: flags, channels, corners, shader[4], colour[16], first,
# material[4]; a corner: point, src[4], lit[4], u[4], v[4].
#
# The writer puts the values as given into the layouts of the version; the
# conversions an older version implies are made by scen_stored (current to
# stored) and undone by the reader.
# ---------------------------------------------------------------------------

# Shader renumbering of older files, by VERS range: stored -> current.
SHADERS_4614 = [2, 3, 4, 7, 8, 9, 12, 13, 14, 18, 18, 19, 20, 21, 25, 25, 23, 19]
SHADERS_5455 = [2, 3, 4, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23, 25, 19, 26, 28, 29,
                30, 27]
SHADERS_5975 = [0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23, 25, 26, 27, 28, 29,
                30, 27, 31, 32, 33, 34, 35, 32]
MAX_EXPANSION = 1024
SCEN_MESSAGE = "qx_scn3d_loadchunck() "


def shader_table(version):
    if version <= 4614:
        return SHADERS_4614
    if version <= 5455:
        return SHADERS_5455
    if version <= 5975:
        return SHADERS_5975
    return None


def face_size(version):
    return 44 if version == 4096 else 68 if version <= 4947 else 48


def corner_size(version):
    return 28 if version == 4096 else 44 if version <= 4947 else 28 if version <= 5976 else 44


def point_size(version):
    return 16 if version <= 4944 else 12


def data_chunk(tag, count, block, pack):
    """A data chunk: the count (omitted for None) and the block packed with
    the pack level as method."""
    held = crunch.pack(pack, 0, block) if pack else block
    return chunk(tag, (b"" if count is None else i32(count)) + held)


def pack_points(points, version):
    if point_size(version) == 16:
        return b"".join(struct.pack("<4I", x, y, z, 0) for x, y, z in points)
    return b"".join(struct.pack("<3I", *p) for p in points)


def pack_face(f, version):
    sh, col, mat = f["shader"], bytes(f["colour"]), f["material"]
    if version == 4096:
        return (struct.pack("<3i", f["flags"], 0, f["channels"]) + struct.pack("<2i", sh[0], sh[1]) + col[:8] +
                struct.pack("<4i", f["corners"], f["first"], mat[0], mat[1]))
    if version <= 4947:
        return (struct.pack("<3i", f["flags"], 0, f["channels"]) + struct.pack("<4i", *sh) + col +
                struct.pack("<6i", f["corners"], f["first"], *mat))
    return (struct.pack("<IHH", f["flags"] & 0xFFFFFFFF, f["channels"], f["corners"]) + bytes(sh) + col +
            struct.pack("<5i", f["first"], *mat))


def fixed16(bits):
    """A float32 pattern as int32 units of 1/65536 (exact for the values
    the fixtures use)."""
    v = struct.unpack("<f", struct.pack("<I", bits))[0]
    return int(round(v * 65536))


def as_int16(bits):
    v = struct.unpack("<f", struct.pack("<I", bits))[0]
    if v != int(v) or not -32768 <= v <= 32767:
        raise ValueError("texture coordinate %r has no 16-bit form" % v)
    return int(v)


def pack_corner(c, version):
    src = bytes(c["src"])
    if version == 4096:
        return (struct.pack("<i", c["point"]) + src + i32(0) +
                struct.pack("<4i", fixed16(c["u"][0]), fixed16(c["u"][1]), fixed16(c["v"][0]), fixed16(c["v"][1])))
    if version <= 4947:
        return (struct.pack("<i", c["point"]) + src + i32(0) + struct.pack("<2i", fixed16(c["u"][0]), fixed16(c["u"][1])) +
                i32(0, 0) + struct.pack("<2i", fixed16(c["v"][0]), fixed16(c["v"][1])) + i32(0, 0))
    if version <= 5976:
        return (struct.pack("<i", c["point"]) + src + i32(0) + struct.pack("<2h", as_int16(c["u"][0]), as_int16(c["u"][1])) +
                i32(0) + struct.pack("<2h", as_int16(c["v"][0]), as_int16(c["v"][1])) + i32(0))
    return struct.pack("<i", c["point"]) + src + bytes(c["lit"]) + struct.pack("<8I", *c["u"], *c["v"])


def modl_write(o, version, pack):
    name = o["name"].encode("latin-1")[:127]
    body = chunk(b"NAME", name + b"\0" * (512 - len(name))) + int32(b"VERS", version) + int32(b"PACK", pack)
    body += int32(b"FLAG", o["flags"])
    if o.get("hier") is not None:
        parent, kids = o["hier"]
        body += chunk(b"HIER", i32(parent, len(kids), *kids))
    if o.get("coll") is not None:
        body += int32(b"COLL", o["coll"])
    if o.get("lod") is not None:
        body += int32(b"LVOD", o["lod"])
    if o.get("zlim") is not None:
        body += int32(b"ZLIM", o["zlim"])
    body += chunk(b"BARI", struct.pack("<3I", *o["pos"])) + chunk(b"CENT", struct.pack("<3I", *o["cent"]))
    body += chunk(b"SPHE", struct.pack("<I", o["sphere"]))
    body += data_chunk(b"VERT", len(o["points"]), pack_points(o["points"], version), pack)
    if o.get("normals") is not None:
        body += data_chunk(b"NPTS", len(o["normals"]), pack_points(o["normals"], version), pack)
    body += data_chunk(b"FACE", len(o["faces"]), b"".join(pack_face(f, version) for f in o["faces"]), pack)
    body += data_chunk(b"PFCS", len(o["corners"]), b"".join(pack_corner(c, version) for c in o["corners"]), pack)
    if o.get("keys") is not None:
        body += data_chunk(b"QUAT", len(o["keys"]), b"".join(struct.pack("<8I", *k) for k in o["keys"]), pack)
    if o.get("morph") is not None:
        targets, mpoints, mnormals = o["morph"]
        body += data_chunk(b"MRPH", targets, pack_points(mpoints, version), pack)
        if mnormals is not None:
            body += data_chunk(b"MPHN", None, pack_points(mnormals, version), pack)
    tree_ = o.get("octree")
    body += otre_write(tree_ if tree_ is not None else {"levels": 0, "nodes": [], "exclude": []})
    body += chunk(b"FIEL")
    return chunk(b"MODL", body)


def scen_write(s, version=ENGINE_VERSION, pack=0):
    """The SCEN chunk of a scene held in the stored form of the version."""
    if s is None:
        return chunk(b"SCEN")
    body = chunk(b"NAME", text512(s["name"])) + int32(b"VERS", version) + int32(b"PACK", pack)
    for tag, key in ((b"NANI", "maxanim"), (b"CAMS", "cameraspeed"), (b"QUTS", "quaternspeed"),
                     (b"MPHS", "morphspeed")):
        body += int32(tag, s[key])
    if s["materials"]:
        slots = [i32(len(s["materials"]))]
        for m in s["materials"]:
            slots.append(m["bitmap"])
            if m["pmat"] is not None:
                slots.append(chunk(b"PMAT", i32(*m["pmat"])))
        body += chunk(b"MATE", b"".join(slots))
    if s["objects"]:
        body += chunk(b"OBJE", i32(len(s["objects"])) + b"".join(modl_write(o, version, pack) for o in s["objects"]))
    if s["roots"] is not None:
        body += chunk(b"HIER", i32(len(s["roots"]), *s["roots"]))
    if s["camera"]:
        body += data_chunk(b"CANI", len(s["camera"]), b"".join(struct.pack("<8I", *k) for k in s["camera"]), pack)
    return chunk(b"SCEN", body)


def scen_stored(s, version):
    """A copy of a current scene as a file of the version stores it: object
    flags, PMAT and shader numbers turned back; ValueError when the version
    cannot hold the scene."""
    import copy
    s = copy.deepcopy(s)
    for m in s["materials"]:
        if m["pmat"] is not None:
            if version <= 5637 and any(m["pmat"][1:]):
                raise ValueError("PMAT settings before 5638")
            if version <= 4869:
                m["pmat"] = [0] + list(m["pmat"])
    table = shader_table(version)
    for o in s["objects"]:
        f = o["flags"]
        if version <= 5200:
            if f & 0x40:
                raise ValueError("flag 0x40 before 5201")
            if version <= 4175 and f & 0x80:
                f = f & ~0x80 | 0x40
        elif version <= 5634:
            f = f & ~0x60 | (f & 0x20) << 1 | (f & 0x40) >> 1
        o["flags"] = f
        for face in o["faces"]:
            if table is not None:
                face["shader"] = [table.index(n) for n in face["shader"]]
            if version <= 4687 and any(face["colour"][k] != 255 for k in range(16) if k % 4):
                raise ValueError("face colours before 4688")
            if version == 4096 and (face["channels"] > 2 or any(face["material"][2:]) or
                                    any(face["colour"][8:16:4])):
                raise ValueError("more than two channels in 4096")
        if version < 5977:
            for c in o["corners"]:
                if any(c["lit"]) or any(c["u"][2:]) or any(c["v"][2:]):
                    raise ValueError("corner fields before 5977")
    return s


# ---- Reading ----

class ScenError(Exception):
    """A refused file: the reader's console line."""


def unpack_block(data, c, at, expected, pack, tag):
    """The expected bytes of a data block that starts at payload offset at
    of chunk c; ScenError when it does not unpack to exactly that."""
    held = payload(data, c)[at:]
    if expected < 0:
        raise ScenError("error: [%s] corrupt!" % tag)
    if pack == 0:
        if len(held) != expected:
            raise ScenError("error: [%s] corrupt!" % tag)
        return held
    if expected > MAX_EXPANSION * len(held):
        raise ScenError("error: [%s] corrupt!" % tag)
    try:
        out = unpack_method(pack, held, expected)
    except CheckError:
        raise ScenError("error: [%s] corrupt!" % tag)
    return out


def unpack_method(method, held, size):
    """Unpacks with the reference packer's inverse: the reference packs are
    deterministic, so a block is its data when repacking it gives it back.
    Method 5 is undone through method 3 after the Huffman stage."""
    if method == 3:
        return unpack_lz(held, size)
    if method == 5:
        lz = unhuffman(held)
        return unpack_lz(lz, size)
    raise CheckError("pack method %d not read here" % method)


def unhuffman(held):
    """Undoes the Huffman stage: 256 weights in their prefix code, then the
    symbols, as many as the weights add up to."""
    bits = "".join(format(b, "08b") for b in held)
    at = 0
    weights = []

    def take(n):
        nonlocal at
        if at + n > len(bits):
            raise CheckError("Huffman stream ends early")
        v = bits[at:at + n]
        at += n
        return v

    for _ in range(256):
        if take(1) == "0":
            weights.append(0)
            continue
        width = {"00": 8, "01": 16, "10": 24, "11": 32}[take(2)]
        weights.append(int(take(width), 2))
    total = sum(weights)
    if total == 0:
        return b""
    leaves = crunch.build_tree(weights)
    codes = {}
    for s, leaf in enumerate(leaves):
        code, nd = "", leaf
        while nd.parent is not None:
            code = ("1" if nd.parent.children[1] is nd else "0") + code
            nd = nd.parent
        if weights[s]:
            codes[code] = s
    out = bytearray()
    code = ""
    while len(out) < total:
        code += take(1)
        if code in codes:
            out.append(codes[code])
            code = ""
        elif len(code) > 64:
            raise CheckError("no Huffman code")
    return bytes(out)


def data_block(data, kids, tag, size, version_size, pack, counted=True, count=None):
    """(count, records) of a data chunk, each record version_size bytes, or
    None when the chunk is missing."""
    c = optional(kids, tag)
    if c is None:
        return None
    body = payload(data, c)
    if counted:
        if len(body) < 4:
            raise ScenError("error: [%s] corrupt!" % tag.decode())
        count = struct.unpack_from("<i", body, 0)[0]
    if count < 0:
        raise ScenError("error: [%s] corrupt!" % tag.decode())
    block = unpack_block(data, c, 4 if counted else 0, count * version_size, pack, tag.decode())
    return count, [block[k * version_size:(k + 1) * version_size] for k in range(count)]


def unpack_points(records):
    return [struct.unpack_from("<3I", r, 0) for r in records]


def unpack_face(r, version):
    if version == 4096:
        flags, _, channels, s0, s1 = struct.unpack_from("<5i", r, 0)
        colour = list(r[20:28]) + [0] * 8
        corners, first, m0, m1 = struct.unpack_from("<4i", r, 28)
        shader, material = [s0 & 255, s1 & 255, 0, 0], [m0, m1, 0, 0]
    elif version <= 4947:
        flags, _, channels = struct.unpack_from("<3i", r, 0)
        shader = [v & 255 for v in struct.unpack_from("<4i", r, 12)]
        colour = list(r[28:44])
        corners, first = struct.unpack_from("<2i", r, 44)
        material = list(struct.unpack_from("<4i", r, 52))
    else:
        flags, channels, corners = struct.unpack_from("<IHH", r, 0)
        shader, colour = list(r[8:12]), list(r[12:28])
        first = struct.unpack_from("<i", r, 28)[0]
        material = list(struct.unpack_from("<4i", r, 32))
    if not 0 <= corners <= 0xFFFF:
        raise ScenError("error: [FACE] corrupt!")
    channels &= 0xFFFF if version >= 4948 else 0xFFFFFFFF
    return {"flags": flags & 0xFFFFFFFF, "channels": 4 if channels > 4 else channels, "corners": corners,
            "shader": shader, "colour": colour, "first": first, "material": material}


def float_bits(v):
    return f32bits(v)


def unpack_corner(r, version):
    point = struct.unpack_from("<i", r, 0)[0]
    c = {"point": point, "src": list(r[4:8]), "lit": [0] * 4, "u": [0] * 4, "v": [0] * 4}
    if version == 4096:
        u0, u1, v0, v1 = struct.unpack_from("<4i", r, 12)
    elif version <= 4947:
        u0, u1 = struct.unpack_from("<2i", r, 12)
        v0, v1 = struct.unpack_from("<2i", r, 28)
    elif version <= 5976:
        u0, u1 = struct.unpack_from("<2h", r, 12)
        v0, v1 = struct.unpack_from("<2h", r, 20)
    else:
        c["lit"] = list(r[8:12])
        vals = struct.unpack_from("<8I", r, 12)
        c["u"], c["v"] = list(vals[:4]), list(vals[4:])
        return c
    scale = 65536.0 if version <= 4947 else 1.0
    c["u"][0], c["u"][1] = float_bits(u0 / scale), float_bits(u1 / scale)
    c["v"][0], c["v"][1] = float_bits(v0 / scale), float_bits(v1 / scale)
    return c


def words_of(data, c, n):
    body = payload(data, c)
    if len(body) < 4 * n:
        raise CheckError("%r holds %d bytes" % (c[0], len(body)))
    return list(struct.unpack_from("<%dI" % n, body, 0))


def modl_read(data, m, version, pack, say):
    kids = _mate_children(data, m)

    def need(tag):
        c = optional(kids, tag)
        if c is None:
            raise ScenError("error: [%s] not found!" % tag.decode())
        return c

    name = payload(data, need(b"NAME"))[:127]
    o = {"name": name.split(b"\0")[0].decode("latin-1")}
    flags = word(data, need(b"FLAG")) & 0xFFFFFFFF
    if version <= 4175:
        flags &= ~0x80
    if version <= 5200:
        if flags & 0x40:
            flags = flags & ~0x40 | 0x80
    elif version <= 5634:
        flags = flags & ~0x60 | (flags & 0x20) << 1 | (flags & 0x40) >> 1
    o["flags"] = flags
    h = optional(kids, b"HIER")
    if h is None:
        say("warning: [HIER] not found!")
        o["parent"], o["children"] = -1, []
    else:
        body = payload(data, h)
        if len(body) < 8:
            raise ScenError("error: [HIER] corrupt!")
        o["parent"], n = struct.unpack_from("<2i", body, 0)
        if n < 0 or 8 + 4 * n > len(body):
            raise ScenError("error: [HIER] corrupt!")
        o["children"] = list(struct.unpack_from("<%di" % n, body, 8))
    c = optional(kids, b"COLL")
    if c is None:
        say("warning: [COLL] not found!")
    o["coll"] = word(data, c) if c else 0
    o["lod"] = word(data, optional(kids, b"LVOD")) if optional(kids, b"LVOD") else 0
    o["zlim"] = word(data, optional(kids, b"ZLIM")) if optional(kids, b"ZLIM") else 0
    o["pos"] = words_of(data, need(b"BARI"), 3)
    o["cent"] = words_of(data, need(b"CENT"), 3)
    o["sphere"] = words_of(data, need(b"SPHE"), 1)[0]
    ps = point_size(version)
    v = data_block(data, kids, b"VERT", 12, ps, pack)
    o["points"] = unpack_points(v[1]) if v else []
    n = data_block(data, kids, b"NPTS", 12, ps, pack)
    o["normals"] = unpack_points(n[1]) if n else []
    if len(o["normals"]) != len(o["points"]):
        # A normal per point or none: anything else reads as no NPTS.
        o["normals"] = []
    need(b"FACE")
    f = data_block(data, kids, b"FACE", 48, face_size(version), pack)
    o["faces"] = [unpack_face(r, version) for r in f[1]]
    need(b"PFCS")
    p = data_block(data, kids, b"PFCS", 44, corner_size(version), pack)
    o["corners"] = [unpack_corner(r, version) for r in p[1]]
    q = data_block(data, kids, b"QUAT", 32, 32, pack)
    o["keys"] = [list(struct.unpack("<8I", r)) for r in q[1]] if q else []
    o["targets"], o["mpoints"], o["mnormals"] = 0, [], []
    mr = optional(kids, b"MRPH")
    if mr is not None:
        body = payload(data, mr)
        if len(body) < 4:
            raise ScenError("error: [MRPH] corrupt!")
        targets = struct.unpack_from("<i", body, 0)[0]
        count = targets * len(o["points"])
        if targets < 0 or count > 0x7FFFFFFF // ps:
            raise ScenError("error: [MRPH] corrupt!")
        o["targets"] = targets
        o["mpoints"] = unpack_points(split(unpack_block(data, mr, 4, count * ps, pack, "MRPH"), ps))
        if o["normals"] and targets:
            mn = optional(kids, b"MPHN")
            if mn is not None:
                ncount = targets * len(o["normals"])
                o["mnormals"] = unpack_points(split(unpack_block(data, mn, 0, ncount * ps, pack, "MPHN"), ps))
    # The checks every object passes before it joins the scene.
    for face in o["faces"]:
        if face["first"] < 0 or face["first"] + face["corners"] > len(o["corners"]):
            raise ScenError("error: [FACE] corrupt!")
    for corner in o["corners"]:
        if not 0 <= corner["point"] < len(o["points"]):
            raise ScenError("error: [PFCS] corrupt!")
    try:
        o["octree"] = otre_read(data, m[1] + 8) if optional(kids, b"OTRE") else None
    except CheckError:
        o["octree"] = None
    if optional(kids, b"OTRE") is None:
        say_raw("qx_octree_loadchunck() error: [OTRE] not found!", say)
    return o


def say_raw(text, say):
    say.raw(text)


def split(block, size):
    return [block[k:k + size] for k in range(0, len(block), size)]


class Console:
    """The console lines of one read."""

    def __init__(self):
        self.lines = []

    def __call__(self, text):
        self.lines.append(SCEN_MESSAGE + text)

    def raw(self, text):
        self.lines.append(text)


def scen_read(data, start=0, console=None):
    """The scene of the first SCEN chunk from start, converted to the
    current form, or None for a refused file (the line in console)."""
    say = console if console is not None else Console()
    try:
        return _scen_read(data, start, say)
    except ScenError as e:
        say(str(e))
        return None


def _scen_read(data, start, say):
    top = tree(data, start)
    s = optional(top, b"SCEN")
    if s is None:
        raise ScenError("error: [SCEN] not found!")
    kids = _mate_children(data, s)
    name = optional(kids, b"NAME")
    if name is None:
        return None
    scene = {"name": payload(data, name)[:511].split(b"\0")[0].decode("latin-1")}
    vers = optional(kids, b"VERS")
    version = word(data, vers) if vers else 0
    if vers is None or version <= 4095:
        raise ScenError("error: obsolete version found!")
    scene["version"] = version
    pk = optional(kids, b"PACK")
    if pk is None:
        say("warning: [PACK] not found!")
    pack = word(data, pk) if pk else 2
    for tag, key in ((b"NANI", "maxanim"), (b"CAMS", "cameraspeed"), (b"QUTS", "quaternspeed"),
                     (b"MPHS", "morphspeed")):
        c = optional(kids, tag)
        if c is None:
            say("warning: [%s] not found!" % tag.decode())
        scene[key] = word(data, c) if c else 0
    scene["materials"] = []
    mate_ = optional(kids, b"MATE")
    if mate_ is not None:
        count = word(data, mate_)
        seq = cc.walk(data, mate_[1] + 12, mate_[1] + mate_[2], 0, [])
        at = 0
        for _ in range(max(count, 0)):
            lm = next((k for k in range(at, len(seq)) if seq[k][0].upper() == b"LMND"), None)
            if lm is None:
                raise ScenError("error: [LMND] not found in [MATE]!")
            slot = {"bitmap": read_lmnd(data, seq[lm]), "pmat": [0] * 5}
            following = next((k for k in range(lm + 1, len(seq)) if seq[k][0].upper() == b"LMND"), len(seq))
            pm = next((k for k in range(lm + 1, following) if seq[k][0].upper() == b"PMAT"), None)
            at = lm + 1
            if pm is None:
                say("warning: [PMAT] not found in [MATE]!")
            else:
                body = payload(data, seq[pm])
                values = list(struct.unpack_from("<%di" % (len(body) // 4), body, 0))
                if version <= 4869:
                    values = values[1:]
                pmat = values[:5] + [0] * (5 - len(values[:5]))
                if version <= 5637:
                    pmat = [pmat[0], 0, 0, 0, 0]
                slot["pmat"] = pmat
                at = pm + 1
            scene["materials"].append(slot)
    scene["objects"] = []
    obje = optional(kids, b"OBJE")
    if obje is None:
        say("warning: [OBJE] not found!")
    else:
        count = word(data, obje)
        seq = cc.walk(data, obje[1] + 12, obje[1] + obje[2], 0, [])
        modls = [c for c in seq if c[0].upper() == b"MODL"]
        if count < 0:
            raise ScenError("error: [OBJE] corrupt!")
        for k in range(count):
            if k >= len(modls):
                raise ScenError("error: [MODL] not found in [OBJE]!")
            scene["objects"].append(modl_read(data, modls[k], version, pack, say))
    objects = scene["objects"]
    n = len(objects)
    h = optional(kids, b"HIER")
    if h is None:
        say("warning: [HIER] not found!")
        scene["roots"] = []
        for o in objects:
            o["parent"], o["children"] = -1, []
        scene["roots"] = list(range(n))
    else:
        body = payload(data, h)
        count = struct.unpack_from("<i", body, 0)[0] if len(body) >= 4 else -1
        if count < 0 or 4 + 4 * count > len(body):
            raise ScenError("error: [HIER] corrupt!")
        scene["roots"] = list(struct.unpack_from("<%di" % count, body, 4))
    cam = data_block(data, kids, b"CANI", 32, 32, pack)
    scene["camera"] = [list(struct.unpack("<8I", r)) for r in cam[1]] if cam else []
    if version <= 4176:
        for k, o in enumerate(objects):
            p = o["parent"]
            if 0 <= p < n and k not in objects[p]["children"]:
                objects[p]["children"].append(k)
    if h is not None and not hier_sound(scene):
        say("warning: [HIER] not found!")
        for o in objects:
            o["parent"], o["children"] = -1, []
        scene["roots"] = list(range(n))
    table = shader_table(version)
    for o in objects:
        for face in o["faces"]:
            if table is not None:
                face["shader"] = [table[s] if s < len(table) else 12 for s in face["shader"]]
            if version <= 4687:
                for k in range(16):
                    if k % 4:
                        face["colour"][k] = 255
    scene["checked"] = version <= 5887
    return scene


def hier_sound(scene):
    """Parents in -1..n-1, children and roots in 0..n-1, every child listed
    once by its parent and by no other, no parent cycle."""
    objects = scene["objects"]
    n = len(objects)
    if any(not 0 <= r < n for r in scene["roots"]):
        return False
    for k, o in enumerate(objects):
        if not -1 <= o["parent"] < n:
            return False
        for c in o["children"]:
            if not 0 <= c < n or objects[c]["parent"] != k:
                return False
        if len(set(o["children"])) != len(o["children"]):
            return False
        if o["parent"] >= 0 and k not in objects[o["parent"]]["children"]:
            return False
    for k in range(n):
        at, steps = k, 0
        while objects[at]["parent"] >= 0:
            at = objects[at]["parent"]
            steps += 1
            if steps > n:
                return False
    return True


def hexes(values):
    return " ".join("%08x" % (v & 0xFFFFFFFF) for v in values)


def scen_lines(s):
    """The scene as the tests compare it, one fact a line."""
    if s is None:
        return ["null"]
    out = ["scene %s | %d %d %d %d" % (s["name"], s["maxanim"], s["cameraspeed"], s["quaternspeed"], s["morphspeed"])]
    for k, m in enumerate(s["materials"]):
        b = m["bitmap"]
        out.append("material %d %s | %s" % (k, describe_bitmap(b), " ".join(map(str, m["pmat"]))))
    for k, o in enumerate(s["objects"]):
        out.append("object %d %s | %08x %d | %s | %d %d %d" % (
            k, o["name"], o["flags"], o["parent"], " ".join(map(str, o["children"])), o["coll"], o["lod"],
            o["zlim"]))
        out.append("  place %s | %s | %08x" % (hexes(o["pos"]), hexes(o["cent"]), o["sphere"]))
        for p in o["points"]:
            out.append("  point %s" % hexes(p))
        for p in o["normals"]:
            out.append("  normal %s" % hexes(p))
        for f in o["faces"]:
            out.append("  face %08x %d %d | %s | %s | %d | %s" % (
                f["flags"], f["channels"], f["corners"], " ".join(map(str, f["shader"])),
                " ".join(map(str, f["colour"])), f["first"], " ".join(map(str, f["material"]))))
        for c in o["corners"]:
            out.append("  corner %d | %s | %s | %s | %s" % (c["point"], " ".join(map(str, c["src"])),
                                                          " ".join(map(str, c["lit"])), hexes(c["u"]),
                                                          hexes(c["v"])))
        for key in o["keys"]:
            out.append("  key %s" % hexes(key))
        out.append("  morph %d %d %d" % (o["targets"], len(o["mpoints"]), len(o["mnormals"])))
        for p in o["mpoints"]:
            out.append("  mpoint %s" % hexes(p))
        for p in o["mnormals"]:
            out.append("  mnormal %s" % hexes(p))
        t = o["octree"]
        out.append("  octree %d %d %d" % ((t["levels"], len(t["nodes"]), len(t["exclude"])) if t else (0, 0, 0)))
    out.append("roots %s" % " ".join(map(str, s["roots"])))
    for key in s["camera"]:
        out.append("camera %s" % hexes(key))
    return out


# ---- Test scenes ----

def _f3(x, y, z):
    return (f32bits(x), f32bits(y), f32bits(z))


def _bitmap(name, seed):
    rng = random.Random(seed)
    palette = bytes(rng.randrange(256) for _ in range(1536))
    picture = bytes(rng.randrange(4) for _ in range(32 * 32))
    return lmnd(name, 32, 32, 8, palette, picture)


def _object(name, flags, parent, children, points, faces, rng, uv16=True, normals=False, keys=0, targets=0):
    """An object of the points and faces (each a list of point indices with
    channels, shaders, materials), corners in face order."""
    corners, fl = [], []
    for face in faces:
        idx, channels, shader, material = face
        colour = []
        for ch in range(4):
            colour += [rng.randrange(256) if ch < channels else 0, 255, 255, 255]
        fl.append({"flags": rng.choice((0, 1, 2, 3)), "channels": channels, "corners": len(idx),
                   "shader": list(shader), "colour": colour, "first": len(corners), "material": list(material)})
        for p in idx:
            corners.append({"point": p, "src": [rng.randrange(256) for _ in range(4)], "lit": [0] * 4,
                            "u": [f32bits(rng.randrange(-300, 300)), f32bits(rng.randrange(-300, 300)), 0, 0],
                            "v": [f32bits(rng.randrange(-300, 300)), f32bits(rng.randrange(-300, 300)), 0, 0]})
    pts = [_f3(*p) for p in points]
    o = {"name": name, "flags": flags, "hier": (parent, children), "coll": rng.randrange(100), "lod": rng.randrange(5),
         "zlim": rng.choice((0, 17, 500)), "pos": _f3(rng.uniform(-9, 9), 1.5, -2.25), "cent": _f3(0.5, 0.25, 0),
         "sphere": f32bits(3.5), "points": pts, "faces": fl, "corners": corners,
         "normals": [_f3(0, 1, 0)] * len(pts) if normals else None,
         "keys": [[f32bits(rng.uniform(-5, 5)) for _ in range(8)] for _ in range(keys)] if keys else None,
         "morph": None,
         "octree": {"levels": 2, "nodes": [
             {"level": 0, "x": f32bits(0), "y": f32bits(0), "z": f32bits(0), "size": f32bits(8),
              "sphere": f32bits(9), "children": [1], "items": [0]},
             {"level": 1, "x": f32bits(1), "y": f32bits(1), "z": f32bits(1), "size": f32bits(4),
              "sphere": f32bits(5), "children": [], "items": list(range(1, len(fl)))}], "exclude": []}}
    if targets:
        mp = [_f3(rng.uniform(-4, 4), rng.uniform(-4, 4), rng.uniform(-4, 4)) for _ in range(targets * len(pts))]
        mn = [_f3(0, 0, 1)] * (targets * len(pts)) if normals else None
        o["morph"] = (targets, mp, mn)
    return o


def scen_fixture(name):
    """The named test scene, in the current form."""
    rng = random.Random(name)
    if name in ("common", "full"):
        # Held alike by every version: two texture channels of whole-number
        # coordinates, face colours of full r, g, b, shaders every shader
        # table reaches, no PMAT settings, no flag 0x40.
        common_shaders = [2, 3, 4, 7, 8, 9, 12, 13, 14, 18, 19, 20, 21, 23, 25]
        cube = [(-1, -1, -1), (1, -1, -1), (1, 1, -1), (-1, 1, -1), (-1, -1, 1), (1, -1, 1), (1, 1, 1), (-1, 1, 1)]
        quads = [[0, 1, 2, 3], [4, 5, 6, 7], [0, 1, 5], [2, 3, 7, 6], [1, 2, 6, 5], [0, 3, 7, 4, 0]]
        faces = [(q, 1 + k % 2, (common_shaders[k], common_shaders[-1 - k], 2, 2), (k % 2, 1, 0, 0))
                 for k, q in enumerate(quads)]
        objects = [
            _object("crate", 0x80 | 0x100, -1, [1, 2], cube, faces, rng, keys=3),
            _object("lid", 0x20 | 0x2, 0, [], cube[:4], [([0, 1, 2], 2, (19, 13, 2, 2), (1, 0, 0, 0))], rng),
            _object("a very long object name " * 8, 0x8, 0, [], cube, faces[:3], rng, normals=True, targets=2),
        ]
        scene = {"name": "room", "maxanim": 3, "cameraspeed": 65536, "quaternspeed": 32768, "morphspeed": 1000,
                 "materials": [{"bitmap": _bitmap("stone", 1), "pmat": [4, 0, 0, 0, 0]},
                               {"bitmap": _bitmap("wood", 2), "pmat": [0, 0, 0, 0, 0]}],
                 "objects": objects, "roots": [0],
                 "camera": [[f32bits(rng.uniform(-50, 50)) for _ in range(8)] for _ in range(31)]}
        if name == "full":
            # What only the current version holds.
            scene["materials"][1]["pmat"] = [2, 1, 300, 3, 5]
            for o in objects:
                o["flags"] |= 0x40
                for f in o["faces"]:
                    f["channels"] = 4
                    f["colour"] = [rng.randrange(256) for _ in range(16)]
                    f["shader"] = [rng.randrange(36) for _ in range(4)]
                    f["material"] = [rng.randrange(2) for _ in range(4)]
                for c in o["corners"]:
                    c["lit"] = [rng.randrange(256) for _ in range(4)]
                    c["u"] = [f32bits(rng.uniform(-1000, 1000)) for _ in range(4)]
                    c["v"] = [f32bits(rng.uniform(-1000, 1000)) for _ in range(4)]
        return scene
    if name == "empty":
        return {"name": "nothing", "maxanim": 0, "cameraspeed": 0, "quaternspeed": 0, "morphspeed": 0,
                "materials": [], "objects": [], "roots": [], "camera": []}
    raise ValueError("no test scene " + name)


def scen_cases():
    """good.scn and the malformed files, by name: each a current file of the
    common scene with one fault."""
    base = scen_fixture("common")
    good = scen_write(base)
    cases = {"good": good}

    def variant(name, change, version=ENGINE_VERSION, pack=0):
        import copy
        s = copy.deepcopy(base)
        change(s)
        cases["bad_" + name] = scen_write(s, version, pack)

    o0 = lambda s: s["objects"][0]  # noqa: E731
    variant("vers_4095", lambda s: None, version=4095)
    variant("run_past_corners", lambda s: o0(s)["faces"][-1].__setitem__("first", len(o0(s)["corners"]) - 2))
    variant("run_negative", lambda s: o0(s)["faces"][0].__setitem__("first", -1))
    variant("point_past_count", lambda s: o0(s)["corners"][3].__setitem__("point", 8))
    variant("point_negative", lambda s: o0(s)["corners"][0].__setitem__("point", -1))
    variant("parent_7_of_3", lambda s: s["objects"][1].__setitem__("hier", (7, [])))
    variant("child_past_count", lambda s: o0(s).__setitem__("hier", (-1, [1, 2, 3])))
    variant("root_past_count", lambda s: s.__setitem__("roots", [0, 5]))
    variant("lists_disagree", lambda s: o0(s).__setitem__("hier", (-1, [1])))
    variant("child_twice", lambda s: o0(s).__setitem__("hier", (-1, [1, 2, 1])))
    variant("cycle", lambda s: (o0(s).__setitem__("hier", (2, [1, 2])),
                                s["objects"][2].__setitem__("hier", (0, [0]))))
    variant("channels_9", lambda s: o0(s)["faces"][1].__setitem__("channels", 9))
    variant("material_99", lambda s: o0(s)["faces"][1]["material"].__setitem__(0, 99))
    variant("normals_short", lambda s: s["objects"][2].__setitem__("normals", s["objects"][2]["normals"][:5]))
    cases["bad_mrph_overflow"] = _patch_modl(good, 2, b"MRPH", 0, 0x7FFFFFFF // 8 + 1)
    cases["bad_mrph_negative"] = _patch_modl(good, 2, b"MRPH", 0, -2)
    cases["bad_mrph_targets_3"] = _patch_modl(good, 2, b"MRPH", 0, 3)
    cases["bad_vert_count_past_chunk"] = _patch_modl(good, 0, b"VERT", 0, 9)
    cases["bad_vert_count_negative"] = _patch_modl(good, 0, b"VERT", 0, -1)
    cases["bad_face_count_huge"] = _patch_modl(good, 0, b"FACE", 0, 0x7FFFFFFF)
    cases["bad_quat_count_past_chunk"] = _patch_modl(good, 0, b"QUAT", 0, 4)
    packed = scen_write(base, ENGINE_VERSION, 5)
    cases["bad_packed_over_expansion"] = _patch_modl(packed, 0, b"PFCS", 0, 0x01000000)
    cases["bad_packed_count_past_block"] = _patch_modl(packed, 0, b"VERT", 0, 9)
    cases["bad_packed_damaged"] = _patch_modl(packed, 0, b"FACE", 4, 0x7FFFFFFF)
    cases["bad_obje_count_past_modl"] = _patch_top(good, b"OBJE", 0, 4)
    cases["bad_obje_count_negative"] = _patch_top(good, b"OBJE", 0, -1)
    cases["bad_hier_count_past_chunk"] = _patch_top(good, b"HIER", 0, 3)
    cases["bad_cani_count_negative"] = _patch_top(good, b"CANI", 0, -31)
    # Missing chunks: of SCEN, of the first MODL, of the slots.
    for tag in (b"NAME", b"VERS", b"PACK", b"NANI", b"CAMS", b"QUTS", b"MPHS", b"MATE", b"OBJE", b"HIER", b"CANI"):
        cases["no_scen_" + tag.decode().lower()] = scen_drop(good, None, tag)
    for tag in (b"NAME", b"FLAG", b"HIER", b"COLL", b"LVOD", b"ZLIM", b"BARI", b"CENT", b"SPHE", b"VERT", b"FACE",
                b"PFCS", b"OTRE"):
        cases["no_modl_" + tag.decode().lower()] = scen_drop(good, 0, tag)
    cases["no_mate_lmnd"] = scen_drop(good, "MATE", b"LMND", 1)
    cases["no_mate_pmat"] = scen_drop(good, "MATE", b"PMAT", 0)
    cases["no_scen"] = chunk(b"SCNE", good[8:])
    return cases


def scen_drop(data, where, tag, nth=0):
    """The file without the nth chunk of the tag inside SCEN (where None),
    inside MODL number where, or inside MATE; the sizes of the chunks
    around it made to fit."""
    s = tree(data)[0]
    path = [s]
    kids = children(data, s)
    if where == "MATE":
        m = first(kids, b"MATE")
        path.append(m)
        kids = cc.walk(data, m[1] + 12, m[1] + m[2], 0, [])
    elif where is not None:
        obje = first(kids, b"OBJE")
        modl = [c for c in cc.walk(data, obje[1] + 12, obje[1] + obje[2], 0, []) if c[0] == b"MODL"][where]
        path += [obje, modl]
        kids = children(data, modl)
    c = [k for k in kids if k[0] == tag][nth]
    out = bytearray(data[:c[1]] + data[c[1] + c[2]:])
    for p in path:
        struct.pack_into("<i", out, p[1] + 4, p[2] - c[2])
    return bytes(out)


def _patch_top(data, tag, at, value):
    data = bytearray(data)
    s = tree(bytes(data))[0]
    c = first(children(bytes(data), s), tag)
    struct.pack_into("<i", data, c[1] + 8 + at, value)
    return bytes(data)


def _patch_modl(data, index, tag, at, value):
    data = bytearray(data)
    s = tree(bytes(data))[0]
    obje = first(children(bytes(data), s), b"OBJE")
    modls = [c for c in cc.walk(bytes(data), obje[1] + 12, obje[1] + obje[2], 0, []) if c[0] == b"MODL"]
    c = first(children(bytes(data), modls[index]), tag)
    struct.pack_into("<i", data, c[1] + 8 + at, value)
    return bytes(data)


def scen_main(argv):
    mode = argv[1]
    if mode == "scen-write":
        name, version, pack, path = argv[2], int(argv[3]), int(argv[4]), argv[5]
        with open(path, "wb") as f:
            f.write(scen_write(scen_stored(scen_fixture(name), version), version, pack))
    elif mode == "scen-read":
        data = open(argv[2], "rb").read()
        console = Console()
        s = scen_read(data, 0, console)
        print("\n".join(scen_lines(s) + ["message " + line for line in console.lines]))
    elif mode == "scen-cases":
        cases = scen_cases()
        for name, data in sorted(cases.items()):
            with open(os.path.join(argv[2], name + ".scn"), "wb") as f:
                f.write(data)
        print(len(cases))
    else:
        raise CheckError("unknown mode " + mode)


# ---------------------------------------------------------------------------
# WRLD: worlds.
#
# A world is a dict: name, version (None: no VERS), sectors (None: no SECT;
# else a list of dicts: scen, the bytes of a SCEN chunk or None to leave it
# out; otre, the bytes of an OTRE chunk or None; port, a list of (target,
# object) or None for no PORT; ocdr, a list of (x, y, z, radius) float32 bit
# patterns or None for no OCDR; count, a stored count other than the
# list's), user (bytes, or None for no USER) and count (a stored sector
# count other than the list's).
# ---------------------------------------------------------------------------


def wrld_write(w):
    body = b""
    if w.get("name") is not None:
        body += chunk(b"NAME", text512(w["name"]))
    if w.get("version") is not None:
        body += chunk(b"VERS", i32(w["version"]))
    if w.get("sectors") is not None:
        sect = i32(w.get("count", len(w["sectors"])))
        for s in w["sectors"]:
            if s.get("scen") is not None:
                sect += s["scen"]
            if s.get("otre") is not None:
                sect += s["otre"]
            if s.get("port") is not None:
                pairs = s["port"]
                sect += chunk(b"PORT", i32(s.get("count", len(pairs)), *[v for p in pairs for v in p]))
            if s.get("ocdr") is not None:
                spheres = s["ocdr"]
                sect += chunk(b"OCDR", i32(s.get("ocount", len(spheres))) +
                              b"".join(struct.pack("<4I", *o) for o in spheres))
        body += chunk(b"SECT", sect)
    if w.get("user") is not None:
        body += chunk(b"USER", w["user"])
    return chunk(b"WRLD", body)


def _flat(data, start, end):
    """The sibling chunks of data[start:end] as (tag, offset, size)."""
    return [(c[0], c[1], c[2]) for c in qx_chunk_check.walk(data, start, end, 0, [])]


def wrld_read(data, start=0):
    """The world of the first WRLD chunk from start, as stored (nothing
    dropped): the dict wrld_write takes, SCEN and OTRE kept as bytes."""
    top = _flat(data, start, len(data))
    w = first(top, b"WRLD")
    if w is None:
        raise CheckError("no WRLD")
    kids = _flat(data, w[1] + 8, w[1] + w[2])
    out = {"name": None, "version": None, "sectors": None, "user": None}
    name = first(kids, b"NAME")
    if name is not None:
        out["name"] = payload(data, name)[:512].split(b"\0")[0].decode("latin-1")
    vers = first(kids, b"VERS")
    if vers is not None:
        out["version"] = Fields(payload(data, vers)).word()
    sect = first(kids, b"SECT")
    if sect is not None:
        f = Fields(payload(data, sect))
        n = f.count()
        parts = _flat(data, sect[1] + 12, sect[1] + sect[2])
        sectors, current = [], None
        for c in parts:
            tag = c[0].upper()
            if tag == b"SCEN":
                current = {"scen": data[c[1]:c[1] + c[2]], "otre": None, "port": None, "ocdr": None}
                sectors.append(current)
            elif current is None:
                raise CheckError("%r before the first SCEN" % tag)
            elif tag == b"OTRE":
                current["otre"] = data[c[1]:c[1] + c[2]]
            elif tag == b"PORT":
                g = Fields(payload(data, c))
                m = g.count()
                v = g.words(2 * m)
                current["port"] = [(v[2 * k], v[2 * k + 1]) for k in range(m)]
            elif tag == b"OCDR":
                g = Fields(payload(data, c))
                k = g.count()
                current["ocdr"] = [tuple(g.bits() for _ in range(4)) for _ in range(k)]
        if len(sectors) != n:
            raise CheckError("SECT counts %d sectors and holds %d" % (n, len(sectors)))
        out["sectors"] = sectors
    user = first(kids, b"USER")
    if user is not None:
        out["user"] = payload(data, user)
    out["tags"] = [c[0].decode("latin-1") for c in kids]
    return out


def wrld_lines(w):
    """A world as text: "wrld NAME VERSION TAGS", per sector "sector SCENE
    otre|- port T/O ... ocdr HEX ...", then "user HEX"."""
    lines = ["wrld %s %s %s" % (w["name"], w["version"], ",".join(w["tags"]))]
    for s in w["sectors"] or []:
        scene = scen_read(s["scen"], 0, Console())
        ports = "-" if s["port"] is None else " ".join("%d/%d" % p for p in s["port"])
        spheres = "-" if s["ocdr"] is None else " ".join("%08x" % v for o in s["ocdr"] for v in o)
        lines.append("sector %s %s port %s ocdr %s" % (scene["name"] if scene else "?",
                                                     "otre" if s["otre"] else "-", ports, spheres))
    lines.append("user %s" % ("-" if w["user"] is None else w["user"].hex()))
    return lines


def main(argv):
    mode = argv[1]
    if mode in ("mate", "txch"):
        mate_main(argv)
    elif mode.startswith("scen-"):
        scen_main(argv)
    elif mode == "otre-write":
        with open(argv[3], "wb") as f:
            f.write(otre_write(otre_random(int(argv[2]))))
    elif mode == "otre-read":
        data = open(argv[2], "rb").read()
        print("\n".join(otre_lines(otre_read(data, int(argv[3]) if len(argv) > 3 else 0))))
    elif mode == "wrld-read":
        print("\n".join(wrld_lines(wrld_read(open(argv[2], "rb").read()))))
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
