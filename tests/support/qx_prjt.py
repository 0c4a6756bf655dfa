#!/usr/bin/env python3
"""Reader and writer of the level editor's project file (PRJT), written from
the format description and nothing else. Chunk runs are walked by
qx_chunk_check; the script sources are ETXT chunks of qx_etxt_reference;
the precompiled header is packed by qx_crunch_reference (a packer only, so
the reader hands the packed block back as it is).

A project is a dict:
  version, pack        ints
  projectfield         the FIEL chunk inside MFLD (bytes; the empty chunk
                       when there is no project field)
  pchdsize             the unpacked size of the precompiled header
  pchd                 its block as stored (the reader) / pchddata, its
                       unpacked bytes (the writer packs them with pack)
  listtag              'BASI' (or 'SCPT' of older files)
  basic                list of entries: level, kexname, location (str),
                       flags, posx, posy (int), etxt (the ETXT chunk, bytes;
                       the empty chunk when there is no source), object
                       (bytes), objectsize (int, the stored count)
  fields, graphs       lists of FIEL / GRPH chunks (bytes)

usage:
  qx_prjt.py read FILE      the project as JSON (bytes as hex)
"""
import json
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qx_chunk_check as check  # noqa: E402
import qx_crunch_reference as crunch  # noqa: E402

VERSION = 5977
TEXT = 512
ENTRY = ('LEVL', 'KEXN', 'LOCA', 'FLAG', 'POSI', 'ETXT', 'KEXB')


def chunk(tag, payload=b''):
    return tag.encode() + struct.pack('<i', 8 + len(payload)) + payload


def i32(*values):
    return struct.pack('<%di' % len(values), *values)


def text(value):
    b = value.encode('latin-1') if isinstance(value, str) else bytes(value)
    b = b[:TEXT - 1]
    return b + bytes(TEXT - len(b))


def write_entry(e):
    obj = bytes(e.get('object', b''))
    return (chunk('LEVL', text(e.get('level', ''))) + chunk('KEXN', text(e.get('kexname', '')))
            + chunk('LOCA', text(e.get('location', ''))) + chunk('FLAG', i32(e.get('flags', 0)))
            + chunk('POSI', i32(e.get('posx', 0), e.get('posy', 0))) + e.get('etxt', chunk('ETXT'))
            + chunk('KEXB', i32(e.get('objectsize', len(obj))) + obj))


def write(p):
    """The file of the project dict."""
    pack = p.get('pack', 0)
    data = bytes(p.get('pchddata', b''))
    pchd = i32(p.get('pchdsize', len(data))) + (crunch.pack(pack, 0, data) if data else b'')
    basic = p.get('basic', [])
    fields = p.get('fields', [])
    graphs = p.get('graphs', [])
    body = (chunk('VERS', i32(p.get('version', VERSION))) + chunk('PACK', i32(pack))
            + chunk('MFLD', p.get('projectfield', chunk('FIEL'))) + chunk('PCHD', pchd)
            + chunk(p.get('listtag', 'BASI'), i32(len(basic)) + b''.join(write_entry(e) for e in basic))
            + chunk('FIEL', i32(len(fields)) + b''.join(fields))
            + chunk('GRPH', i32(len(graphs)) + b''.join(graphs)))
    return chunk('PRJT', body)


def run(data, start, end):
    """The (tag, offset, size) of each chunk of a run; sizes and nesting
    checked by the chunk walker."""
    return [(c[0].decode('latin-1'), c[1], c[2]) for c in check.walk(data, start, end, 0, [])]


def whole(data, c):
    return data[c[1]:c[1] + c[2]]


def body(data, c):
    return data[c[1] + 8:c[1] + c[2]]


def read(data):
    """The project dict of a file the writer made: every chunk where the
    format puts it, in order, nothing left over."""
    (root,) = run(data, 0, len(data))
    assert root[0] == 'PRJT', root
    kids = run(data, root[1] + 8, root[1] + root[2])
    tags = [k[0] for k in kids]
    assert tags in (['VERS', 'PACK', 'MFLD', 'PCHD', t, 'FIEL', 'GRPH'] for t in ('BASI', 'SCPT')), tags
    vers, pack, mfld, pchd, lst, fiel, grph = kids
    p = {'version': struct.unpack('<i', body(data, vers))[0], 'pack': struct.unpack('<i', body(data, pack))[0],
         'listtag': lst[0]}
    (field,) = run(data, mfld[1] + 8, mfld[1] + mfld[2])
    assert field[0] == 'FIEL', field
    p['projectfield'] = whole(data, field)
    b = body(data, pchd)
    p['pchdsize'] = struct.unpack_from('<i', b)[0]
    p['pchd'] = b[4:]
    b = body(data, lst)
    n = struct.unpack_from('<i', b)[0]
    entries = run(data, lst[1] + 12, lst[1] + lst[2])
    assert len(entries) == 7 * n and tuple(e[0] for e in entries) == ENTRY * n, [e[0] for e in entries]
    p['basic'] = []
    for i in range(n):
        c = dict(zip(ENTRY, entries[7 * i:7 * i + 7]))
        e = {}
        for tag, key in (('LEVL', 'level'), ('KEXN', 'kexname'), ('LOCA', 'location')):
            t = body(data, c[tag])
            assert len(t) == TEXT, (tag, len(t))
            e[key] = t.split(b'\0')[0].decode('latin-1')
        e['flags'] = struct.unpack('<i', body(data, c['FLAG']))[0]
        e['posx'], e['posy'] = struct.unpack('<ii', body(data, c['POSI']))
        e['etxt'] = whole(data, c['ETXT'])
        k = body(data, c['KEXB'])
        e['objectsize'] = struct.unpack_from('<i', k)[0]
        e['object'] = k[4:]
        assert len(e['object']) == e['objectsize'], (len(e['object']), e['objectsize'])
        p['basic'].append(e)
    for key, c, tag in (('fields', fiel, 'FIEL'), ('graphs', grph, 'GRPH')):
        b = body(data, c)
        n = struct.unpack_from('<i', b)[0]
        items = run(data, c[1] + 12, c[1] + c[2])
        assert len(items) == n and all(x[0] == tag for x in items), (tag, n, items)
        p[key] = [whole(data, x) for x in items]
    return p


def jsonable(v):
    if isinstance(v, bytes):
        return v.hex()
    if isinstance(v, list):
        return [jsonable(x) for x in v]
    if isinstance(v, dict):
        return {k: jsonable(x) for k, x in v.items()}
    return v


def main():
    if sys.argv[1] == 'read':
        print(json.dumps(jsonable(read(open(sys.argv[2], 'rb').read()))))


if __name__ == '__main__':
    main()
