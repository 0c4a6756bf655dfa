#!/usr/bin/env python3
"""Straightforward packer of the compressor's stream formats, written from the
format description and nothing else: list-walking tree build, full chain walks,
periodic comparison for overlapping matches, codes as bit strings. The C++
packer is optimised; the tests check that both give the same bytes.

usage: qx_crunch_reference.py method start input output
Prints the number of bits of the Huffman part (methods 2, 4 and 5).
"""
import sys

huffman_bits = 0


def pack_rle(data):
    out = bytearray()
    n = len(data)
    pos = 0
    while pos < n:
        p = 0
        run = 0
        while True:
            c = pos + p
            if c >= n:
                break
            r = 0
            if c != 0:
                while r < 128 and c + r < n and data[c + r] == data[c]:
                    r += 1
            if r >= 3 or (r >= 2 and p > 124):
                run = r
                break
            p += 1
            if p == 128:
                break
        if p:
            out.append(0x80 | (p - 1))
            out += data[pos:pos + p]
        if run:
            out.append(run - 1)
            out.append(data[pos + p])
        pos += p + run
    return bytes(out)


def pack_lz(data, start):
    end = len(data)
    head = [-1] * 65536
    chain = [-1] * end
    for i in range(end - 1, -1, -1):
        if i + 1 >= end:
            continue
        key = (data[i] << 8) | data[i + 1]
        chain[i] = head[key]
        head[key] = i
    out = bytearray()
    pos = start
    while pos < end:
        p = 0
        length = 0
        dist = 0
        while True:
            c = pos + p
            if c >= end:
                break
            w = min(65536, c)
            blen, bdist = 0, 0
            if c != 0 and c != end - 1:
                key = (data[c] << 8) | data[c + 1]
                while head[key] != -1 and head[key] < c - w:
                    head[key] = chain[head[key]]
                q = head[key]
                while q != -1 and q < c:
                    l = 0
                    if q + 64 < c:
                        while l < 64 and c + l < end and data[q + l] == data[c + l]:
                            l += 1
                    else:
                        d = c - q
                        while l < 64 and c + l < end and data[c + l] == data[q + (l % d)]:
                            l += 1
                    if l >= blen:
                        blen, bdist = l, c - q
                    if l == 64 or c + l == end:
                        break
                    q = chain[q]
            if bdist <= 256:
                take = blen >= 3 or (blen >= 2 and p > 123)
            else:
                take = blen >= 4 or (blen >= 3 and p > 124)
            if take:
                length, dist = blen, bdist
                break
            p += 1
            if p == 128:
                break
        if p:
            out.append(p - 1)
            out += data[pos:pos + p]
        if length:
            if dist <= 256:
                out += bytes([0xC0 | (length - 1), dist - 1])
            else:
                out += bytes([0x80 | (length - 1), (dist - 1) >> 8, (dist - 1) & 0xFF])
        pos += p + length
    return bytes(out)


class Node:
    def __init__(self, weight, symbol=-1):
        self.weight = weight
        self.symbol = symbol
        self.children = None
        self.parent = None


def wrap32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v >= 1 << 31 else v


def build_tree(weights):
    leaves = [Node(w, s) for s, w in enumerate(weights)]
    lst = list(leaves)
    while len(lst) > 1:
        m = lst[0]
        for nd in lst:
            if nd.weight < m.weight:
                m = nd
        b = lst[1] if lst[0] is m else lst[0]
        a = m
        for nd in lst:
            if nd.weight < b.weight and nd is not a:
                a = nd
        t = Node(wrap32(a.weight + b.weight))
        t.children = (a, b)
        a.parent = t
        b.parent = t
        lst[lst.index(a)] = t
        lst.remove(b)
    return leaves


def pack_huffman(data):
    weights = [0] * 256
    for b in data:
        weights[b] += 1
    leaves = build_tree(weights)
    codes = []
    for leaf in leaves:
        bits = ''
        nd = leaf
        while nd.parent is not None:
            bits = ('1' if nd.parent.children[1] is nd else '0') + bits
            nd = nd.parent
        codes.append(bits)
    out = []
    for w in weights:
        if w == 0:
            out.append('0')
        elif w < 1 << 8:
            out.append('100' + format(w, '08b'))
        elif w < 1 << 16:
            out.append('101' + format(w, '016b'))
        elif w < 1 << 24:
            out.append('110' + format(w, '024b'))
        else:
            out.append('111' + format(w, '032b'))
    for b in data:
        out.append(codes[b])
    bits = ''.join(out)
    global huffman_bits
    huffman_bits = len(bits)
    bits += '0' * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def pack(method, start, data):
    if method == 0:
        return data
    if method == 1:
        return pack_rle(data)
    if method == 2:
        r = pack_rle(data)
        return len(r).to_bytes(4, 'little') + pack_huffman(r)
    if method == 3:
        return pack_lz(data, start)
    if method == 4:
        return pack_huffman(data)
    if method == 5:
        return pack_huffman(pack_lz(data, start))
    raise ValueError(method)


def main():
    method, start = int(sys.argv[1]), int(sys.argv[2])
    with open(sys.argv[3], 'rb') as f:
        data = f.read()
    with open(sys.argv[4], 'wb') as f:
        f.write(pack(method, start, data))
    print(huffman_bits)


if __name__ == '__main__':
    main()
