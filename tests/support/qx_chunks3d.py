#!/usr/bin/python3
"""Generator and reader of the 3D content's chunk formats, for the tests.

Written from the format descriptions with struct, on the tree walk of
qx_chunk_check.py; packed pictures are made with qx_crunch_reference.py and
unpacked here. Every size and offset is checked; a violation raises
qx_chunk_check.CheckError.

Usage:
  qx_chunks3d.py mate FILE [START]   prints the material of a MATE chunk
  qx_chunks3d.py txch FILE           prints a texture cache file
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qx_chunk_check as cc  # noqa: E402
import qx_crunch_reference as crunch  # noqa: E402

VERSION = 5977
CheckError = cc.CheckError


def chunk(tag, payload=b""):
    return tag + struct.pack("<i", 8 + len(payload)) + payload


def int32(tag, value):
    return chunk(tag, struct.pack("<i", value))


def text512(text):
    raw = text.encode("latin-1")[:511]
    return raw + b"\0" * (512 - len(raw))


def children(data, parent):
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
    kids = children(data, c)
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
    kids = children(data, m)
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
    kids = children(data, t)
    alph = optional(kids, b"ALPH")
    out = {"version": word(data, cc.find(kids, b"VERS")), "alpha": word(data, alph) if alph else None,
           "btch": []}
    for c in kids:
        if c[0].upper() != b"BTCH":
            continue
        inner = children(data, c)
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


def main(argv):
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


if __name__ == "__main__":
    try:
        main(sys.argv)
    except (CheckError, struct.error, IndexError, ValueError) as e:
        print("error: %s" % e)
        sys.exit(1)
