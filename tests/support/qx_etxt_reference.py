#!/usr/bin/env python3
"""Writer and reader of the text document's ETXT chunk and its password
cipher, written from the format description and nothing else. Packed line
data goes through qx_crunch_reference (a packer only): the reader hands packed
blocks back as they are, and `packed_equals` checks them against the packer's
output for the lines the caller expects.

A document is a dict: name (str), lines (list of str or bytes), colours and
bitmaps (lists of int, default -1), lmnd (list of raw LMND chunk bytes).

usage, for the tests' fixtures:
  qx_etxt_reference.py write <json> <out>   the chunk of a document given as JSON
  qx_etxt_reference.py read <in>            the document of a chunk, as JSON
"""
import json
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qx_crunch_reference as crunch  # noqa: E402

VERSION = 5977
LINE = 512


def chunk(tag, payload):
    return tag.encode() + struct.pack('<i', 8 + len(payload)) + payload


def i32(*values):
    return struct.pack('<%di' % len(values), *values)


def cell(text):
    b = text.encode('latin-1') if isinstance(text, str) else bytes(text)
    b = b[:LINE - 1]
    return b + bytes(LINE - len(b))


def cells(lines):
    return b''.join(cell(t) for t in lines)


def info(doc):
    n = len(doc['lines'])
    colours = doc.get('colours', [-1] * n)
    bitmaps = doc.get('bitmaps', [-1] * n)
    return b''.join(i32(colours[i], bitmaps[i]) for i in range(n))


def write(doc, version=VERSION, level=0, omit=(), override=None):
    """The ETXT chunk of the document as the given version wrote it. omit
    names children left out; override replaces a child's payload (bytes) or
    the ETXT payload as a whole ('ETXT')."""
    override = override or {}
    text, xlin = cells(doc['lines']), info(doc)
    n = len(doc['lines'])
    children = [('VERS', i32(version)), ('PACK', i32(level))]
    if version > 257:
        name = doc.get('name', '').encode('latin-1')[:LINE - 1]
        children.append(('NAME', name + bytes(LINE - len(name))))
    if level:
        text = crunch.pack(level, 0, text)
    children.append(('TEXT', i32(n) + text))
    if version > 5456:
        if level:
            xlin = crunch.pack(level, 0, xlin)
        children.append(('XLIN', i32(len(xlin), n) + xlin))
    else:
        children.append(('XLIN', i32(n) + xlin))
    lmnd = doc.get('lmnd', [])
    children.append(('BITM', i32(doc.get('bitmapcount', len(lmnd))) + b''.join(lmnd)))
    payload = b''.join(chunk(t, override.get(t, p)) for t, p in children if t not in omit)
    return chunk('ETXT', override.get('ETXT', payload))


def children(payload):
    """The (tag, payload) pairs of a run of chunks."""
    out, at = [], 0
    while at + 8 <= len(payload):
        tag = payload[at:at + 4].decode('latin-1')
        size = struct.unpack_from('<i', payload, at + 4)[0]
        assert size >= 8 and at + size <= len(payload), (tag, size)
        out.append((tag, payload[at + 8:at + size]))
        at += size
    return out


def read(data):
    """The document of an ETXT chunk at the start of data: a dict with
    version, level, name, the lines and line info (level 0) or the packed
    blocks (levels 1 to 5: text, info), and the LMND chunks."""
    (tag, payload), = children(data)[:1]
    assert tag.upper() == 'ETXT', tag
    parts = {t.upper(): p for t, p in children(payload)}
    version = struct.unpack('<i', parts['VERS'])[0]
    level = struct.unpack('<i', parts['PACK'])[0]
    doc = {'version': version, 'level': level, 'name': ''}
    if version > 257:
        doc['name'] = parts['NAME'].split(b'\0')[0].decode('latin-1')
    t = parts['TEXT']
    n = struct.unpack_from('<i', t)[0]
    data = t[4:]
    x = parts['XLIN']
    if version > 5456:
        size, m = struct.unpack_from('<ii', x)
        xdata = x[8:8 + size]
    else:
        m = struct.unpack_from('<i', x)[0]
        xdata = x[4:4 + 8 * m]
    assert m == n, (m, n)
    doc['count'] = n
    if level:
        doc['text'] = data
    else:
        assert len(data) == n * LINE, (len(data), n)
        doc['lines'] = [data[i * LINE:(i + 1) * LINE].split(b'\0')[0].decode('latin-1') for i in range(n)]
    if level and version > 5456:
        doc['info'] = xdata
    else:
        pairs = struct.unpack('<%di' % (2 * m), xdata)
        doc['colours'], doc['bitmaps'] = list(pairs[0::2]), list(pairs[1::2])
    b = parts['BITM']
    k = struct.unpack_from('<i', b)[0]
    doc['bitmapcount'] = k
    doc['lmnd'] = [chunk(tg, p) for tg, p in children(b[4:]) if tg.upper() == 'LMND']
    return doc


def packed_equals(doc, lines, colours, bitmaps):
    """A packed document holds exactly these lines and line info."""
    expect = {'lines': lines, 'colours': colours, 'bitmaps': bitmaps}
    return (doc['text'] == crunch.pack(doc['level'], 0, cells(lines))
            and doc['info'] == crunch.pack(doc['level'], 0, info(expect)))


def cipher(lines, password, decrypt=False):
    """The lines encrypted (or decrypted) with the password: each printable
    character shifted by the running sum of the password's bytes, the sum
    and the key position running on across lines."""
    key = password.encode('latin-1') if isinstance(password, str) else bytes(password)
    if not key:
        return [t if isinstance(t, str) else bytes(t).decode('latin-1') for t in lines]
    total, k, out = 0, 0, []
    for line in lines:
        b = bytearray(line.encode('latin-1') if isinstance(line, str) else line)
        for i, c in enumerate(b):
            if 32 <= c <= 126:
                total += key[k]
                k = (k + 1) % len(key)
                s = total % 95
                b[i] = ((c - 32 - s + 95) % 95 if decrypt else (c - 32 + s) % 95) + 32
        out.append(b.decode('latin-1'))
    return out


def main():
    if sys.argv[1] == 'write':
        request = json.load(open(sys.argv[2]))
        doc = request['document']
        doc['lmnd'] = [bytes.fromhex(h) for h in doc.get('lmnd', [])]
        data = write(doc, request.get('version', VERSION), request.get('level', 0), request.get('omit', ()),
                     {k: bytes.fromhex(v) for k, v in request.get('override', {}).items()})
        open(sys.argv[3], 'wb').write(data)
    else:
        doc = read(open(sys.argv[2], 'rb').read())
        for k in ('text', 'info'):
            if k in doc:
                doc[k] = doc[k].hex()
        doc['lmnd'] = [c.hex() for c in doc['lmnd']]
        print(json.dumps(doc))


if __name__ == '__main__':
    main()
