#!/usr/bin/python3
"""Independent writer and reader of the content tools' files, for the tests.

Usage:
  qx_builder_chunks.py grnd-write FIXTURE PATH
      Writes the named terrain generator file (FIXTURE: full, bare).
  qx_builder_chunks.py grnd-read PATH
      Checks a GRND file's layout and prints its content, one fact a line:
      "version N", "picture TAG none|NAME WxH BPP pack P crc C",
      "textures none|N", "texture K ...", "models none|N",
      "model K | instances anglemax flag anglestep radiusbits | scene NAME|none",
      or "message TEXT" when the file is refused.
  qx_builder_chunks.py grnd-cases DIR
      Writes the malformed files into DIR (NAME.grnd) and prints one line per
      file: its name and what the reader makes of it ("/" between lines).
  qx_builder_chunks.py wbui-write FIXTURE PATH
      Writes the named world builder file (FIXTURE: full, v4614, v5000,
      v5375, v4863, novers, nogrid).
  qx_builder_chunks.py wbui-read PATH
      Checks a WBUI file's layout and prints the grid it loads to, one fact a
      line: "version N", "flags F", "pos X Y Z", "grid X Y SIZEBITS",
      "block I W0 .. W88" (the 89 values in file order, converted),
      "bitmaps N", "bitmap K ...", "models N", "model K NAME|none",
      "instances N", "instance K NAME MODEL XBITS YBITS ZBITS AX AY AZ",
      "lights N", "light K NAME FLAGS XBITS YBITS ZBITS RBITS R G B", or
      "message TEXT" lines.
  qx_builder_chunks.py wbui-cases DIR
      The malformed world builder files, as grnd-cases.

GRND layout: "GRND" size, "VERS" 12 version, then "BHGH", "BGRD", "BHCL",
"BGCL" each holding one LMND chunk (an 8-byte empty one for no picture),
"TXTU" int32 count and the LMND chunks, "MDEL" int32 count and per model a
28-byte "PARA" (four int32 and a float32) followed by the model's SCEN when
it has a scene. A count is refused below 0 or above the bytes left / 8. A
model's SCEN is taken only where its PARA ended (or where its search began
without one), so a model saved without a scene keeps none.
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qx_chunks3d as c3  # noqa: E402

cc = c3.cc
CheckError = c3.CheckError
PICTURES = (b"BHGH", b"BGRD", b"BHCL", b"BGCL")
NOT_FOUND = "qx_groundgenerator_loadchunck() error: [GRND] not found!"
CORRUPT = "qx_groundgenerator_loadchunck() error: [GRND] corrupt!"


def picture24(name, sizex, sizey, seed):
    """A 24-bit LMND chunk of a picture made from the seed."""
    picture = bytes((x * 7 + y * 13 + seed * 29 + k) & 255 for y in range(sizey) for x in range(sizex)
                    for k in range(3))
    return c3.lmnd(name, sizex, sizey, 24, bytes(1536), picture)


def grnd_write(g):
    """g: pictures (4 LMND chunks or None), textures (None or LMND chunks),
    models (None or (para tuple, SCEN chunk or None)), counts to override."""
    body = c3.int32(b"VERS", g.get("version", c3.ENGINE_VERSION))
    for tag, pic in zip(PICTURES, g["pictures"]):
        body += c3.chunk(tag, pic if pic is not None else c3.chunk(b"LMND"))
    textures = g["textures"] or []
    body += c3.chunk(b"TXTU", c3.i32(g.get("txtu", len(textures))) + b"".join(textures))
    models = b""
    for para, scen in g["models"]:
        models += c3.chunk(b"PARA", struct.pack("<4if", *para)) + (scen or b"")
    body += c3.chunk(b"MDEL", c3.i32(g.get("mdel", len(g["models"]))) + models)
    return c3.chunk(b"GRND", body)


def scene(name):
    s = c3.scen_fixture("common")
    s["name"] = name.encode() if isinstance(s["name"], bytes) else name
    return c3.scen_write(c3.scen_stored(s, c3.ENGINE_VERSION), c3.ENGINE_VERSION, 0)


def grnd_fixture(name):
    if name == "bare":
        return {"pictures": [picture24("h", 16, 16, 1), None, None, None], "textures": None, "models": []}
    if name == "full":
        return {"pictures": [picture24("height", 32, 16, 1), picture24("ground", 1024, 512, 2),
                             picture24("hceil", 32, 16, 3), None],
                "textures": [picture24("detail0", 16, 16, 4), picture24("detail1", 32, 32, 5)],
                "models": [((500, 808, 2, 904, 25.0), scene("first")), ((7, 1, 0, 2, 2.5), None),
                           ((3, 4, 1, 5, 0.75), scene("third"))]}
    raise CheckError("unknown fixture " + name)


def describe(data, c):
    if c[2] == 8:
        return "none"
    b = c3.read_lmnd(data, c)
    return "%s crc %08x" % (c3.describe_bitmap(b), zlib.crc32(b["picture"]))


def describe_read(data, c):
    """describe, or None for an LMND chunk (or none) that holds no picture
    the reader takes: the file is damaged."""
    if c is None:
        return None
    try:
        return describe(data, c)
    except CheckError:
        return None


def _count(data, c):
    (n,) = struct.unpack_from("<i", data, c[1] + 8)
    return n, c[2] - 12


def grnd_read(data, start=0):
    """The lines of the first GRND chunk from start."""
    top = c3.tree(data, start)
    grnd = c3.first(top, b"GRND")
    if grnd is None:
        return ["message " + NOT_FOUND]
    kids = c3.children(data, grnd)
    out = []
    vers = c3.first(kids, b"VERS")
    if vers is not None:
        out.append("version %d" % c3.word(data, vers))
    for tag in PICTURES:
        c = c3.first(kids, tag)
        if c is None:
            out.append("picture %s none" % tag.decode())
            continue
        shown = describe_read(data, c3.first(c3.children(data, c), b"LMND"))
        if shown is None:
            return ["message " + CORRUPT]
        out.append("picture %s %s" % (tag.decode(), shown))
    txtu = c3.first(kids, b"TXTU")
    if txtu is not None:
        n, left = _count(data, txtu)
        if n < 0 or n > left // 8:
            return ["message " + CORRUPT]
        lmnds = [k for k in qx_walk(data, txtu[1] + 12, txtu[1] + txtu[2]) if k[0].upper() == b"LMND"]
        out.append("textures %s" % (n if n else "none"))
        for k in range(n):
            shown = describe_read(data, lmnds[k] if k < len(lmnds) else None)
            if shown is None:
                return ["message " + CORRUPT]
            out.append("texture %d %s" % (k, shown))
    else:
        out.append("textures none")
    mdel = c3.first(kids, b"MDEL")
    if mdel is None:
        out.append("models none")
        return out
    n, left = _count(data, mdel)
    if n < 0 or n > left // 8:
        return ["message " + CORRUPT]
    out.append("models %d" % n)
    subs = qx_walk(data, mdel[1] + 12, mdel[1] + mdel[2])
    at = 0
    for k in range(n):
        para = (0, 0, 0, 0, 0.0)
        for j in range(at, len(subs)):
            if subs[j][0].upper() == b"PARA":
                if subs[j][2] - 8 < 20:
                    return ["message " + CORRUPT]
                para = struct.unpack_from("<4if", data, subs[j][1] + 8)
                at = j + 1
                break
        name = "none"
        if at < len(subs) and subs[at][0].upper() == b"SCEN":
            s = c3.scen_read(data, subs[at][1])
            name = s["name"].decode("latin-1") if isinstance(s["name"], bytes) else s["name"]
            at += 1
        out.append("model %d | %d %d %d %d %08x | scene %s" % (k, para[0], para[1], para[2], para[3],
                                                                 c3.f32bits(para[4]), name))
    return out


def qx_walk(data, start, end):
    return cc.walk(data, start, end, 1, [])


def grnd_cases():
    full = grnd_fixture("full")
    cases = {}
    cases["nogrnd"] = c3.chunk(b"GRNX", c3.int32(b"VERS", 1))
    cases["hugetextures"] = grnd_write(dict(full, txtu=0x7FFFFFFF))
    cases["negativetextures"] = grnd_write(dict(full, txtu=-1))
    cases["hugemodels"] = grnd_write(dict(full, mdel=100000))
    cases["negativemodels"] = grnd_write(dict(full, mdel=-5))
    cases["nomdel"] = c3.chunk(b"GRND", c3.int32(b"VERS", 5977) + c3.chunk(b"BHGH", c3.chunk(b"LMND")))
    # Damaged inside: what the counts let through but does not read.
    garbage = c3.chunk(b"LMND", b"not a picture")
    cases["badpicture"] = grnd_write(dict(full, pictures=[full["pictures"][0], garbage, None, None]))
    cases["badtexture"] = grnd_write(dict(full, textures=[full["textures"][0], garbage]))
    cases["fewertextures"] = grnd_write(dict(full, txtu=3))
    cases["shortpara"] = c3.chunk(b"GRND", c3.int32(b"VERS", 5977) +
                                  c3.chunk(b"MDEL", c3.i32(1) + c3.chunk(b"PARA", struct.pack("<2i", 7, 1))))
    return cases


# ---- WBUI: the world builder's grid ----
#
# "WBUI" holds VERS, FLAG, POS_ (3 int32), GRID (int32 x, int32 y, float32
# size), BLOC (89 int32 per block, no count), BITM (count, LMND chunks),
# MDEL (count, SCEN chunks), INST (count, then NAME 512, MODL, POS_ 3 float32,
# ANG_ 3 int32 per instance), LIGH (count, then NAME, FLAG, POS_, RADS, COLO 3
# int32 per light). A block is flags, ceilprim, ceilheight, the ceiling and
# ceiling-wall surfaces, floorprim, floorheight, the floor and floor-wall
# surfaces, sector, portal, portalsize, collisionid, then per model slot
# index, x, y, z, ax, ay, az. A surface is nbchannel, 4 textures, 4 shaders,
# 4 colours.
WBUI_NOT_FOUND = "qx_wbuilder_loadchunck() error: [WBUI] not found!"
WBUI_CORRUPT = "qx_wbuilder_loadchunck() error: [WBUI] corrupt!"
BLOC_CORRUPT = "qx_wbuilder_loadchunck() error: [BLOC] corrupt!"
MAXBLOCKS = 1048576
OLD_SHADERS = (2, 3, 4, 7, 8, 9, 12, 13, 14, 18, 18, 19, 20, 21, 25, 25, 16, 19)
MIDDLE_SHADERS = (0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23, 25, 26, 27, 28, 29,
                  30, 27, 31, 32, 33, 34, 35, 32)
SURFACES = (3, 16, 31, 44)  # where the four surfaces start in a block


def shader_of(s, version):
    if version >= 5976:
        return s
    table = OLD_SHADERS if version <= 4614 else MIDDLE_SHADERS
    return table[s] if 0 <= s < len(table) else 12


def convert_block(w, version):
    """The 89 stored values as the engine holds them after loading."""
    w = list(w)
    if version <= 5375:
        w[0] &= ~(0x400 | 0x800 | 0x2000 | 0x4000)
    for base in SURFACES:
        for k in range(4):
            w[base + 5 + k] = shader_of(w[base + 5 + k], version)
            colour = (w[base + 9 + k] & 0xFFFFFFFF) | 0x00FFFFFF
            if k == 0 and version <= 4863:
                colour = 0xFFFFFFFF
            w[base + 9 + k] = struct.unpack("<i", struct.pack("<I", colour))[0]
    return w


def check_block(w, nbbitmap, nbmodel):
    """The reference check run after a load."""
    for base in SURFACES:
        for k in range(4):
            if w[base + 1 + k] < 0 or w[base + 1 + k] >= nbbitmap:
                w[base + 1 + k] = 0
    for k in range(4):
        at = 61 + 7 * k
        if w[at] < -1 or w[at] >= nbmodel:
            w[at] = -1
    return w


def fresh_block():
    surface = [1, 0, 0, 0, 0, 19, 19, 19, 19, -1, -1, -1, -1]
    slots = []
    for _ in range(4):
        slots += [-1, 0, 0, 0, 0, 0, 0]
    return [0, 0, 0] + surface * 2 + [0, 0] + surface * 2 + [0, 0, 0, 1] + slots


def wbui_fixture(name):
    blocks = []
    for i in range(6):
        b = fresh_block()
        b[0] = 0x1003 | (0x4C00 if i % 2 else 0x20)
        b[1], b[2] = i % 5, 8 + i
        b[29], b[30] = (i + 2) % 5, i
        b[57], b[58], b[59], b[60] = i % 3, (i % 4) + 1, i, 1 + i
        for base in SURFACES:
            b[base] = 1 + (i + base) % 4
            for k in range(4):
                b[base + 1 + k] = (i + k + base) % 3 - (1 if (i + k) == 5 else 0)
                b[base + 5 + k] = (i * 7 + k * 5 + base) % 40 - 2
                b[base + 9 + k] = struct.unpack("<i", struct.pack("<I", ((17 * (i + k) + base) & 255) << 24 |
                                                                     0x123456))[0]
        b[61], b[62], b[63], b[64], b[65], b[66], b[67] = i % 3 - 1, 10 * i, -20, 30, 100, 200, 8191
        b[68] = 5 if i == 4 else -1
        blocks.append(b)
    g = {"version": 5977, "flags": 0x41, "pos": (100, -200, 300), "grid": (2, 3, 256.0), "blocks": blocks,
         "bitmaps": [picture24("wall", 32, 32, 1), picture24("floor", 64, 32, 2)],
         "models": [scene("first"), scene("second")],
         "instances": [("door", 1, (1.5, -2.0, 3.25), (0, 2048, 8191)), ("lamp", 0, (0.0, 0.0, -7.5), (1, 2, 3)),
                       ("ghost", 2, (9.0, 9.0, 9.0), (0, 0, 0))],
         "lights": [("sun", 3, (1.0, 2.0, 3.0), 500.0, (255, 128, 0)), ("moon", 0, (-4.0, 5.0, -6.0), 2.5,
                                                                        (1, 2, 3))]}
    versions = {"v4614": 4614, "v5000": 5000, "v5375": 5375, "v4863": 4863, "novers": None}
    if name == "full":
        return g
    if name in versions:
        g["version"] = versions[name]
        return g
    if name == "nogrid":
        return dict(g, grid=None, blocks=[])
    raise CheckError("unknown fixture " + name)


def wbui_write(g):
    body = b""
    if g.get("version") is not None:
        body += c3.int32(b"VERS", g["version"])
    body += c3.int32(b"FLAG", g["flags"]) + c3.chunk(b"POS_", c3.i32(*g["pos"]))
    if g.get("grid") is not None:
        body += c3.chunk(b"GRID", struct.pack("<iif", *g["grid"]))
    body += c3.chunk(b"BLOC", g.get("bloc", b"".join(c3.i32(*b) for b in g["blocks"])))
    body += c3.chunk(b"BITM", c3.i32(g.get("bitm", len(g["bitmaps"]))) + b"".join(g["bitmaps"]))
    body += c3.chunk(b"MDEL", c3.i32(g.get("mdel", len(g["models"]))) + b"".join(g["models"]))
    inst = c3.i32(g.get("inst", len(g["instances"])))
    for name, model, pos, ang in g["instances"]:
        inst += (c3.chunk(b"NAME", g.get("rawname", c3.text512(name))) + c3.int32(b"MODL", model) +
                 c3.chunk(b"POS_", struct.pack("<3f", *pos)) + c3.chunk(b"ANG_", c3.i32(*ang)))
    body += c3.chunk(b"INST", inst)
    ligh = c3.i32(g.get("ligh", len(g["lights"])))
    for name, flags, pos, radius, colour in g["lights"]:
        ligh += (c3.chunk(b"NAME", c3.text512(name)) + c3.int32(b"FLAG", flags) +
                 c3.chunk(b"POS_", struct.pack("<3f", *pos)) + c3.chunk(b"RADS", struct.pack("<f", radius)) +
                 c3.chunk(b"COLO", c3.i32(*colour)))
    body += c3.chunk(b"LIGH", ligh)
    return c3.chunk(b"WBUI", body)


def _text(data, c):
    raw = data[c[1] + 8:c[1] + c[2]][:511]
    return raw.split(b"\0")[0].decode("latin-1")


def _items(data, c, tags, n):
    """n items of the tags, each tag looked up after the last one found."""
    subs = qx_walk(data, c[1] + 12, c[1] + c[2])
    at, items = 0, []
    for _ in range(n):
        item = {}
        for tag in tags:
            for j in range(at, len(subs)):
                if subs[j][0].upper() == tag:
                    item[tag] = subs[j]
                    at = j + 1
                    break
        items.append(item)
    return items


def _listcount(data, c):
    (n,) = struct.unpack_from("<i", data, c[1] + 8)
    return n if 0 <= n <= (c[2] - 12) // 8 else -1


def wbui_read(data, start=0):
    """The lines of the grid the first WBUI chunk from start loads to."""
    wbui = c3.first(c3.tree(data, start), b"WBUI")
    if wbui is None:
        return ["message " + WBUI_NOT_FOUND]
    kids = c3.children(data, wbui)
    version = c3.word(data, c3.first(kids, b"VERS")) if c3.first(kids, b"VERS") else 0
    flags = c3.word(data, c3.first(kids, b"FLAG")) if c3.first(kids, b"FLAG") else 0
    pos = struct.unpack_from("<3i", data, c3.first(kids, b"POS_")[1] + 8) if c3.first(kids, b"POS_") else (0, 0, 0)
    grid = (0, 0, 0.0)
    if c3.first(kids, b"GRID") is not None:
        grid = struct.unpack_from("<iif", data, c3.first(kids, b"GRID")[1] + 8)
    x, y = grid[0], grid[1]
    if x < 0 or y < 0 or x * y > MAXBLOCKS:
        return ["message " + WBUI_CORRUPT]
    messages, blocks = [], []
    bloc = c3.first(kids, b"BLOC")
    if x * y and bloc is not None and bloc[2] - 8 != 356 * x * y:
        messages.append("message " + BLOC_CORRUPT)
        x = y = 0
    elif x * y:
        for i in range(x * y):
            w = struct.unpack_from("<89i", data, bloc[1] + 8 + 356 * i) if bloc else (0,) * 89
            blocks.append(convert_block(w, version) if bloc else list(w))
    lists = {}
    for tag in (b"BITM", b"MDEL", b"INST", b"LIGH"):
        c = c3.first(kids, tag)
        if c is not None and _listcount(data, c) < 0:
            return ["message " + WBUI_CORRUPT]
        lists[tag] = c
    bitmaps, models = [], []
    if lists[b"BITM"] is not None:
        found = [k for k in qx_walk(data, lists[b"BITM"][1] + 12, lists[b"BITM"][1] + lists[b"BITM"][2])
                 if k[0].upper() == b"LMND"]
        n = _listcount(data, lists[b"BITM"])
        bitmaps = [describe(data, found[k]) if k < len(found) else "none" for k in range(n)]
    if lists[b"MDEL"] is not None:
        found = [k for k in qx_walk(data, lists[b"MDEL"][1] + 12, lists[b"MDEL"][1] + lists[b"MDEL"][2])
                 if k[0].upper() == b"SCEN"]
        n = _listcount(data, lists[b"MDEL"])
        for k in range(n):
            name = "none"
            if k < len(found) and found[k][2] > 8:
                s = c3.scen_read(data, found[k][1])
                name = s["name"].decode("latin-1") if isinstance(s["name"], bytes) else s["name"]
            models.append(name)
    instances, lights = [], []
    if lists[b"INST"] is not None:
        for item in _items(data, lists[b"INST"], (b"NAME", b"MODL", b"POS_", b"ANG_"),
                           _listcount(data, lists[b"INST"])):
            name = _text(data, item[b"NAME"]) if b"NAME" in item else ""
            model = c3.word(data, item[b"MODL"]) if b"MODL" in item else 0
            p = struct.unpack_from("<3f", data, item[b"POS_"][1] + 8) if b"POS_" in item else (0.0,) * 3
            a = struct.unpack_from("<3i", data, item[b"ANG_"][1] + 8) if b"ANG_" in item else (0,) * 3
            if 0 <= model < len(models):
                instances.append("%s %d %08x %08x %08x %d %d %d" % ((name, model) + tuple(c3.f32bits(v) for v in p)
                                                                    + tuple(a)))
    if lists[b"LIGH"] is not None:
        for item in _items(data, lists[b"LIGH"], (b"NAME", b"FLAG", b"POS_", b"RADS", b"COLO"),
                           _listcount(data, lists[b"LIGH"])):
            name = _text(data, item[b"NAME"]) if b"NAME" in item else ""
            flag = c3.word(data, item[b"FLAG"]) if b"FLAG" in item else 0
            p = struct.unpack_from("<3f", data, item[b"POS_"][1] + 8) if b"POS_" in item else (0.0,) * 3
            r = struct.unpack_from("<f", data, item[b"RADS"][1] + 8)[0] if b"RADS" in item else 0.0
            col = struct.unpack_from("<3i", data, item[b"COLO"][1] + 8) if b"COLO" in item else (0,) * 3
            lights.append("%s %d %08x %08x %08x %08x %d %d %d" % ((name, flag) + tuple(c3.f32bits(v) for v in p) +
                                                               (c3.f32bits(r),) + tuple(col)))
    out = messages + ["version %d" % version, "flags %d" % flags, "pos %d %d %d" % tuple(pos),
                      "grid %d %d %08x" % (x, y, c3.f32bits(grid[2]))]
    for i, w in enumerate(blocks):
        out.append("block %d %s" % (i, " ".join(str(v) for v in check_block(w, len(bitmaps), len(models)))))
    out.append("bitmaps %d" % len(bitmaps))
    out += ["bitmap %d %s" % (k, b) for k, b in enumerate(bitmaps)]
    out.append("models %d" % len(models))
    out += ["model %d %s" % (k, m) for k, m in enumerate(models)]
    out.append("instances %d" % len(instances))
    out += ["instance %d %s" % (k, t) for k, t in enumerate(instances)]
    out.append("lights %d" % len(lights))
    out += ["light %d %s" % (k, t) for k, t in enumerate(lights)]
    return out


def wbui_cases():
    full = wbui_fixture("full")
    cases = {}
    cases["nowbui"] = c3.chunk(b"WBUX", c3.int32(b"VERS", 1))
    cases["shortbloc"] = wbui_write(dict(full, bloc=b"".join(c3.i32(*b) for b in full["blocks"])[:-4]))
    cases["hugegrid"] = wbui_write(dict(full, grid=(65536, 65536, 1.0)))
    cases["negativegrid"] = wbui_write(dict(full, grid=(-2, -3, 1.0)))
    cases["hugebitmaps"] = wbui_write(dict(full, bitm=0x7FFFFFFF))
    cases["negativemodels"] = wbui_write(dict(full, mdel=-1))
    cases["hugeinstances"] = wbui_write(dict(full, inst=100000))
    cases["hugelights"] = wbui_write(dict(full, ligh=0x40000000))
    cases["unterminated"] = wbui_write(dict(full, rawname=b"x" * 512))
    return cases


def main(argv):
    mode = argv[1]
    if mode == "grnd-write":
        with open(argv[3], "wb") as f:
            f.write(grnd_write(grnd_fixture(argv[2])))
    elif mode == "grnd-read":
        print("\n".join(grnd_read(open(argv[2], "rb").read())))
    elif mode == "grnd-cases":
        for name, data in sorted(grnd_cases().items()):
            with open(os.path.join(argv[2], name + ".grnd"), "wb") as f:
                f.write(data)
            print(name + " " + " / ".join(grnd_read(data)))
    elif mode == "wbui-write":
        with open(argv[3], "wb") as f:
            f.write(wbui_write(wbui_fixture(argv[2])))
    elif mode == "wbui-read":
        print("\n".join(wbui_read(open(argv[2], "rb").read())))
    elif mode == "wbui-cases":
        for name, data in sorted(wbui_cases().items()):
            with open(os.path.join(argv[2], name + ".wbr"), "wb") as f:
                f.write(data)
            print(name + " " + " / ".join(wbui_read(data)))
    else:
        raise CheckError("unknown mode " + mode)


if __name__ == "__main__":
    try:
        main(sys.argv)
    except (CheckError, struct.error, IndexError, ValueError) as e:
        print("error: %s" % e)
        sys.exit(1)
