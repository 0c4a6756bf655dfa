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
        inner = c3.children(data, c) if c is not None else []
        out.append("picture %s %s" % (tag.decode(), describe(data, inner[0]) if inner else "none"))
    txtu = c3.first(kids, b"TXTU")
    if txtu is not None:
        n, left = _count(data, txtu)
        if n < 0 or n > left // 8:
            return ["message " + CORRUPT]
        lmnds = [k for k in qx_walk(data, txtu[1] + 12, txtu[1] + txtu[2]) if k[0].upper() == b"LMND"]
        out.append("textures %s" % (n if n else "none"))
        for k in range(n):
            out.append("texture %d %s" % (k, describe(data, lmnds[k]) if k < len(lmnds) else "none"))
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
    else:
        raise CheckError("unknown mode " + mode)


if __name__ == "__main__":
    try:
        main(sys.argv)
    except (CheckError, struct.error, IndexError, ValueError) as e:
        print("error: %s" % e)
        sys.exit(1)
