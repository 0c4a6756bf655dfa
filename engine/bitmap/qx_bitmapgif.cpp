// GIF files: the first picture of a GIF87a or GIF89a file read into an
// 8-bit bitmap, and any bitmap written as a GIF87a file of its 8-bit form.
// Both sides carry their own variable-width LZW coder with clear and end
// codes.
//
// The reader walks the blocks before the picture (extensions are skipped by
// their sub-block lengths, so their bytes are never taken for a picture),
// starts from a zero colour table and a zero picture, and decodes until the
// data ends or goes wrong: what it did not reach stays zero. Damaged data
// still gives the bitmap decoded so far.
#include "qx_bitmap.h"

#include <cstring>
#include <vector>

#include "qx_bitmapinternal.h"
#include "qx_filereplace.h"
#include "qx_str.h"

namespace {

typedef std::vector<uint8_t> bytes;

constexpr int32_t kCodes = 4096;  // LZW table entries (12-bit codes)

// The bits of the image data's sub-blocks, least significant bit first.
struct bitreader {
  const uint8_t* data;
  int64_t size;
  int64_t at;     // next byte of the data
  int64_t left;   // bytes left in the current sub-block
  uint32_t bits;  // held bits, the next one lowest
  int32_t count;  // how many are held

  // The next code of the width, or -1 when the data ends first (a zero
  // sub-block length or the end of the file).
  int32_t code(int32_t width) {
    while (count < width) {
      if (left == 0) {
        if (at >= size || data[at] == 0) return -1;
        left = data[at++];
      }
      if (at >= size) return -1;
      bits |= static_cast<uint32_t>(data[at++]) << count;
      count += 8;
      --left;
    }
    int32_t c = static_cast<int32_t>(bits & ((1u << width) - 1));
    bits >>= width;
    count -= width;
    return c;
  }
};

// Where decoded rows go: one row after the other, or the four interlace
// passes (rows 0, 4, 2, 1 on, steps 8, 8, 4, 2).
struct rowwriter {
  qx_tbitmap* b;
  bool interlaced;
  int32_t row = 0, pass = 0, x = 0;

  // Puts one pixel; false once the picture can take no more.
  bool put(uint8_t v) {
    static const int32_t start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    if (row >= b->sizey) return false;
    b->picture[static_cast<int64_t>(row) * b->sizex + x] = v;
    if (++x < b->sizex) return true;
    x = 0;
    if (!interlaced) {
      ++row;
      return true;
    }
    row += step[pass];
    while (row >= b->sizey && pass < 3) row = start[++pass];
    return true;
  }
};

// Decodes LZW data starting at its minimum code size byte into the picture.
void decode(qx_tbitmap* b, const uint8_t* data, int64_t size, bool interlaced) {
  if (size < 1) return;
  const int32_t d = data[0];
  if (d < 2 || d > 8) return;
  std::vector<int32_t> prefix(kCodes);
  std::vector<uint8_t> suffix(kCodes), stack(kCodes + 1);
  for (int32_t i = 0; i < kCodes; ++i) suffix[i] = static_cast<uint8_t>(i);
  const int32_t clear = 1 << d, end = clear + 1;
  int32_t next = clear + 2, width = d + 1, limit = 1 << width;
  int32_t previous = -1, first = 0;
  bitreader in{data, size, 1, 0, 0, 0};
  rowwriter out{b, interlaced};
  for (;;) {
    int32_t code = in.code(width);
    if (code < 0 || code == end || code > next) return;
    if (code == clear) {
      width = d + 1, limit = 1 << width, next = clear + 2, previous = -1;
      continue;
    }
    int32_t top = 0, c = code;
    if (code == next) {  // the string is not in the table yet: previous + its first character
      if (previous < 0) return;
      stack[top++] = static_cast<uint8_t>(first);
      c = previous;
    }
    // Every entry's prefix is an older entry, so a chain is shorter than the table.
    while (c >= clear && top < kCodes) {
      stack[top++] = suffix[c];
      c = prefix[c];
    }
    first = c;
    if (!out.put(static_cast<uint8_t>(c))) return;
    while (top > 0)
      if (!out.put(stack[--top])) return;
    if (next < kCodes && previous >= 0) {
      prefix[next] = previous;
      suffix[next] = static_cast<uint8_t>(first);
      if (++next == limit && width < 12) ++width, limit <<= 1;
    }
    previous = code;
  }
}

// Skips sub-blocks from at up to and including the zero length: the
// position after them, or -1 when the file ends first.
int64_t skipblocks(const bytes& f, int64_t at) {
  const int64_t size = static_cast<int64_t>(f.size());
  while (at < size && f[at] != 0) at += 1 + f[at];
  return at < size ? at + 1 : -1;
}

// Reads 2^((packed & 7) + 1) triplets at at into the colour buffer; the
// position after them, or -1 when the file is shorter.
int64_t colourtable(const bytes& f, int64_t at, int32_t packed, uint8_t* colours) {
  const int64_t n = 3 * (2 << (packed & 7));
  if (at + n > static_cast<int64_t>(f.size())) return -1;
  std::memcpy(colours, &f[at], static_cast<size_t>(n));
  return at + n;
}

qx_tbitmap* readgif(const char* name, const bytes& f) {
  const int64_t size = static_cast<int64_t>(f.size());
  if (size < 13) return qx_bitmap_refuse("the file is too short for a GIF picture");
  char signature[7] = {};
  std::memcpy(signature, f.data(), 6);
  if (qx_str_cmpcase(signature, "GIF89A") != 0 && qx_str_cmpcase(signature, "GIF87A") != 0)
    return qx_bitmap_refuse("not a GIF picture (it does not begin with GIF87a or GIF89a)");
  uint8_t colours[768] = {};
  int64_t at = 13;
  if (f[10] & 0x80) at = colourtable(f, at, f[10], colours);

  // The blocks before the first picture: extensions (0x21, a label, then
  // sub-blocks) are skipped whole; any other byte alone.
  while (at >= 0 && at < size && f[at] != 0x2C) at = f[at] == 0x21 ? skipblocks(f, at + 2) : at + 1;
  if (at < 0 || at + 10 > size) return qx_bitmap_refuse("the GIF file holds no picture");
  const uint8_t* descriptor = &f[at];
  const int32_t sizex = static_cast<int32_t>(qx_rd16(descriptor + 5));
  const int32_t sizey = static_cast<int32_t>(qx_rd16(descriptor + 7));
  const int32_t packed = descriptor[9];
  at += 10;
  if ((packed & 0x80) && (at = colourtable(f, at, packed, colours)) < 0)
    return qx_bitmap_refuse("the GIF picture's colour table is cut short");

  // A code of w bits stands for at most 2^w pixels, so no code gives more
  // than 4,096 pixels per 12 bits: a picture larger than the rest of the
  // file could decode to is refused before it is allocated.
  if (static_cast<int64_t>(sizex) * sizey > static_cast<int64_t>(kCodes) * 8 / 12 * (size - at + 1))
    return qx_bitmap_refuse("the GIF picture's data is shorter than its %d x %d pixels", sizex, sizey);
  qx_tbitmap* b = qx_bitmap_newforeign(name, sizex, sizey, 8);
  if (!b) return nullptr;
  for (int32_t i = 0; i < 256; ++i)
    qx_bitmap_setfilepalette(b, i, colours[3 * i], colours[3 * i + 1], colours[3 * i + 2]);
  decode(b, f.data() + at, size - at, (packed & 0x40) != 0);
  return b;
}

// ---- Writing ----

constexpr int32_t kHashSize = 5003;
constexpr int32_t kBlock = 254;  // bytes of a full sub-block

// The LZW codes as bits, least significant first, in sub-blocks.
struct bitwriter {
  explicit bitwriter(bytes* o) : out(o) {}
  bytes* out;
  uint8_t block[kBlock] = {};
  int32_t filled = 0;
  uint32_t bits = 0;
  int32_t count = 0;

  void byte(uint8_t v) {
    block[filled++] = v;
    if (filled == kBlock) flush();
  }
  void flush() {
    if (filled == 0) return;
    out->push_back(static_cast<uint8_t>(filled));
    out->insert(out->end(), block, block + filled);
    filled = 0;
  }
  void code(int32_t c, int32_t width) {
    bits |= static_cast<uint32_t>(c) << count;
    count += width;
    for (; count >= 8; count -= 8, bits >>= 8) byte(static_cast<uint8_t>(bits));
  }
  void finish() {
    if (count > 0) byte(static_cast<uint8_t>(bits));
    flush();
  }
};

// Codes the indices with 8-bit roots: a hash of (pixel, prefix code) pairs,
// open addressing with a second step, a clear code once 4,096 codes are out.
void encode(const uint8_t* pixels, int64_t n, bytes* out) {
  constexpr int32_t clear = 256, end = 257;
  std::vector<int32_t> keys(kHashSize, -1);
  std::vector<uint16_t> codes(kHashSize);
  bitwriter w(out);
  int32_t width = 9, maxcode = 511, freecode = 258;
  // A code goes out at the current width, which then grows when the codes
  // handed out no longer fit it.
  auto put = [&](int32_t c) {
    w.code(c, width);
    if (freecode > maxcode) {
      ++width;
      maxcode = width == 12 ? kCodes : (1 << width) - 1;
    }
  };
  put(clear);
  int32_t ent = pixels[0];
  for (int64_t i = 1; i < n; ++i) {
    const int32_t c = pixels[i];
    const int32_t key = (c << 12) + ent;
    int32_t h = (c << 4) ^ ent;
    bool found = keys[h] == key;
    if (!found && keys[h] >= 0) {
      const int32_t step = h == 0 ? 1 : kHashSize - h;
      do {
        if ((h -= step) < 0) h += kHashSize;
        found = keys[h] == key;
      } while (!found && keys[h] > 0);
    }
    if (found) {
      ent = codes[h];
      continue;
    }
    put(ent);
    ent = c;
    if (freecode < kCodes) {
      codes[h] = static_cast<uint16_t>(freecode++);
      keys[h] = key;
    } else {
      std::fill(keys.begin(), keys.end(), -1);
      freecode = 258;
      put(clear);
      width = 9, maxcode = 511;
    }
  }
  put(ent);
  put(end);
  w.finish();
}

void put16(bytes* out, int32_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace

qx_tbitmap* qx_bitmap_loadgif(const char* name) {
  return qx_bitmap_readwithreason([&]() -> qx_tbitmap* {
    bytes f;
    return qx_bitmap_readfile(name, &f) ? readgif(name, f) : nullptr;
  });
}

int32_t qx_bitmap_savegif(qx_tbitmap* bitmap, const char* name) {
  if (!bitmap) return -1;
  constexpr char kOperation[] = "qx_bitmap_savegif";
  // The logical screen and the picture hold their sizes in 16 bits.
  if (bitmap->sizex > 0xFFFF || bitmap->sizey > 0xFFFF)
    return qx_filereplace_refuse(kOperation, name, "larger than the 65535 x 65535 pixels a .gif file holds");
  return qx_bitmap_savecopy(kOperation, bitmap, name, 8, [](qx_tbitmap* c, bytes* o) -> const char* {
    bytes& out = *o;
    out = {'G', 'I', 'F', '8', '7', 'a'};
    put16(&out, c->sizex);
    put16(&out, c->sizey);
    out.insert(out.end(), {0xF7, 0, 0});  // a global table of 256 entries, 8-bit colour resolution
    for (int32_t i = 0; i < 256; ++i) out.insert(out.end(), c->palette + 4 * i + 1, c->palette + 4 * i + 4);
    out.insert(out.end(), {0x2C, 0, 0, 0, 0});
    put16(&out, c->sizex);
    put16(&out, c->sizey);
    out.insert(out.end(), {0, 8});  // no local table, not interlaced; minimum code size 8
    encode(c->picture, c->size, &out);
    out.insert(out.end(), {0, 0x3B});
    return nullptr;
  });
}
