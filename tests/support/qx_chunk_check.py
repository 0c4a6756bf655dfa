#!/usr/bin/python3
"""Independent reader of the engine's chunk formats, for the tests.

Usage:
  qx_chunk_check.py tree FILE [START] [--nest TAG,TAG...]
      Walks the chunk tree from START (default 0) to the end of the file and
      prints one line per chunk: indentation, tag, absolute offset, size.
      Chunks whose tags are in the nest set (FVRT and SARR by default, plus
      --nest) are walked as containers of further chunks.
  qx_chunk_check.py sarr FILE [START]
      Checks every SARR chunk of the tree (records, text offsets, CRCs of the
      case-folded texts, bucket chains, duplicate chains) and prints its
      name and entries.
  qx_chunk_check.py fvrt FILE [START]
      Checks a container (START -1: read from the file's last four bytes) and
      prints its version and each member with size, offset and CRC.
  qx_chunk_check.py pakf FILE
      Checks a packed file's header and prints name, method and sizes.
  qx_chunk_check.py kpch FILE
      Reads a precompiled header (one KPCH chunk of VERS and the table
      chunks) and prints its version and one line per table entry, every
      field separated by "|".

Every size, nesting and offset is checked; any violation prints "error: ..."
and exits with status 1. CRCs are the engine's: zlib.crc32(d, 0xFFFFFFFF)
^ 0xFFFFFFFF (reflected, start 0, no final inversion).
"""
import struct
import sys
import zlib

NEST = {b"FVRT", b"SARR"}


class CheckError(Exception):
    pass


def engine_crc(data):
    return zlib.crc32(data, 0xFFFFFFFF) ^ 0xFFFFFFFF


def fold(data):
    return bytes(c + 32 if 65 <= c <= 90 else c for c in data)


def walk(data, start, end, depth, out):
    """Parses sibling chunks in data[start:end]; returns (tag, offset, size,
    children) tuples and appends printable lines to out."""
    chunks = []
    at = start
    while at < end:
        if at + 8 > end:
            raise CheckError("%d stray bytes at %d" % (end - at, at))
        tag = data[at:at + 4]
        (size,) = struct.unpack_from("<i", data, at + 4)
        if size < 8 or at + size > end:
            raise CheckError("chunk %r at %d has size %d outside its parent (end %d)" % (tag, at, size, end))
        out.append("%s%s %d %d" % ("  " * depth, tag.decode("latin-1"), at, size))
        children = walk(data, at + 8, at + size, depth + 1, out) if tag.upper() in NEST else []
        chunks.append((tag, at, size, children))
        at += size
    return chunks


def find(chunks, tag):
    for c in chunks:
        if c[0].upper() == tag:
            return c
    raise CheckError("missing chunk %r" % tag)


def payload(data, chunk):
    return data[chunk[1] + 8:chunk[1] + chunk[2]]


def check_sarr(data, sarr, lines):
    kids = sarr[3]
    (version,) = struct.unpack("<i", payload(data, find(kids, b"VERS")))
    name = payload(data, find(kids, b"NAME"))
    if len(name) != 512:
        raise CheckError("NAME holds %d bytes" % len(name))
    text = payload(data, find(kids, b"TEXT"))
    tbuf = payload(data, find(kids, b"TBUF"))
    hcrc = payload(data, find(kids, b"HCRC"))
    if version < 5974:
        raise CheckError("writer stamped old version %d" % version)
    (n,) = struct.unpack_from("<i", text, 0)
    if n < 0 or len(text) != 4 + 32 * n:
        raise CheckError("TEXT holds %d bytes for %d entries" % (len(text), n))
    if len(hcrc) != 4096:
        raise CheckError("HCRC holds %d bytes" % len(hcrc))
    heads = struct.unpack("<1024i", hcrc)
    recs = [struct.unpack_from("<8i", text, 4 + 32 * i) for i in range(n)]
    texts = []
    for i, (off, pd, nd, crc, pb, nb, value, ident) in enumerate(recs):
        if off < 0 or off >= len(tbuf) or tbuf.find(b"\0", off) < 0:
            raise CheckError("entry %d text offset %d outside TBUF" % (i, off))
        t = tbuf[off:tbuf.index(b"\0", off)]
        texts.append(t)
        if crc & 0xFFFFFFFF != engine_crc(fold(t)):
            raise CheckError("entry %d CRC %08x, expected %08x" % (i, crc & 0xFFFFFFFF, engine_crc(fold(t))))
        for link in (pd, nd, pb, nb):
            if link < -1 or link >= n:
                raise CheckError("entry %d link %d out of range" % (i, link))
        if nd >= 0 and (recs[nd][1] != i or recs[nd][0] != off):
            raise CheckError("duplicate chain broken after entry %d" % i)
    # Every entry sits in exactly the bucket chain its CRC names.
    seen = set()
    for b, head in enumerate(heads):
        prev, at = -1, head
        while at != -1:
            if at < 0 or at >= n or at in seen:
                raise CheckError("bucket %d chain broken at %d" % (b, at))
            if recs[at][3] & 1023 != b or recs[at][4] != prev:
                raise CheckError("entry %d misplaced in bucket %d" % (at, b))
            seen.add(at)
            prev, at = at, recs[at][5]
    if len(seen) != n:
        raise CheckError("%d entries missing from the buckets" % (n - len(seen)))
    lines.append("sarr %s %d" % (name.split(b"\0")[0].decode("latin-1"), n))
    for i, (off, pd, nd, crc, pb, nb, value, ident) in enumerate(recs):
        lines.append("%d %s %d %d %d %d" % (i, texts[i].decode("latin-1"), value, ident, pd, nd))
    return recs, texts


def sarr_all(chunks, data, lines):
    for c in chunks:
        if c[0].upper() == b"SARR":
            check_sarr(data, c, lines)
        sarr_all(c[3], data, lines)


class Fields:
    """Little-endian int32 fields and length-prefixed texts of one payload."""

    def __init__(self, data):
        self.data, self.at = data, 0

    def word(self):
        (v,) = struct.unpack_from("<i", self.data, self.at)
        self.at += 4
        return v

    def text(self):
        n = self.word()
        if n < 1 or n > 512 or self.at + n > len(self.data) or self.data[self.at + n - 1] != 0:
            raise CheckError("text of %d bytes at %d" % (n, self.at))
        t = self.data[self.at:self.at + n - 1].split(b"\0")[0].decode("latin-1")
        self.at += n
        return t

    def done(self, tag):
        if self.at != len(self.data):
            raise CheckError("%d bytes left in %s" % (len(self.data) - self.at, tag))


def kpch(data, lines):
    top = walk(data, 0, len(data), 0, [])
    pch = [c for c in top if c[0].upper() == b"KPCH"]
    if not pch:
        raise CheckError("no KPCH chunk")
    kids = walk(data, pch[0][1] + 8, pch[0][1] + pch[0][2], 1, [])
    (version,) = struct.unpack("<i", payload(data, find(kids, b"VERS")))
    lines.append("VERS|%d" % version)
    tables = {c[0].upper(): Fields(payload(data, c)) for c in kids}
    for tag in (b"DEFI", b"TMPL", b"CONS", b"FUNC", b"TYPE", b"CLST", b"CLSL"):
        f = tables.get(tag)
        if f is None:
            continue
        name = tag.decode()
        for _ in range(f.word()):
            if tag in (b"DEFI", b"CLST"):
                row = [f.text(), f.text()]
            elif tag in (b"CONS", b"CLSL"):
                row = [f.text(), f.word()]
            elif tag == b"TMPL":
                row = [f.text(), f.text(), f.word()]
                row += [f.text() for _ in range(f.word())]
            elif tag == b"FUNC":
                row = [f.word(), f.text(), f.text()]
                row += ["%d/%d" % (f.word(), f.word()) for _ in range(f.word())]
            else:
                if version < 5973:
                    raise CheckError("old TYPE layout of version %d" % version)
                row = [f.text(), f.word()]
                for _ in range(f.word()):
                    row.append("%s/%d/%d/%d" % (f.text(), f.word(), f.word(), f.word()))
            lines.append("|".join([name] + [str(v) for v in row]))
        f.done(name)


def main(argv):
    args = [a for a in argv[1:]]
    if "--nest" in args:
        i = args.index("--nest")
        NEST.update(t.encode("latin-1").upper() for t in args[i + 1].split(","))
        del args[i:i + 2]
    mode, path = args[0], args[1]
    start = int(args[2]) if len(args) > 2 else 0
    data = open(path, "rb").read()
    lines = []
    if mode == "tree":
        walk(data, start, len(data), 0, lines)
    elif mode == "sarr":
        sarr_all(walk(data, start, len(data), 0, []), data, lines)
    elif mode == "fvrt":
        end = len(data)
        if start == -1:
            (start,) = struct.unpack_from("<i", data, len(data) - 4)
            end = len(data) - 4
        top = walk(data, start, end, 0, [])
        if len(top) != 1 or top[0][0] != b"FVRT":
            raise CheckError("not one FVRT chunk")
        kids = top[0][3]
        (version,) = struct.unpack("<i", payload(data, find(kids, b"VERS")))
        fil = find(kids, b"FILE")
        recs, texts = check_sarr(data, find(kids, b"SARR"), [])
        lines.append("fvrt %d %d" % (version, len(recs)))
        for i, r in enumerate(recs):
            size, off = r[6], r[7]
            first, last = start + off, start + off + size
            if size < 0 or first < fil[1] + 8 or last > fil[1] + fil[2]:
                raise CheckError("member %d (%d bytes at %d) outside FILE" % (i, size, off))
            lines.append("%s %d %d %08x" % (texts[i].decode("latin-1"), size, off, engine_crc(data[first:last])))
    elif mode == "pakf":
        if len(data) < 36 or data[:4] != b"PAKF":
            raise CheckError("no PAKF header")
        total, = struct.unpack_from("<i", data, 4)
        name = data[8:24]
        method, packed, unpacked = struct.unpack_from("<3i", data, 24)
        if name[15] != 0 or total != packed + 36 or len(data) != total or unpacked < 0:
            raise CheckError("header sizes %d/%d/%d for %d bytes" % (total, packed, unpacked, len(data)))
        line = "pakf %s %d %d %d" % (name.split(b"\0")[0].decode("latin-1"), method, packed, unpacked)
        if method == 0:
            line += " %08x" % engine_crc(data[36:])
        lines.append(line)
    elif mode == "kpch":
        kpch(data, lines)
    else:
        raise CheckError("unknown mode " + mode)
    print("\n".join(lines))


if __name__ == "__main__":
    try:
        main(sys.argv)
    except (CheckError, struct.error, IndexError, ValueError) as e:
        print("error: %s" % e)
        sys.exit(1)
