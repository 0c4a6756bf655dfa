// The block coder works on RGB565 words and, while it builds candidates, on
// their expansion to 8-bit channels (low bits zero). Every candidate is made
// of colours the decoder can show, so the error measured against it is the
// error the decoder will give, and the accepted candidate stands in for the
// block when the copy search runs.
#include "qx_crunchimage.h"

#include <cstdio>
#include <cstring>

#include "qx_mem.h"
#include "qx_sys.h"
#include "qx_types.h"
#include "qx_unwind.h"
#include "qx_winbox.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_crunch);

constexpr int32_t kRejected = 0x7FFFFFFF;
// The most data bytes one block can take: a palette block's 16 colours and
// 32 index bytes.
constexpr int32_t kLargestBlock = 64;

enum kind { kCopy, kSolid, kQuadrant, kCell, kGradient, kSubblock, kPalette, kKinds };

// ---- Colours ----

struct rgb {
  int32_t r, g, b;
};

inline rgb expand(uint32_t w) {
  return {static_cast<int32_t>((w >> 8) & 0xF8), static_cast<int32_t>((w >> 3) & 0xFC),
          static_cast<int32_t>((w << 3) & 0xF8)};
}
inline uint16_t pack(rgb c) { return static_cast<uint16_t>(((c.r & 0xF8) << 8) | ((c.g & 0xFC) << 3) | (c.b >> 3)); }
inline int32_t square(int32_t v) { return v * v; }
inline int32_t distance(rgb a, rgb b) { return square(a.r - b.r) + square(a.g - b.g) + square(a.b - b.b); }
inline int32_t energy(rgb c) { return c.r * c.r + c.g * c.g + c.b * c.b; }

// P, (2P + Q + 1) / 3, (P + 2Q + 1) / 3, Q per expanded channel.
void palette4(uint16_t p, uint16_t q, uint16_t* out) {
  rgb a = expand(p), b = expand(q);
  out[0] = p;
  out[1] = pack({(2 * a.r + b.r + 1) / 3, (2 * a.g + b.g + 1) / 3, (2 * a.b + b.b + 1) / 3});
  out[2] = pack({(a.r + 2 * b.r + 1) / 3, (a.g + 2 * b.g + 1) / 3, (a.b + 2 * b.b + 1) / 3});
  out[3] = q;
}

// ((7 - t) a + t b) / 7 per expanded channel.
uint16_t mix7(uint16_t a, uint16_t b, int32_t t) {
  rgb x = expand(a), y = expand(b);
  return pack({((7 - t) * x.r + t * y.r) / 7, ((7 - t) * x.g + t * y.g) / 7, ((7 - t) * x.b + t * y.b) / 7});
}

// The bilinear block of the four corner colours (top-left, top-right,
// bottom-left, bottom-right): the outer columns first, then every row.
void gradient(const uint16_t* corner, uint16_t* out) {
  out[0] = corner[0], out[7] = corner[1], out[56] = corner[2], out[63] = corner[3];
  for (int32_t y = 1; y < 7; ++y) {
    out[8 * y] = mix7(corner[0], corner[2], y);
    out[8 * y + 7] = mix7(corner[1], corner[3], y);
  }
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 1; x < 7; ++x) out[8 * y + x] = mix7(out[8 * y], out[8 * y + 7], x);
}

// ---- Error measure ----

// Rows of 8 pixels of bytes red, green, blue; astride and bstride are the
// bytes from one row to the next.
int32_t compare(const uint8_t* a, int32_t astride, const uint8_t* b, int32_t bstride, int32_t threshold) {
  static constexpr int32_t kMask[3] = {0xF8, 0xFC, 0xF8};
  int32_t total = 0;
  for (int32_t y = 0; y < 8; ++y, a += astride, b += bstride) {
    int32_t run[3] = {0, 0, 0};
    for (int32_t i = 0; i < 24; ++i) {
      int32_t k = i % 3;
      run[k] += (b[i] & kMask[k]) - (a[i] & kMask[k]);
      if (run[k] > threshold || -run[k] > threshold) return kRejected;
    }
    total += (run[0] < 0 ? -run[0] : run[0]) + (run[1] < 0 ? -run[1] : run[1]) + (run[2] < 0 ? -run[2] : run[2]);
  }
  return total;
}

// ---- Encoder ----

// The colours of a block and their 8-bit channels as the error measure
// reads them.
struct block {
  uint16_t word[64];
  uint8_t bytes[192];
  void expandall() {
    for (int32_t i = 0; i < 64; ++i) {
      rgb c = expand(word[i]);
      bytes[3 * i] = static_cast<uint8_t>(c.r);
      bytes[3 * i + 1] = static_cast<uint8_t>(c.g);
      bytes[3 * i + 2] = static_cast<uint8_t>(c.b);
    }
  }
  rgb at(int32_t i) const { return {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]}; }
};

// A coded candidate: its kind, the data bytes it writes and the block the
// decoder will show.
struct candidate {
  kind k;
  uint8_t data[kLargestBlock];
  int32_t length;
  block shown;
  void put(uint8_t v) { data[length++] = v; }
  void colour(uint16_t w) {
    put(static_cast<uint8_t>(w >> 8));
    put(static_cast<uint8_t>(w));
  }
};

// The average of the w x h area at (x, y), each channel's sum shifted
// right by the shift.
rgb average(const block& b, int32_t x, int32_t y, int32_t w, int32_t h, int32_t shift) {
  rgb s{0, 0, 0};
  for (int32_t j = y; j < y + h; ++j)
    for (int32_t i = x; i < x + w; ++i) {
      rgb c = b.at(8 * j + i);
      s.r += c.r, s.g += c.g, s.b += c.b;
    }
  return {s.r >> shift, s.g >> shift, s.b >> shift};
}

// The first of the count colours nearest to c.
int32_t nearest(rgb c, const uint16_t* colours, int32_t count) {
  int32_t best = 0, bestdistance = distance(c, expand(colours[0]));
  for (int32_t i = 1; i < count; ++i) {
    int32_t d = distance(c, expand(colours[i]));
    if (d < bestdistance) best = i, bestdistance = d;
  }
  return best;
}

// The two end colours of a set of colours by r^2 + g^2 + b^2, both starting
// from the first value given.
void extremes(rgb start, const rgb* colours, int32_t count, uint16_t* large, uint16_t* small) {
  rgb hi = start, lo = start;
  for (int32_t i = 0; i < count; ++i) {
    if (energy(colours[i]) > energy(hi)) hi = colours[i];
    if (energy(colours[i]) < energy(lo)) lo = colours[i];
  }
  *large = pack(hi), *small = pack(lo);
}

// The four-colour palette of two end colours, the ends written as the
// block's first data.
void endpoints(candidate& c, uint16_t p, uint16_t q, uint16_t* pal) {
  palette4(p, q, pal);
  c.colour(p);
  c.colour(q);
}

void solid(const block& b, candidate& c) {
  uint16_t w = pack(average(b, 0, 0, 8, 8, 6));
  c.colour(w);
  for (uint16_t& p : c.shown.word) p = w;
}

void quadrant(const block& b, candidate& c) {
  rgb q[4];
  for (int32_t i = 0; i < 4; ++i) q[i] = average(b, 4 * (i & 1), 4 * (i >> 1), 4, 4, 4);
  // Brightest and darkest by r + g + b, both from the first quadrant; only a
  // strictly brighter or darker one replaces them.
  rgb hi = q[0], lo = q[0];
  for (int32_t i = 1; i < 4; ++i) {
    if (q[i].r + q[i].g + q[i].b > hi.r + hi.g + hi.b) hi = q[i];
    if (q[i].r + q[i].g + q[i].b < lo.r + lo.g + lo.b) lo = q[i];
  }
  uint16_t pal[4];
  endpoints(c, pack(hi), pack(lo), pal);
  uint8_t indices = 0;
  for (int32_t i = 0; i < 4; ++i) {
    int32_t n = nearest(q[i], pal, 4);
    indices = static_cast<uint8_t>(indices | n << (6 - 2 * i));
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 4; ++x) c.shown.word[8 * (4 * (i >> 1) + y) + 4 * (i & 1) + x] = pal[n];
  }
  c.put(indices);
}

void cell(const block& b, candidate& c) {
  rgb cells[16];
  for (int32_t i = 0; i < 16; ++i) cells[i] = average(b, 2 * (i & 3), 2 * (i >> 2), 2, 2, 2);
  uint16_t pal[4], hi, lo;
  extremes(b.at(0), cells, 16, &hi, &lo);
  endpoints(c, hi, lo, pal);
  for (int32_t row = 0; row < 4; ++row) {
    uint8_t indices = 0;
    for (int32_t i = 0; i < 4; ++i) {
      int32_t n = nearest(cells[4 * row + i], pal, 4);
      indices = static_cast<uint8_t>(indices | n << (6 - 2 * i));
      for (int32_t k = 0; k < 4; ++k) c.shown.word[8 * (2 * row + (k >> 1)) + 2 * i + (k & 1)] = pal[n];
    }
    c.put(indices);
  }
}

void gradientblock(const block& b, candidate& c) {
  uint16_t corner[4] = {pack(average(b, 0, 0, 2, 2, 2)), pack(average(b, 6, 0, 2, 2, 2)),
                        pack(average(b, 0, 6, 2, 2, 2)), pack(average(b, 6, 6, 2, 2, 2))};
  for (uint16_t w : corner) c.colour(w);
  gradient(corner, c.shown.word);
}

void subblock(const block& b, candidate& c) {
  for (int32_t q = 0; q < 4; ++q) {
    const int32_t x0 = 4 * (q & 1), y0 = 4 * (q >> 1);
    rgb pixels[16];
    for (int32_t i = 0; i < 16; ++i) pixels[i] = b.at(8 * (y0 + (i >> 2)) + x0 + (i & 3));
    uint16_t pal[4], hi, lo;
    extremes(pixels[0], pixels, 16, &hi, &lo);
    endpoints(c, hi, lo, pal);
    for (int32_t y = 0; y < 4; ++y) {
      uint8_t indices = 0;
      for (int32_t x = 0; x < 4; ++x) {
        int32_t n = nearest(pixels[4 * y + x], pal, 4);
        indices = static_cast<uint8_t>(indices | n << (6 - 2 * x));
        c.shown.word[8 * (y0 + y) + x0 + x] = pal[n];
      }
      c.put(indices);
    }
  }
}

// Sixteen colours by farthest-point selection over the pixels in row order,
// from the top-left pixel.
void palette(const block& b, candidate& c) {
  uint16_t colours[16];
  int32_t closest[64];
  colours[0] = b.word[0];
  for (int32_t i = 0; i < 64; ++i) closest[i] = distance(b.at(i), b.at(0));
  for (int32_t k = 1; k < 16; ++k) {
    int32_t pick = 0, far = 0;
    for (int32_t i = 0; i < 64; ++i)
      if (closest[i] > far) far = closest[i], pick = i;
    colours[k] = b.word[pick];  // with no pixel farther than 0, the top-left one
    for (int32_t i = 0; i < 64; ++i) {
      int32_t d = distance(b.at(i), b.at(pick));
      if (d < closest[i]) closest[i] = d;
    }
  }
  // The list ends at a repeat of the first colour, so a repeat from the third
  // colour on becomes the second colour instead.
  for (int32_t k = 2; k < 16; ++k)
    for (int32_t j = 0; j < k; ++j)
      if (colours[k] == colours[j]) {
        colours[k] = colours[1];
        break;
      }
  int32_t count = 16;
  for (int32_t k = 0; k < 16; ++k) {
    c.colour(colours[k]);
    if (k > 0 && colours[k] == colours[0]) {
      count = k + 1;
      break;
    }
  }
  int32_t index[64];
  for (int32_t i = 0; i < 64; ++i) {
    index[i] = nearest(b.at(i), colours, count);
    c.shown.word[i] = colours[index[i]];
  }
  for (int32_t i = 0; i < 64; i += 2) c.put(static_cast<uint8_t>(index[i] << 4 | index[i + 1]));
}

struct encoder {
  const uint8_t* source;
  const uint8_t* refbytes;  // the reference expanded to bytes red, green, blue
  int32_t width, height, quality;
  uint8_t* out;
  int32_t length;
  int32_t control;  // position of the current control byte
  int32_t codes;    // codes it holds
  int32_t counts[kKinds];

  void code(int32_t v) {
    if (codes == 4) control = length++, out[control] = 0, codes = 0;
    out[control] = static_cast<uint8_t>(out[control] | v << (6 - 2 * codes++));
  }
  void write(kind k, const uint8_t* data, int32_t n) {
    static constexpr int32_t kCodes[kKinds][2] = {{0, -1}, {1, -1}, {2, -1}, {3, 0}, {3, 1}, {3, 2}, {3, 3}};
    code(kCodes[k][0]);
    if (kCodes[k][1] >= 0) code(kCodes[k][1]);
    std::memcpy(out + length, data, static_cast<size_t>(n));
    length += n;
    ++counts[k];
  }

  void encode(int32_t bx, int32_t by) {
    block b;
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x)
        b.word[8 * y + x] = qx_rd16(source + 2 * ((static_cast<int64_t>(8 * by + y)) * width + 8 * bx + x));
    b.expandall();

    // The first candidate within its threshold wins; the palette block
    // stands when none does.
    struct trial {
      kind k;
      void (*build)(const block&, candidate&);
      int32_t threshold;
    };
    const trial trials[] = {{kSolid, solid, 2 * quality},       {kQuadrant, quadrant, 2 * quality},
                            {kCell, cell, 8 * quality},         {kGradient, gradientblock, 4 * quality},
                            {kSubblock, subblock, 16 * quality}, {kPalette, palette, 0}};
    candidate c;
    for (const trial& t : trials) {
      c.k = t.k, c.length = 0;
      t.build(b, c);
      c.shown.expandall();
      if (t.k == kPalette || compare(b.bytes, 24, c.shown.bytes, 24, t.threshold) != kRejected) break;
    }

    // A copy of the reference shows the candidate as well or better: first
    // the same place, then the nearest area of all offsets.
    const int32_t stride = 3 * width;
    auto area = [&](int32_t x, int32_t y) { return refbytes + static_cast<int64_t>(y) * stride + 3 * x; };
    int32_t offset = -1;
    if (compare(c.shown.bytes, 24, area(8 * bx, 8 * by), stride, 2 * quality) != kRejected) {
      offset = 0x88;
    } else {
      int32_t best = kRejected;
      for (int32_t o = 0; o < 256 && best != 0; ++o) {
        const int32_t x = 8 * bx + (o & 15) - 8, y = 8 * by + (o >> 4) - 8;
        if (o == 0x88 || x < 0 || y < 0 || x + 8 > width || y + 8 > height) continue;
        int32_t e = compare(c.shown.bytes, 24, area(x, y), stride, quality);
        if (e < best) best = e, offset = o;
      }
    }
    if (offset >= 0) {
      const uint8_t o = static_cast<uint8_t>(offset);
      write(kCopy, &o, 1);
    } else {
      write(c.k, c.data, c.length);
    }
  }
};

// ---- Decoder ----

struct decoder {
  const uint8_t* p;
  const uint8_t* end;
  uint32_t control;
  int32_t codes;  // codes left in the control byte

  bool code(int32_t* v) {
    if (codes == 0) {
      if (p == end) return false;
      control = *p++, codes = 4;
    }
    *v = static_cast<int32_t>(control >> 6 & 3);
    control <<= 2, --codes;
    return true;
  }
  bool has(int32_t n) const { return end - p >= n; }
  uint16_t colour() {
    uint16_t w = static_cast<uint16_t>(p[0] << 8 | p[1]);
    p += 2;
    return w;
  }
};

// Writes one block's words at (bx, by); every index has been checked.
void put(uint8_t* picture, int32_t width, int32_t bx, int32_t by, const uint16_t* words) {
  for (int32_t y = 0; y < 8; ++y) {
    uint8_t* row = picture + 2 * (static_cast<int64_t>(8 * by + y) * width + 8 * bx);
    for (int32_t x = 0; x < 8; ++x) qx_wr16(row + 2 * x, words[8 * y + x]);
  }
}

// One block into words; false for a bad stream.
bool decode(decoder& d, const uint8_t* reference, int32_t width, int32_t height, int32_t bx, int32_t by,
            uint16_t* words) {
  int32_t k;
  if (!d.code(&k)) return false;
  if (k == 3) {
    int32_t second;
    if (!d.code(&second)) return false;
    k = 3 + second;
  }
  uint16_t pal[4];
  switch (k) {
    case 0: {  // copy
      if (!d.has(1) || !reference) return false;
      const int32_t o = *d.p++;
      const int32_t x = 8 * bx + (o & 15) - 8, y = 8 * by + (o >> 4) - 8;
      if (x < 0 || y < 0 || x + 8 > width || y + 8 > height) return false;
      for (int32_t j = 0; j < 8; ++j)
        for (int32_t i = 0; i < 8; ++i)
          words[8 * j + i] = qx_rd16(reference + 2 * (static_cast<int64_t>(y + j) * width + x + i));
      return true;
    }
    case 1: {  // solid
      if (!d.has(2)) return false;
      uint16_t w = d.colour();
      for (int32_t i = 0; i < 64; ++i) words[i] = w;
      return true;
    }
    case 2: {  // quadrant
      if (!d.has(5)) return false;
      uint16_t a = d.colour();
      palette4(a, d.colour(), pal);
      const int32_t indices = *d.p++;
      for (int32_t i = 0; i < 64; ++i) {
        const int32_t q = ((i >> 5) << 1) | ((i & 7) >> 2);
        words[i] = pal[indices >> (6 - 2 * q) & 3];
      }
      return true;
    }
    case 3: {  // cell
      if (!d.has(8)) return false;
      uint16_t a = d.colour();
      palette4(a, d.colour(), pal);
      const uint8_t* rows = d.p;
      d.p += 4;
      for (int32_t i = 0; i < 64; ++i) words[i] = pal[rows[i >> 4] >> (6 - 2 * ((i & 7) >> 1)) & 3];
      return true;
    }
    case 4: {  // gradient
      if (!d.has(8)) return false;
      uint16_t corner[4];
      for (uint16_t& c : corner) c = d.colour();
      gradient(corner, words);
      return true;
    }
    case 5: {  // sub-block
      if (!d.has(32)) return false;
      for (int32_t q = 0; q < 4; ++q) {
        uint16_t a = d.colour();
        palette4(a, d.colour(), pal);
        for (int32_t y = 0; y < 4; ++y) {
          const int32_t row = *d.p++;
          for (int32_t x = 0; x < 4; ++x) words[8 * (4 * (q >> 1) + y) + 4 * (q & 1) + x] = pal[row >> (6 - 2 * x) & 3];
        }
      }
      return true;
    }
    default: {  // palette: the list ends at a repeat of the first colour
      uint16_t colours[16];
      int32_t count = 0;
      do {
        if (!d.has(2)) return false;
        colours[count++] = d.colour();
      } while (count < 16 && (count == 1 || colours[count - 1] != colours[0]));
      if (!d.has(32)) return false;
      for (int32_t i = 0; i < 64; ++i) {
        const int32_t n = d.p[i >> 1] >> (i & 1 ? 0 : 4) & 15;
        if (n >= count) return false;
        words[i] = colours[n];
      }
      d.p += 32;
      return true;
    }
  }
}

// Pictures whose byte count fits the compressor's 32-bit sizes.
bool validsize(int32_t width, int32_t height) {
  return width >= 0 && height >= 0 && static_cast<int64_t>(width) * height * 2 <= (INT32_MAX - 65536) / 2;
}

}  // namespace

int32_t qx_crunch_compareblocks(const uint8_t* a, const uint8_t* b, int32_t threshold) {
  if (!a || !b) return kRejected;
  return compare(a, 24, b, 24, threshold);
}

int32_t qx_crunch_encodeblocks(const uint8_t* source, const uint8_t* reference, uint8_t* destination, int32_t width,
                               int32_t height, int32_t* size, int32_t quality) {
  if (!source || !destination || !size || !validsize(width, height)) return -1;
  const int64_t pixels = static_cast<int64_t>(width) * height;
  // The reference in the bytes the error measure reads, made once: the copy
  // search reads each area up to 255 times.
  auto* refbytes = static_cast<uint8_t*>(qx_mem_alloc(static_cast<uint32_t>(3 * pixels + 1), kSource, __LINE__));
  if (!refbytes) return -1;
  for (int64_t i = 0; i < pixels; ++i) {
    rgb c = reference ? expand(qx_rd16(reference + 2 * i)) : rgb{0, 0, 0};
    refbytes[3 * i] = static_cast<uint8_t>(c.r);
    refbytes[3 * i + 1] = static_cast<uint8_t>(c.g);
    refbytes[3 * i + 2] = static_cast<uint8_t>(c.b);
  }
  encoder e{source, refbytes, width, height, quality, destination, 1, 0, 0, {}};
  destination[0] = 0;
  for (int32_t by = 0; by < height / 8; ++by)
    for (int32_t bx = 0; bx < width / 8; ++bx) e.encode(bx, by);
  qx_mem_dealloc(refbytes, kSource, __LINE__);
  *size = e.length;
  if (qx_sys_getdebugmode()) {
    char line[160];
    std::snprintf(line, sizeof line, "cl8:%d,cp8:%d,cl4:%d,cl2:%d,grd:%d,cl1:%d,cl0:%d", e.counts[kSolid],
                  e.counts[kCopy], e.counts[kQuadrant], e.counts[kCell], e.counts[kGradient], e.counts[kSubblock],
                  e.counts[kPalette]);
    qx_winbox_printconsol(line);
  }
  return 0;
}

int32_t qx_crunch_decodeblocks(const uint8_t** source, int32_t sourcesize, const uint8_t* reference,
                               uint8_t** destination, int32_t width, int32_t height) {
  if (!source || !*source || sourcesize < 1 || !destination || !*destination || !validsize(width, height)) return -1;
  decoder d{*source, *source + sourcesize, 0, 0};
  uint16_t words[64];
  d.control = *d.p++, d.codes = 4;
  for (int32_t by = 0; by < height / 8; ++by)
    for (int32_t bx = 0; bx < width / 8; ++bx) {
      if (!decode(d, reference, width, height, bx, by, words)) return -1;
      put(*destination, width, bx, by, words);
    }
  *source = d.p;
  *destination += static_cast<int64_t>(width) * height * 2;
  return width * height;
}

int32_t qx_crunch_packblocks(const uint8_t* source, const uint8_t* reference, uint8_t* destination, int32_t width,
                             int32_t height, int32_t* size, int32_t quality) {
  if (!size || *size < 0 || !destination || !validsize(width, height)) return -1;
  // The stream, then its method 5 packing in a buffer of the packer's own
  // bound, which the destination's bound need not cover for tiny pictures.
  qx_townedblock<uint8_t> stream(
      static_cast<uint8_t*>(qx_mem_alloc(static_cast<uint32_t>(qx_crunch_getsize(*size)), kSource, __LINE__)));
  if (!stream) return -1;
  int32_t length = 0;
  if (qx_crunch_encodeblocks(source, reference, stream.get(), width, height, &length, quality) != 0) return -1;
  qx_townedblock<uint8_t> packed(
      static_cast<uint8_t*>(qx_mem_alloc(static_cast<uint32_t>(qx_crunch_getsize(length)), kSource, __LINE__)));
  int32_t n = length;
  if (!packed || qx_crunch_pack(stream.get(), nullptr, packed.get(), 0, &n, 5) != 0 ||
      4 + n > qx_crunch_getsize(*size))
    return -1;
  qx_wr32(destination, static_cast<uint32_t>(length));
  std::memcpy(destination + 4, packed.get(), static_cast<size_t>(n));
  *size = 4 + n;
  return 0;
}

int32_t qx_crunch_unpackblockswithcontext(qx_tcrunchhuffmancontext* context, uint8_t* work, int32_t worksize,
                                          const uint8_t** source, int32_t sourcesize, const uint8_t* reference,
                                          uint8_t** destination, int32_t width, int32_t height, int32_t flag) {
  if (flag == 0) return 0;
  if (!context || !work || !source || !*source || sourcesize < 4) return -1;
  const int64_t length = qx_rd32(*source);
  if (length < 1 || length > worksize) return -1;
  const uint8_t* packed = *source + 4;
  uint8_t* out = work;
  if (qx_crunch_unpackhuffmanlz(context, &packed, sourcesize - 4, &out, worksize, static_cast<int32_t>(length)) != 0 ||
      out != work + length)
    return -1;
  const uint8_t* stream = work;
  const int32_t result = qx_crunch_decodeblocks(&stream, static_cast<int32_t>(length), reference, destination, width,
                                                height);
  if (result >= 0) *source = packed;
  return result;
}

int32_t qx_crunch_unpackblocks(const uint8_t** source, int32_t sourcesize, const uint8_t* reference,
                               uint8_t** destination, int32_t width, int32_t height, int32_t flag) {
  if (flag == 0) return 0;
  if (!validsize(width, height) || !source || !*source || sourcesize < 4) return -1;
  // The work buffer holds the block stream its length word announces, which
  // the packed bytes behind it must be able to stand for; the stream comes
  // from outside, so a buffer the heap cannot give fails the decode softly.
  const int64_t length = qx_rd32(*source);
  if (length > (static_cast<int64_t>(sourcesize) - 4 + 1) * qx_crunch_maxexpansion) return -1;
  const int32_t bound = qx_crunch_getsize(width * height * 2);
  const int32_t worksize = length < 1 ? 1 : length < bound ? static_cast<int32_t>(length) : bound;
  qx_townedblock<uint8_t> work(
      static_cast<uint8_t*>(qx_mem_tryalloc(static_cast<uint32_t>(worksize), kSource, __LINE__)));
  if (!work) return -1;
  qx_towned<qx_tcrunchhuffmancontext, qx_crunch_freehuffmancontext> context(qx_crunch_newhuffmancontext());
  if (!context) return -1;
  return qx_crunch_unpackblockswithcontext(context.get(), work.get(), worksize, source, sourcesize, reference,
                                           destination, width, height, flag);
}
