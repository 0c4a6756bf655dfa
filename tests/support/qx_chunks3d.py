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
  qx_chunks3d.py path-write SEED VERSION FILE
      Writes one PATH chunk of a random graph (path_random) in the layout of
      that version.
  qx_chunks3d.py path-read FILE [START]
      Reads the first PATH chunk with the conversions of its version and
      prints the graph (path_lines), or "null" for an empty PATH or one
      without NAME or VERS.
  qx_chunks3d.py path-cases FOLDER
      Writes good.path and the malformed graphs (bad_<case>.path).
  qx_chunks3d.py pt3d-write|evtb-write|ligh-write FIXTURE VERSION PACK FILE
      Writes a path, event box or light chunk of the named fixture ("null":
      the null record's empty chunk); VERSION "none" leaves VERS out.
  qx_chunks3d.py pt3d-read|evtb-read|ligh-read FILE [START]
      Reads the first chunk of the kind and prints the record as one line
      (paths: then a line per key), or "null", after the console lines the
      engine prints meanwhile ("message TEXT").
  qx_chunks3d.py entity-cases FOLDER
      Writes the malformed entity chunks (<case>.ent) and prints, for each,
      its name and what reading it gives, the lines joined by " / ".
  qx_chunks3d.py wrld-read FILE
      Reads the first WRLD chunk as stored and prints it (wrld_lines).
  qx_chunks3d.py base-write CASE FILE
      Writes the level file (a WRLD whose USER holds the BASE) of the named
      case (base_cases) and prints what the engine reads from it
      (base_expected): the console lines as "message TEXT", then the level
      (base_lines), or "null" for a level the engine refuses.
  qx_chunks3d.py mdel-write CASE FILE
      Writes the model file (one MDEL chunk) of the named case (mdel_cases).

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
# PATH: path-finding graphs.
#
# A graph is a dict: name (bytes), flags, nodes (each: name as bytes, index,
# id, x, y, z, radius as float32 bit patterns, sector, links as (target,
# radius bits), ways as (next, radius bits, length bits)) and otre (a tree
# as above, or None for no OTRE chunk).
# ---------------------------------------------------------------------------

PATH_SHORT_NAMES = 2051   # 256 raw name bytes up to this version
PATH_INDEX_FIELD = 258    # the index field from this version on
PATH_NO_OCTREE = 256      # no OTRE up to this version


def path_write(g, version=ENGINE_VERSION, keep=("NAME", "VERS", "FLAG", "NODE", "OTRE")):
    """The PATH chunk of a graph in the layout of the version, with the
    sub-chunks named in keep."""
    if g is None:
        return chunk(b"PATH")
    node = [i32(len(g["nodes"]))]
    for n in g["nodes"]:
        raw = n["name"]
        node.append(raw[:256].ljust(256, b"\0") if version <= PATH_SHORT_NAMES else raw[:512].ljust(512, b"\0"))
        if version >= PATH_INDEX_FIELD:
            node.append(i32(n["index"]))
        node.append(i32(n["id"]) + struct.pack("<4I", n["x"], n["y"], n["z"], n["radius"]) + i32(n["sector"]))
        node.append(i32(len(n["links"])))
        for t, r in n["links"]:
            node.append(struct.pack("<iI", t, r))
        node.append(i32(len(n["ways"])))
        for nx, r, ln in n["ways"]:
            node.append(struct.pack("<iII", nx, r, ln))
    parts = {"NAME": chunk(b"NAME", g["name"][:512].ljust(512, b"\0")), "VERS": chunk(b"VERS", i32(version)),
             "FLAG": chunk(b"FLAG", i32(g["flags"])), "NODE": chunk(b"NODE", b"".join(node)),
             "OTRE": otre_write(g["otre"]) if g["otre"] is not None and version > PATH_NO_OCTREE else b""}
    return chunk(b"PATH", b"".join(parts[k] for k in ("NAME", "VERS", "FLAG", "NODE", "OTRE") if k in keep))


def path_read(data, start=0):
    """The graph of the first PATH chunk from start, as its version stores
    it (index -1 where no index is stored); None for an empty PATH or one
    without NAME or VERS."""
    p = first(tree(data, start), b"PATH")
    if p is None:
        raise CheckError("no PATH chunk")
    kids = children(data, p)
    name, vers, flag, node = (first(kids, t) for t in (b"NAME", b"VERS", b"FLAG", b"NODE"))
    if name is None or vers is None:
        return None
    version = Fields(payload(data, vers)).word()
    if node is None:
        raise CheckError("PATH without NODE")
    f = Fields(payload(data, node))
    g = {"name": payload(data, name)[:512].split(b"\0")[0], "version": version,
         "flags": Fields(payload(data, flag)).word() if flag is not None else 0, "nodes": []}
    for _ in range(f.count()):
        size = 256 if version <= PATH_SHORT_NAMES else 512
        f.need(size)
        n = {"name": f.data[f.at:f.at + size][:511].split(b"\0")[0]}
        f.at += size
        n["index"] = f.word() if version >= PATH_INDEX_FIELD else -1
        n["id"] = f.word()
        for key in ("x", "y", "z", "radius"):
            n[key] = f.bits()
        n["sector"] = f.word()
        n["links"] = [(f.word(), f.bits()) for _ in range(f.count())]
        n["ways"] = [(f.word(), f.bits(), f.bits()) for _ in range(f.count())]
        g["nodes"].append(n)
    if f.at != len(f.data):
        raise CheckError("%d bytes after the nodes" % (len(f.data) - f.at))
    o = first(kids, b"OTRE")
    g["otre"] = otre_read(data[:p[1] + p[2]], o[1]) if version > PATH_NO_OCTREE and o is not None else None
    return g


def path_lines(g):
    if g is None:
        return ["null"]
    out = ["path %s %d %d" % (g["name"].decode("latin-1"), g["flags"], len(g["nodes"]))]
    for n in g["nodes"]:
        out.append("node %s %d %d %08x %08x %08x %08x %d | %s | %s" % (
            n["name"].decode("latin-1"), n["index"], n["id"], n["x"], n["y"], n["z"], n["radius"], n["sector"],
            " ".join("%d:%08x" % l for l in n["links"]), " ".join("%d:%08x:%08x" % w for w in n["ways"])))
    return out + (otre_lines(g["otre"]) if g["otre"] is not None else ["no octree"])


def path_random(seed, version=ENGINE_VERSION):
    """A random graph: up to 12 nodes, links anywhere (now and then to a
    node past the graph, which readers keep), and with flag bit 0 a whole
    way table and an octree over the nodes; without it an empty octree."""
    rng = random.Random(seed)
    count = rng.randint(1, 12)
    built = rng.random() < 0.6
    g = {"name": b"graph%d" % seed, "flags": (0x30 if rng.random() < 0.5 else 0) | (1 if built else 0), "nodes": []}
    for i in range(count):
        n = {"name": b"node%d" % i if rng.random() < 0.8 else b"Hall " + bytes([65 + i]), "index": i,
             "id": rng.randint(-3, 40), "sector": rng.randint(-1, 5)}
        for key in ("x", "y", "z"):
            n[key] = f32bits(rng.uniform(-500, 500))
        n["radius"] = f32bits(rng.uniform(1, 60))
        targets = rng.sample(range(count), rng.randint(0, min(count, 4)))
        if rng.random() < 0.2:
            targets.append(count + rng.randint(0, 90))
        n["links"] = [(t, f32bits(rng.uniform(0, 30))) for t in targets]
        n["ways"] = [(rng.randint(-1, count - 1) if j != i else -1, f32bits(rng.uniform(0, 30)),
                      f32bits(rng.uniform(0, 900))) for j in range(count)] if built else []
        g["nodes"].append(n)
    if built:
        t = otre_random(seed)
        for node in t["nodes"]:
            node["items"] = [v % count for v in node["items"]]
        t["exclude"] = []
        g["otre"] = t
    else:
        g["otre"] = {"levels": 0, "nodes": [], "exclude": []}
    return g


def path_cases():
    """A small good graph of three nodes with its way table, and the
    malformed variants of it, by name."""
    def good():
        g = path_random(7)
        g["nodes"] = g["nodes"][:3]
        for i, n in enumerate(g["nodes"]):
            n["index"], n["links"] = i, [((i + 1) % 3, f32bits(2.0))]
            n["ways"] = [(-1 if j == i else (i + 1) % 3, f32bits(2.0), f32bits(5.0)) for j in range(3)]
        g["flags"] = 1
        g["otre"] = {"levels": 2, "nodes": [
            {"level": 0, "x": 0, "y": 0, "z": 0, "size": f32bits(64.0), "sphere": f32bits(90.0), "children": [1],
             "items": [0]},
            {"level": 1, "x": 0, "y": 0, "z": 0, "size": f32bits(32.0), "sphere": f32bits(40.0), "children": [],
             "items": [1, 2]}], "exclude": []}
        return g

    cases = {"good": path_write(good())}

    def bad(name, change, version=ENGINE_VERSION):
        g = good()
        change(g)
        cases["bad_" + name] = path_write(g, version)

    bad("way_count_short", lambda g: g["nodes"][1]["ways"].pop())
    bad("way_count_long", lambda g: g["nodes"][2]["ways"].append((0, 0, 0)))
    bad("way_next_past_graph", lambda g: g["nodes"][0]["ways"].__setitem__(1, (3, 0, 0)))
    bad("way_next_below", lambda g: g["nodes"][0]["ways"].__setitem__(2, (-2, 0, 0)))
    bad("link_past_graph", lambda g: g["nodes"][0]["links"].append((99, f32bits(1.0))))
    bad("link_negative", lambda g: g["nodes"][2]["links"].append((-5, f32bits(1.0))))
    bad("octree_ids_past_graph", lambda g: g["otre"]["nodes"][1]["items"].extend([3, 1000, -1]))
    bad("name_without_terminator", lambda g: g["nodes"][0].__setitem__("name", b"N" * 600))
    bad("old_name_without_terminator", lambda g: g["nodes"][1].__setitem__("name", b"M" * 300), 2051)

    # Counts past the end of NODE, written by hand: the node count, then the
    # first node's link and way counts (after its 512-byte name, index, id,
    # four floats and sector).
    def patched(at, value):
        data = bytearray(path_write(good()))
        p = tree(bytes(data))[0]
        c = first(children(bytes(data), p), b"NODE")
        struct.pack_into("<i", data, c[1] + 8 + at, value)
        return bytes(data)

    links_at = 4 + 512 + 4 + 4 + 16 + 4
    cases["bad_node_count_past_chunk"] = patched(0, 4)
    cases["bad_node_count_huge"] = patched(0, 0x7FFFFFFF)
    cases["bad_node_count_negative"] = patched(0, -3)
    cases["bad_link_count_past_chunk"] = patched(links_at, 1000)
    cases["bad_link_count_huge"] = patched(links_at, 0x40000000)
    cases["bad_way_count_past_chunk"] = patched(links_at + 4 + 8, 200)
    cases["bad_way_count_negative"] = patched(links_at + 4 + 8, -1)
    for tag in ("NAME", "VERS", "NODE"):
        cases["bad_no_" + tag.lower()] = path_write(good(), keep=[k for k in ("NAME", "VERS", "FLAG", "NODE", "OTRE")
                                                                   if k != tag])
    cases["bad_no_path"] = chunk(b"HTAP", b"")
    return cases


def path_main(argv):
    mode = argv[1]
    if mode == "path-write":
        version = int(argv[3])
        with open(argv[4], "wb") as f:
            f.write(path_write(path_random(int(argv[2]), version), version))
    elif mode == "path-read":
        data = open(argv[2], "rb").read()
        print("\n".join(path_lines(path_read(data, int(argv[3]) if len(argv) > 3 else 0))))
    elif mode == "path-cases":
        cases = path_cases()
        for name, data in sorted(cases.items()):
            with open(os.path.join(argv[2], name + ".path"), "wb") as f:
                f.write(data)
        print(len(cases))
    else:
        raise CheckError("unknown mode " + mode)


# ---------------------------------------------------------------------------
# The level's entities: paths (PT3D), event boxes (EVTB) and lights (LIGH).
#
# Each reader prints the record as lines (floats as 8 hex digits of their
# bits), or "null", and the console lines the engine prints while reading as
# "message TEXT". Records are dicts of float32 bit patterns and ints.
# ---------------------------------------------------------------------------

PATH_MESSAGE = "qx_path_loadchunck() "
EVTB_LAST_WITHOUT_ANGLES = 5713
MAX_INT32 = 2 ** 31 - 1


class EntityError(Exception):
    """A refused chunk: the reader's console line, or None when silent."""


def name_field(raw):
    """A 512-byte name: the bytes given, zero-filled (raw may be cut)."""
    return raw[:512] + b"\0" * (512 - len(raw[:512]))


def name_text(body):
    """What a reader keeps of a NAME payload: at most 512 bytes, the last
    one forced to the terminator."""
    held = bytearray(body[:512]) + bytearray(512 - len(body[:512]))
    held[511] = 0
    return bytes(held).split(b"\0")[0].decode("latin-1")


def words(body, n, defaults):
    """Up to n little-endian words of a payload; the ones it lacks keep
    their defaults."""
    out = list(defaults)
    for k in range(min(n, len(body) // 4)):
        out[k] = struct.unpack_from("<I", body, 4 * k)[0]
    return out


def signed(v):
    return v - (1 << 32) if v & 0x80000000 else v


def entity_children(data, start, tag, message):
    """The sub-chunks of the first chunk of the tag at or after start."""
    for c in cc.walk(data, start, len(data), 0, []):
        if c[0].upper() == tag:
            return c, _mate_children(data, c)
    raise EntityError(message)


def key_bits(seed, count):
    rng = random.Random(seed)
    keys = []
    for _ in range(count):
        pos = [f32bits(rng.uniform(-500.0, 500.0)) for _ in range(3)]
        ang = [f32bits(float(rng.randrange(8192))) for _ in range(3)]
        keys.append(pos + [0] + ang + [0])
    return keys


def pt3d_fixture(name):
    if name == "keys":
        return {"name": b"flight over the ruins", "speed": 32768, "keys": key_bits(5, 7)}
    if name == "empty":
        return {"name": b"", "speed": 0, "keys": []}
    raise CheckError("no path fixture " + name)


def pt3d_write(p, version=ENGINE_VERSION, pack=0):
    if p is None:
        return chunk(b"PT3D")
    block = b"".join(struct.pack("<8I", *k) for k in p["keys"])
    body = (int32(b"VERS", version) + int32(b"PACK", pack) + chunk(b"NAME", name_field(p["name"])) +
            int32(b"SPED", p["speed"]) + int32(b"NQUT", len(p["keys"])) +
            chunk(b"QUAT", crunch.pack(pack, 0, block) if pack else block))
    return chunk(b"PT3D", body)


def pt3d_read(data, start=0):
    c, kids = entity_children(data, start, b"PT3D", PATH_MESSAGE + "error: [PT3D] not found!")
    pack_c = optional(kids, b"PACK")
    if pack_c is None:
        raise EntityError(None)
    (pack,) = words(payload(data, pack_c), 1, [0])
    p = {"name": "", "speed": 0, "keys": []}
    if optional(kids, b"NAME") is not None:
        p["name"] = name_text(payload(data, optional(kids, b"NAME")))
    if optional(kids, b"SPED") is not None:
        p["speed"] = signed(words(payload(data, optional(kids, b"SPED")), 1, [0])[0])
    count = 0
    if optional(kids, b"NQUT") is not None:
        count = signed(words(payload(data, optional(kids, b"NQUT")), 1, [0])[0])
    quat = optional(kids, b"QUAT")
    corrupt = PATH_MESSAGE + "error: [QUAT] corrupt!"
    if quat is None:
        if count != 0:
            raise EntityError(PATH_MESSAGE + "error: [QUAT] not found!")
        return p
    expected = count * 32
    if count < 0 or expected > MAX_INT32 or not 0 <= signed(pack) <= 5:
        raise EntityError(corrupt)
    try:
        block = unpack_block(data, quat, 0, expected, signed(pack), "QUAT")
    except ScenError:
        raise EntityError(corrupt)
    p["keys"] = [list(struct.unpack_from("<8I", block, 32 * k)) for k in range(count)]
    return p


def pt3d_lines(p):
    if p is None:
        return ["null"]
    out = ["path %s | %d | %d" % (p["name"], p["speed"], len(p["keys"]))]
    out += ["key " + " ".join("%08x" % w for w in k) for k in p["keys"]]
    return out


def evtb_fixture(name):
    if name == "box":
        return {"name": b"trapdoor", "flags": 1, "first": [f32bits(v) for v in (12.5, -3.0, 700.25)], "type": 0,
                "clid": 6, "size": [f32bits(v) for v in (30.0, 10.0, 4.5)], "radius": f32bits(32.0),
                "angles": [512, 8000, 3]}
    if name == "sphere":
        return {"name": b"", "flags": 0, "first": [f32bits(v) for v in (-1.0, 2.0, -3.0)], "type": 1, "clid": 0,
                "size": [f32bits(5.0)] * 3, "radius": f32bits(8.66), "angles": [0, 0, 0]}
    raise CheckError("no event box fixture " + name)


def evtb_write(b, version=ENGINE_VERSION):
    """version None: no VERS chunk."""
    if b is None:
        return chunk(b"EVTB")
    body = b"" if version is None else int32(b"VERS", version)
    body += (chunk(b"NAME", name_field(b["name"])) + int32(b"FLAG", b["flags"]) +
             chunk(b"POS_", struct.pack("<3I", *b["first"])) + int32(b"TYPE", b["type"]) +
             int32(b"CLID", b["clid"]) + chunk(b"SIZE", struct.pack("<3I", *b["size"])) +
             chunk(b"RADS", struct.pack("<I", b["radius"])) + chunk(b"ANGL", struct.pack("<3i", *b["angles"])) +
             chunk(b"FIEL"))
    return chunk(b"EVTB", body)


def evtb_read(data, start=0):
    """Every sub-chunk optional: what one lacks keeps a new box's value."""
    c, kids = entity_children(data, start, b"EVTB", "qx_eventbox_loadchunck() error: [EVTB] not found!")
    hundred = f32bits(100.0)
    b = {"name": "No_name", "flags": 0, "first": [0, 0, 0], "type": 0, "clid": 0, "size": [hundred] * 3,
         "radius": f32bits(30000.0 ** 0.5), "angles": [0, 0, 0], "field": "none"}

    def take(tag, n, defaults):
        k = optional(kids, tag)
        return defaults if k is None else words(payload(data, k), n, defaults)

    vers = optional(kids, b"VERS")
    if optional(kids, b"NAME") is not None:
        b["name"] = name_text(payload(data, optional(kids, b"NAME")))
    b["flags"] = signed(take(b"FLAG", 1, [0])[0])
    b["first"] = take(b"POS_", 3, b["first"])
    b["type"] = signed(take(b"TYPE", 1, [0])[0])
    b["clid"] = signed(take(b"CLID", 1, [0])[0])
    b["size"] = take(b"SIZE", 3, b["size"])
    b["radius"] = take(b"RADS", 1, [b["radius"]])[0]
    if vers is None or signed(words(payload(data, vers), 1, [0])[0]) > EVTB_LAST_WITHOUT_ANGLES:
        b["angles"] = [signed(v) for v in take(b"ANGL", 3, [0, 0, 0])]
    return b


def evtb_lines(b):
    if b is None:
        return ["null"]
    return ["box %s | %d %d %d | %s | %s | %08x | %d %d %d" % (
        b["name"], b["flags"], b["type"], b["clid"], " ".join("%08x" % v for v in b["first"]),
        " ".join("%08x" % v for v in b["size"]), b["radius"], *b["angles"])]


def ligh_fixture(name):
    if name == "lamp":
        return {"name": b"lamp over the desk", "flags": 2 | 4 | 8, "first": [f32bits(v) for v in (1.5, -80.0, 3e4)],
                "radius": f32bits(250.0), "colour": [255, 200, -3]}
    raise CheckError("no light fixture " + name)


def ligh_write(l, version=None):
    """The engine writes no VERS; a reader takes one and ignores it."""
    if l is None:
        return chunk(b"LIGH")
    body = b"" if version is None else int32(b"VERS", version)
    body += (chunk(b"NAME", name_field(l["name"])) + int32(b"FLAG", l["flags"]) +
             chunk(b"POS_", struct.pack("<3I", *l["first"])) + chunk(b"RADS", struct.pack("<I", l["radius"])) +
             chunk(b"COLO", struct.pack("<3i", *l["colour"])) + chunk(b"FIEL"))
    return chunk(b"LIGH", body)


def ligh_read(data, start=0):
    c, kids = entity_children(data, start, b"LIGH", "qx_light_loadchunck() error: [LIGH] not found!")

    def take(tag, n):
        k = optional(kids, tag)
        return [0] * n if k is None else words(payload(data, k), n, [0] * n)

    name = optional(kids, b"NAME")
    return {"name": "" if name is None else name_text(payload(data, name)), "flags": signed(take(b"FLAG", 1)[0]),
            "first": take(b"POS_", 3), "radius": take(b"RADS", 1)[0], "colour": [signed(v) for v in take(b"COLO", 3)]}


def ligh_lines(l):
    if l is None:
        return ["null"]
    return ["light %s | %d | %s | %08x | %d %d %d" % (l["name"], l["flags"], " ".join("%08x" % v for v in l["first"]),
                                                      l["radius"], *l["colour"])]


ENTITIES = {"pt3d": (pt3d_fixture, pt3d_read, pt3d_lines), "evtb": (evtb_fixture, evtb_read, evtb_lines),
            "ligh": (ligh_fixture, ligh_read, ligh_lines)}


def entity_read_lines(kind, data, start=0):
    _, read, lines = ENTITIES[kind]
    try:
        return lines(read(data, start))
    except EntityError as e:
        return (["message " + e.args[0]] if e.args[0] else []) + ["null"]


def _sub(tag, body):
    return chunk(tag, body)


def entity_cases():
    """Malformed entity chunks, each with the kind that reads it."""
    keys = key_bits(9, 2)
    block = b"".join(struct.pack("<8I", *k) for k in keys)
    packed = crunch.pack(5, 0, block)

    def path(nqut, quat, pack=0, name=name_field(b"p")):
        body = int32(b"VERS", ENGINE_VERSION) + int32(b"PACK", pack) + chunk(b"NAME", name)
        if nqut is not None:
            body += int32(b"NQUT", nqut)
        if quat is not None:
            body += chunk(b"QUAT", quat)
        return chunk(b"PT3D", body)

    box = evtb_fixture("box")
    lamp = ligh_fixture("lamp")
    cases = {
        "pt3d_count_negative": path(-1, block),
        "pt3d_count_past_chunk": path(1000, block),
        "pt3d_count_short_of_chunk": path(1, block),
        "pt3d_count_huge": path(1 << 26, block),
        "pt3d_count_huge_packed": path(1 << 25, packed, 5),
        "pt3d_packed_past_expansion": path(2000000, packed[:8], 5),
        "pt3d_packed_garbage": path(2, b"\xff" * 40, 5),
        "pt3d_pack_unknown": path(2, block, 9),
        "pt3d_pack_negative": path(2, block, -1),
        "pt3d_quat_missing": path(2, None),
        "pt3d_no_pack": chunk(b"PT3D", int32(b"VERS", ENGINE_VERSION) + int32(b"NQUT", 2) + chunk(b"QUAT", block)),
        "pt3d_no_nqut_with_keys": path(None, block),
        "pt3d_name_unterminated": path(2, block, name=b"n" * 512),
        "pt3d_name_short": path(2, block, name=b"abc"),
        "pt3d_sped_short": chunk(b"PT3D", int32(b"PACK", 0) + chunk(b"SPED", b"\x07\x00")),
        "pt3d_missing": chunk(b"PT3X", b""),
        "evtb_name_unterminated": evtb_write(dict(box, name=b"e" * 600)),
        "evtb_short_fields": chunk(b"EVTB", int32(b"VERS", ENGINE_VERSION) + chunk(b"POS_", struct.pack("<f", 9.0)) +
                                   chunk(b"SIZE", b"") + chunk(b"ANGL", struct.pack("<2i", 4, 5))),
        "evtb_old_version_angles": evtb_write(box, 5713),
        "evtb_missing": chunk(b"EVTX", b""),
        "ligh_name_unterminated": ligh_write(dict(lamp, name=b"l" * 512)),
        "ligh_short_colour": chunk(b"LIGH", chunk(b"COLO", struct.pack("<i", 77)) + chunk(b"FLAG", b"")),
        "ligh_missing": chunk(b"LIGX", b""),
    }
    return cases


def entities_main(argv):
    mode = argv[1]
    kind = mode[:4]
    if mode.endswith("-write"):
        # KIND-write FIXTURE VERSION PACK FILE; VERSION "none": no VERS,
        # FIXTURE "null": the null record's empty chunk.
        fixture, version, pack, path = argv[2], argv[3], int(argv[4]), argv[5]
        record = None if fixture == "null" else ENTITIES[kind][0](fixture)
        v = None if version == "none" else int(version)
        if kind == "pt3d":
            data = pt3d_write(record, v if v is not None else ENGINE_VERSION, pack)
        elif kind == "evtb":
            data = evtb_write(record, v)
        else:
            data = ligh_write(record, v)
        with open(path, "wb") as f:
            f.write(data)
    elif mode.endswith("-read"):
        data = open(argv[2], "rb").read()
        print("\n".join(entity_read_lines(kind, data, int(argv[3]) if len(argv) > 3 else 0)))
    elif mode == "entity-cases":
        for name, data in sorted(entity_cases().items()):
            with open(os.path.join(argv[2], name + ".ent"), "wb") as f:
                f.write(data)
            print(name + " " + " / ".join(entity_read_lines(name[:4], data)))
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


# ---------------------------------------------------------------------------
# BASE: level databases, and MDEL: their models.
#
# A level is a dict: name, version (None: no VERS), tag (b"BASE" or b"GAME"),
# models (model dicts), actors, items (None: no ITEM list), lights, shadows,
# bitmaps, paths, graphs, boxes (the bytes of each entry's chunk), program
# (bytes, or None for no KESX), and raw overrides: counts (list tag -> the
# count stored instead of the list's length), actortag, programsize, drop
# (list tags left out).
#
# A model is a dict: name, flags, dynl, radius and height (float32 bits),
# skin (the bytes of a SKIN chunk, or None for the empty one), groups (a list
# of (name bytes, [clip, ...])), field (FIEL bytes), drop (tags left out).
# In the legacy entries of older levels (version 5974 and before) the flags
# are the old word: bit 0 the dynamic light type, the rest shifted up by one.
# ---------------------------------------------------------------------------

BASE_MODELCHUNKS = 5975    # models are model chunks from here on; older files hold legacy entries and ITEM
BASE_MATERIALS = 5640      # bitmaps are MATE chunks from here on, LMND before
BASE_OLDMODELFLAGS = 5632  # legacy model flags: bit 3 stands for bit 2 up to here
BASE_OLDLIGHTFLAGS = 4612  # light flags in the old bit layout up to here
BASE_SHORTGROUPS = 2051    # 256-byte group names up to here
BASE_GROUPS = 258          # legacy model entries hold GANI from here on
BASE_NOVERSION = 256


def _sub_unless(drop, tag, body):
    return b"" if tag in drop else chunk(tag, body)


def mdel_write(m, legacy_version=None):
    """A model chunk (MDEL), or with legacy_version the body of a legacy
    entry in that version's layout."""
    drop = m.get("drop", ())
    skin = m.get("skin") or chunk(b"SKIN")
    namesize = 256 if legacy_version is not None and legacy_version <= BASE_SHORTGROUPS else 512
    gani = i32(m.get("groupcount", len(m["groups"])))
    for name, members in m["groups"]:
        gani += (name[:namesize] + b"\0" * (namesize - len(name[:namesize]))) + i32(len(members), *members)
    field = m.get("field", chunk(b"FIEL"))
    if legacy_version is not None:
        body = (_sub_unless(drop, b"NAME", name_field(m["name"])) + _sub_unless(drop, b"FLAG", i32(m["flags"])) +
                _sub_unless(drop, b"CYLD", struct.pack("<2I", m["radius"], m["height"])) +
                (b"" if b"SKIN" in drop else skin))
        if legacy_version >= BASE_GROUPS:
            body += _sub_unless(drop, b"GANI", gani)
        return body + field
    body = (_sub_unless(drop, b"NAME", name_field(m["name"])) + _sub_unless(drop, b"FLAG", i32(m["flags"])) +
            _sub_unless(drop, b"DYNL", i32(m["dynl"])) +
            _sub_unless(drop, b"CYLD", struct.pack("<2I", m["radius"], m["height"])) +
            (b"" if b"SKIN" in drop else skin) + _sub_unless(drop, b"GANI", gani) +
            (b"" if b"FIEL" in drop else field))
    return chunk(b"MDEL", body)


def _actor_entry(a):
    d = a.get("drop", ())
    return (_sub_unless(d, b"NAME", name_field(a["name"])) + _sub_unless(d, b"CLAS", name_field(a["cls"])) +
            _sub_unless(d, b"MDEL", i32(a["model"])) + _sub_unless(d, b"POS_", struct.pack("<3I", *a["pos"])) +
            _sub_unless(d, b"ANG_", struct.pack("<3i", *a["ang"])) + (b"" if b"FIEL" in d else a.get("field", chunk(b"FIEL"))))


def _light_entry(l):
    d = l.get("drop", ())
    return (_sub_unless(d, b"NAME", name_field(l["name"])) + _sub_unless(d, b"FLAG", i32(l["flags"])) +
            _sub_unless(d, b"POS_", struct.pack("<3I", *l["pos"])) + _sub_unless(d, b"RADS", struct.pack("<I", l["radius"])) +
            _sub_unless(d, b"COLO", struct.pack("<3i", *l["colour"])) + _sub_unless(d, b"FIEL", b""))


def _shadow_entry(s):
    d = s.get("drop", ())
    return (_sub_unless(d, b"SECT", name_field(s["sector"])) + _sub_unless(d, b"SOBJ", name_field(s["object"])) +
            _sub_unless(d, b"MATE", name_field(s["material"])) + _sub_unless(d, b"REND", i32(s["render"])) +
            _sub_unless(d, b"SPOS", struct.pack("<3I", *s["pos"])) + _sub_unless(d, b"SANG", struct.pack("<3i", *s["ang"])) +
            _sub_unless(d, b"COLO", struct.pack("<4i", *s["colour"])) +
            _sub_unless(d, b"PREC", struct.pack("<I", s["precision"])) + _sub_unless(d, b"ZLIM", struct.pack("<I", s["zlimit"])))


def base_write(b):
    version = b.get("version", ENGINE_VERSION)
    legacy = version is not None and version < BASE_MODELCHUNKS or version is None
    v = BASE_NOVERSION if version is None else version
    counts, drop = b.get("counts", {}), b.get("drop", ())

    def listed(tag, entries):
        if tag in drop:
            return b""
        return chunk(tag, i32(counts.get(tag, len(entries))) + b"".join(entries))

    body = b"" if version is None else int32(b"VERS", version)
    body += chunk(b"NAME", name_field(b["name"])) + b.get("field", chunk(b"FIEL"))
    models = [mdel_write(m, v) if legacy else mdel_write(m) for m in b["models"]]
    body += listed(b"MDEL", models)
    body += listed(b.get("actortag", b"ACTR"), [_actor_entry(a) for a in b["actors"]])
    if b.get("items") is not None:
        body += listed(b"ITEM", [_actor_entry(a) for a in b["items"]])
    body += listed(b"LIGH", [_light_entry(l) for l in b["lights"]])
    body += listed(b"SHAD", [_shadow_entry(s) for s in b["shadows"]])
    body += listed(b"BITM", b["bitmaps"])
    body += listed(b"PT3D", b["paths"])
    body += listed(b"PATH", b["graphs"])
    body += listed(b"EVTB", b["boxes"])
    if b.get("program") is not None:
        body += chunk(b"KESX", i32(b.get("programsize", len(b["program"]))) + b["program"])
    return chunk(b.get("tag", b"BASE"), body)


def base_level_file(b):
    """The level as a world file: a WRLD without sectors whose USER holds the BASE."""
    return wrld_write({"name": "level world", "version": ENGINE_VERSION, "sectors": None, "user": base_write(b)})


def _bitmap_mate(name, seed, version):
    rnd = random.Random(seed)
    pal = bytes(rnd.randrange(256) for _ in range(1536))
    pic = bytes(rnd.choice([0, 0, 17, 200]) for _ in range(64 * 64 * 2))
    bitmap = lmnd(name, 64, 64, 16, pal, pic)  # a size textures keep
    return bitmap if version is None or version < BASE_MATERIALS else mate(bitmap, (2, 3, 1000, 3, 4))


def _kinf(key, value):
    """An actor sheet as the older editors stored it: a KINF chunk of one key."""
    node = i32(1) + chunk(b"KEY_", key + b"\0" * (64 - len(key))) + chunk(b"VALU", value + b"\0" * (128 - len(value)))
    return chunk(b"KINF", int32(b"VERS", ENGINE_VERSION) + int32(b"PACK", 0) + chunk(b"NODE", node))


def base_fixture(version=ENGINE_VERSION):
    """A level of every kind of entry, in the layout of the version."""
    import qx_skin_reference as sr  # it imports this module
    f = f32bits
    models = [
        {"name": b"Walker", "flags": 3, "dynl": 2, "radius": f(12.5), "height": f(60.0), "skin": sr.fixture_bytes(),
         "groups": [(b"idle", [1, 2]), (b"move", [0])]},
        {"name": b"crate", "flags": 0, "dynl": 0, "radius": f(8.0), "height": f(16.0), "skin": None, "groups": []},
    ]
    actors = [
        {"name": b"hero", "cls": b"heroclass", "model": 0, "pos": [f(1.5), f(-2.0), f(300.0)], "ang": [0, 2048, 8191]},
        {"name": b"box 1", "cls": b"", "model": 1, "pos": [f(-40.0), f(0.0), f(12.25)], "ang": [1, 2, 3]},
        {"name": b"guard", "cls": b"guardclass", "model": 0, "pos": [f(0.0), f(0.0), f(-1e4)], "ang": [-5, 0, 9000]},
    ]
    lights = [
        {"name": b"torch", "flags": 0x1D, "pos": [f(5.0), f(-50.0), f(5.0)], "radius": f(300.0), "colour": [255, 128, 0]},
        {"name": b"moon", "flags": 2, "pos": [f(0.0), f(-900.0), f(0.0)], "radius": f(5000.0), "colour": [40, 40, 90]},
    ]
    shadows = [
        {"sector": b"sector_hall", "object": b"pillar", "material": b"shadowmap", "render": 3,
         "pos": [f(1.0), f(2.0), f(3.0)], "ang": [10, 20, 30], "colour": [255, 0, 0, 128], "precision": f(3.0),
         "zlimit": f(1024.0)},
        {"sector": b"sector_yard", "object": b"tree", "material": b"", "render": 0, "pos": [f(0.0)] * 3,
         "ang": [0, 0, 8191], "colour": [0, 0, 0, 0], "precision": f(1.5), "zlimit": f(64.0)},
    ]
    return {"name": b"the test level", "version": version, "models": models, "actors": actors, "items": None,
            "lights": lights, "shadows": shadows, "bitmaps": [_bitmap_mate("sprite", 3, version)],
            "paths": [pt3d_write(pt3d_fixture("keys"))], "graphs": [path_write(path_random(4))],
            "boxes": [evtb_write(evtb_fixture("box")), evtb_write(evtb_fixture("sphere"))],
            "program": bytes(random.Random(5).randrange(256) for _ in range(37))}


def base_empty():
    return {"name": b"", "version": ENGINE_VERSION, "models": [], "actors": [], "items": None, "lights": [],
            "shadows": [], "bitmaps": [], "paths": [], "graphs": [], "boxes": [], "program": None}


def _legacy(version, **changes):
    """The fixture in an older layout (no skins: the legacy entries carry
    their flags in the old word)."""
    b = base_fixture(version)
    for m in b["models"]:
        m["skin"] = None
        m["flags"] = m["dynl"] & 1 | m["flags"] << 1
    b.update(changes)
    return b


def _model_flags(old, version):
    """The conversion of a legacy model's flag word: (dynamic light type, flags)."""
    if version <= BASE_OLDMODELFLAGS and old & 8:
        old = old & ~8 | 4
    return old & 1, old >> 1


def base_cases():
    """Every layout the reader converts, and the adversarial levels, by name."""
    f = f32bits
    cases = {"current": base_fixture(), "empty": base_empty(), "game_tag": dict(base_fixture(), tag=b"GAME")}
    for tag in (b"CHRT", b"CTUR"):
        cases["actors_" + tag.decode().lower()] = dict(base_fixture(), actortag=tag)
    kinf = base_fixture()
    kinf["actors"][0]["field"] = _kinf(b"GameEd_Field", b"7")
    kinf["actors"][1]["field"] = _kinf(b"other", b"8")
    cases["kinf_actor_fields"] = kinf
    cases["no_version"] = _legacy(None)
    cases["v5974_items"] = _legacy(5974, items=[
        {"name": b"key", "cls": b"pickup", "model": 1, "pos": [f(9.0)] * 3, "ang": [0, 0, 0]},
        {"name": b"coin", "cls": b"pickup", "model": 1, "pos": [f(-9.0)] * 3, "ang": [4, 5, 6]}])
    cases["v5639_lmnd_bitmaps"] = _legacy(5639)
    for v in (5632, 5633):
        b = _legacy(v)
        b["models"][1]["flags"] = 0x09
        cases["v%d_model_flags" % v] = b
    for v in (4612, 4613):
        cases["v%d_light_flags" % v] = _legacy(v)
    for v in (2051, 2052):
        b = _legacy(v)
        b["models"][0]["groups"][0] = (b"g" * 300, [1, 2])
        cases["v%d_group_names" % v] = b
    cases["v257_no_gani"] = _legacy(257)
    b = _legacy(258)
    b["models"][1]["drop"] = (b"GANI",)
    cases["v258_missing_gani"] = b
    b = _legacy(5974)
    b["models"][1]["drop"] = (b"NAME",)
    cases["legacy_missing_name"] = b
    # Adversarial levels.
    for tag in (b"MDEL", b"ACTR", b"LIGH", b"SHAD", b"BITM", b"PT3D", b"PATH", b"EVTB"):
        cases["count_past_" + tag.decode().lower()] = dict(base_fixture(), counts={tag: 0x7FFFFFF0})
        cases["count_negative_" + tag.decode().lower()] = dict(base_fixture(), counts={tag: -3})
    cases["kesx_size_past_chunk"] = dict(base_fixture(), programsize=1 << 30)
    cases["kesx_size_negative"] = dict(base_fixture(), programsize=-8)
    b = base_fixture()
    b["actors"][0]["model"] = -1
    b["actors"][2]["model"] = 2
    b["actors"][1]["model"] = 1 << 30
    cases["actor_model_out_of_range"] = b
    b = base_fixture()
    b["name"] = b"n" * 512
    b["actors"][0]["name"] = b"a" * 512
    b["lights"][0]["name"] = b"l" * 512
    b["models"][0]["groups"][0] = (b"g" * 512, [1])
    cases["names_unterminated"] = b
    b = base_fixture()
    b["models"][1]["drop"] = (b"GANI",)
    cases["model_chunk_missing_gani"] = b
    # An entry that lacks one sub-chunk keeps its default: it takes nothing
    # of the next entry, and the last entry is read too.
    for kind, index, tag in (("actors", 0, b"CLAS"), ("actors", 1, b"ANG_"), ("lights", 0, b"FLAG"),
                             ("lights", 0, b"COLO"), ("shadows", 0, b"SPOS"), ("shadows", 0, b"COLO")):
        b = base_fixture()
        b[kind][index]["drop"] = (tag,)
        cases["%s_missing_%s" % (kind[:-1], tag.decode().lower().strip("_"))] = b
    cases["no_base"] = None
    return cases


def _hexes(words):
    return " ".join("%08x" % (w & 0xFFFFFFFF) for w in words)


def _text(raw, size=512):
    return raw[:size - 1].split(b"\0")[0].decode("latin-1")


def base_expected(b, path):
    """What the engine reads from the level file of the case at path: the
    console lines, then the level's lines, or "null" for a level refused.

    The level's lines: "base NAME | MODELS ACTORS LIGHTS SHADOWS BITMAPS
    PATHS GRAPHS BOXES | PROGRAMSIZE", then per model "model NAME | FLAGS
    DYNL | HEIGHT RADIUS | skin|- | GROUP:CLIP,CLIP ...", per actor "actor
    NAME | CLASS | MODEL | X Y Z | AX AY AZ | FIRSTKEY|-", per light "light
    NAME | FLAGS | X Y Z | RADIUS | R G B", per shadow "shadow SECT SOBJ MATE
    | REND | X Y Z | AX AY AZ | C0 C1 C2 C3 | PREC ZLIM" (floats as the hex
    of their bits)."""
    refused = ["message qx_base_load() error: no level read from:", "message " + path, "null"]
    if b is None:
        return ["message qx_base_loadchunck() error: [BASE] not found!"] + refused
    said = []
    version = b.get("version", ENGINE_VERSION)
    if version is None:
        said.append("message qx_base_loadchunck() warning: obsolete version found, resave file!")
        version = BASE_NOVERSION
    counts = b.get("counts", {})

    def cut(tag, entries, entry_size_min=8):
        n = counts.get(tag, len(entries))
        return entries[:max(0, min(n, len(entries)))]

    models = []
    legacy = version < BASE_MODELCHUNKS
    for m in cut(b"MDEL", b["models"]):
        drop = m.get("drop", ())
        if b"NAME" in drop or (b"GANI" in drop and (not legacy or version >= BASE_GROUPS)):
            missing = "NAME" if b"NAME" in drop else "GANI"
            said.append("message qx_base_loadchunk() error: [%s] not found in [MDEL]!" % missing)
            if legacy:
                return said + refused
            continue
        dynl, flags = (m["dynl"], m["flags"]) if not legacy else _model_flags(m["flags"], version)
        namesize = 256 if legacy and version <= BASE_SHORTGROUPS else 512
        groups = [] if legacy and version < BASE_GROUPS else m["groups"]
        models.append("model %s | %d %d | %08x %08x | %s | %s" % (
            _text(m["name"]), flags, dynl, m["height"], m["radius"], "skin" if m.get("skin") else "-",
            " ".join("%s:%s" % (_text(n, namesize), ",".join(str(c) for c in cs)) for n, cs in groups)))
    if not legacy and counts.get(b"MDEL", 0) > len(b["models"]):
        said.append("message qx_base_loadchunk() warning: [MDEL] not found!")
    def read(entry, order, defaults, tag):
        """An entry as read: a sub-chunk it lacks keeps its default and is said."""
        drop = entry.get("drop", ())
        out = dict(entry)
        for sub, key in order:
            if sub in drop:
                said.append("message qx_base_loadchunck() warning: [%s] not found in [%s]!" % (sub.decode(),
                                                                                               tag.decode()))
                out[key] = defaults.get(key, 0)
        return out

    actortag = b.get("actortag", b"ACTR")
    actororder = ((b"NAME", "name"), (b"CLAS", "cls"), (b"MDEL", "model"), (b"POS_", "pos"), (b"ANG_", "ang"))
    actordefaults = {"name": b"", "cls": b"", "pos": [0, 0, 0], "ang": [0, 0, 0]}
    actors = [read(a, actororder, actordefaults, actortag) for a in cut(actortag, b["actors"])]
    if legacy and b.get("items") is not None:
        actors += [read(a, actororder, actordefaults, b"ITEM") for a in cut(b"ITEM", b["items"])]
    lines, nactors = [], 0
    for a in actors:
        if not 0 <= a["model"] < len(models):
            continue
        key = "-"
        field = a.get("field")
        if field is not None and field[:4] == b"KINF":
            key = "baseed_field" if field.find(b"GameEd_Field") >= 0 else "other"
        nactors += 1
        lines.append("actor %s | %s | %d | %s | %d %d %d | %s" % (
            _text(a["name"]), _text(a["cls"]), a["model"], _hexes(a["pos"]), *a["ang"], key))
    lightorder = ((b"NAME", "name"), (b"FLAG", "flags"), (b"POS_", "pos"), (b"RADS", "radius"), (b"COLO", "colour"))
    for l in cut(b"LIGH", b["lights"]):
        l = read(l, lightorder, {"name": b"", "pos": [0, 0, 0], "colour": [0, 0, 0]}, b"LIGH")
        flags = l["flags"]
        if version <= BASE_OLDLIGHTFLAGS:
            flags = flags & 1 | (flags & 0x1C) << 1
        lines.append("light %s | %d | %s | %08x | %d %d %d" % (_text(l["name"]), flags, _hexes(l["pos"]), l["radius"],
                                                               *l["colour"]))
    shadoworder = ((b"SECT", "sector"), (b"SOBJ", "object"), (b"MATE", "material"), (b"REND", "render"),
                   (b"SPOS", "pos"), (b"SANG", "ang"), (b"COLO", "colour"), (b"PREC", "precision"),
                   (b"ZLIM", "zlimit"))
    shadowdefaults = {"sector": b"", "object": b"", "material": b"", "render": 2, "pos": [0, 0, 0], "ang": [0, 0, 0],
                      "colour": [0, 0, 0, 0]}
    for s in cut(b"SHAD", b["shadows"]):
        s = read(s, shadoworder, shadowdefaults, b"SHAD")
        lines.append("shadow %s %s %s | %d | %s | %d %d %d | %d %d %d %d | %08x %08x" % (
            _text(s["sector"]), _text(s["object"]), _text(s["material"]), s["render"], _hexes(s["pos"]), *s["ang"],
            *s["colour"], s["precision"], s["zlimit"]))
    size = 0
    if b.get("program") is not None:
        size = max(0, min(b.get("programsize", len(b["program"])), len(b["program"])))
    head = "base %s | %d %d %d %d %d %d %d %d | %d" % (
        _text(b["name"]), len(models), nactors,
        len(cut(b"LIGH", b["lights"])), len(cut(b"SHAD", b["shadows"])), len(cut(b"BITM", b["bitmaps"])),
        len(cut(b"PT3D", b["paths"])), len(cut(b"PATH", b["graphs"])), len(cut(b"EVTB", b["boxes"])), size)
    return said + [head] + models + lines


def mdel_cases():
    """Model files: a good one, one replacing "WALKER" in another case, and
    the refused ones."""
    import qx_skin_reference as sr  # it imports this module
    f = f32bits
    good = {"name": b"Walker", "flags": 2, "dynl": 3, "radius": f(20.0), "height": f(70.0), "skin": sr.fixture_bytes(),
            "groups": [(b"idle", [2, 1]), (b"empty", [])]}
    return {
        "good": mdel_write(good),
        "upper": mdel_write(dict(good, name=b"WALKER", skin=None, groups=[(b"solo", [0])])),
        "no_name": mdel_write(dict(good, drop=(b"NAME",))),
        "no_gani": mdel_write(dict(good, name=b"walker", drop=(b"GANI",))),
        "no_mdel": chunk(b"MDEX", b""),
        "gani_count_past_chunk": mdel_write(dict(good, name=b"big", skin=None, groupcount=0x7FFFFFFF)),
        "gani_members_past_chunk": chunk(b"MDEL", chunk(b"NAME", name_field(b"cut")) +
                                         chunk(b"GANI", i32(2) + name_field(b"a") + i32(1, 0) + name_field(b"b") +
                                               i32(1000, 1))),
    }


def base_main(argv):
    mode, case, path = argv[1], argv[2], argv[3]
    if mode == "base-write":
        b = base_cases()[case]
        data = wrld_write({"name": "level world", "version": ENGINE_VERSION, "sectors": None,
                           "user": chunk(b"NOTB", b"") if b is None else base_write(b)})
        with open(path, "wb") as out:
            out.write(data)
        print("\n".join(base_expected(b, path)))
    else:
        with open(path, "wb") as out:
            out.write(mdel_cases()[case])


def main(argv):
    mode = argv[1]
    if mode in ("mate", "txch"):
        mate_main(argv)
    elif mode.startswith("scen-"):
        scen_main(argv)
    elif mode.startswith("path-"):
        path_main(argv)
    elif mode[:5] in ("pt3d-", "evtb-", "ligh-") or mode == "entity-cases":
        entities_main(argv)
    elif mode == "otre-write":
        with open(argv[3], "wb") as f:
            f.write(otre_write(otre_random(int(argv[2]))))
    elif mode == "otre-read":
        data = open(argv[2], "rb").read()
        print("\n".join(otre_lines(otre_read(data, int(argv[3]) if len(argv) > 3 else 0))))
    elif mode in ("base-write", "mdel-write"):
        base_main(argv)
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
