// Foreign picture files: IFF PBM, PCX, TGA, BMP and DDS readers, the TGA
// writer, and the whole-file helpers the GIF module shares.
//
// Every reader takes the file into memory whole and parses it there, so
// each field is checked against the bytes really present before it is used.
// Sizes must be positive and the raw picture must fit 32 bits. Uncompressed
// pixels must all be in the file; run-length pixels are decoded until the
// picture is full or the input ends, and whatever a short file did not reach
// stays zero. A run-length picture larger than its coded bytes could expand
// to even at the longest runs is refused before anything is allocated.
// Nothing is printed: a rejection gives null; a picture the heap cannot give
// also gives null, after the heap's console line (never the end of the
// program).
#include "qx_bitmap.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "qx_bitmapinternal.h"
#include "qx_file.h"
#include "qx_str.h"

bool qx_bitmap_readfile(const char* name, std::vector<uint8_t>* bytes) {
  int32_t size = qx_file_getsize(name);
  if (size <= 0) return false;
  int32_t handle = -1;
  qx_file_open(name, &handle, QX_FILE_READ);
  if (handle < 0) return false;
  bytes->resize(static_cast<size_t>(size));
  bool ok = qx_file_read(handle, bytes->data(), size) == size;
  qx_file_close(handle);
  return ok;
}

int32_t qx_bitmap_writefile(const char* name, const std::vector<uint8_t>& bytes) {
  if (bytes.size() > INT32_MAX) return -1;
  int32_t handle = -1;
  qx_file_openreplace(name, &handle);
  if (handle < 0) return -1;
  int32_t n = static_cast<int32_t>(bytes.size());
  return qx_file_closereplace(handle, qx_file_write(handle, bytes.data(), n) == n);
}

qx_tbitmap* qx_bitmap_newforeign(const char* name, int64_t sizex, int64_t sizey, int32_t bitpixel) {
  if (sizex < 1 || sizey < 1 || sizex > INT32_MAX || sizey > INT32_MAX ||
      qx_bitmap_rawsize(sizex, sizey, bitpixel) > INT32_MAX)
    return nullptr;
  return qx_bitmap_trycreate(name, static_cast<int32_t>(sizex), static_cast<int32_t>(sizey), bitpixel);
}

qx_tbitmap* qx_bitmap_flatcopy(qx_tbitmap* bitmap, int32_t bitpixel) {
  qx_tbitmap* c = qx_bitmap_copy(bitmap);
  if (c && qx_bitmap_unpack(c) == 0) qx_bitmap_convert(c, bitpixel);
  if (c && (c->crunch != 0 || c->bitpixel != bitpixel)) {
    qx_bitmap_free(c);
    return nullptr;
  }
  return c;
}

void qx_bitmap_setfilepalette(qx_tbitmap* b, int32_t index, int32_t red, int32_t green, int32_t blue) {
  qx_bitmap_setpalette(b, index, 255, red, green, blue);
}

namespace {

typedef std::vector<uint8_t> bytes;

// The most picture bytes one coded byte of the run-length codes here stands
// for (a two-byte IFF run gives 128, a TGA run packet 128 pixels for one
// count byte and one pixel).
constexpr int64_t kLongestRun = 128;

uint32_t be16(const uint8_t* p) { return static_cast<uint32_t>(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | be16(p + 2); }

// Four bytes equal to the tag without regard to case.
bool sametag(const uint8_t* p, const char* tag) {
  for (int32_t i = 0; i < 4; ++i)
    if (std::tolower(p[i]) != std::tolower(static_cast<uint8_t>(tag[i]))) return false;
  return true;
}

// A run-length picture whose coded bytes could not fill it.
bool toolong(int64_t raw, int64_t coded) { return raw > kLongestRun * (coded + 1); }

// Every stored palette entry with alpha 255, black after the stored ones.
void blackpalette(qx_tbitmap* b) {
  for (int32_t i = 0; i < 256; ++i) qx_bitmap_setfilepalette(b, i, 0, 0, 0);
}

// ---- Run-length decoders: each stops when out is full or in runs out ----

// ByteRun1: c up to 128 copies c + 1 bytes, above repeats one byte 257 - c times.
void byterun1(const uint8_t* in, int64_t n, uint8_t* out, int64_t size) {
  int64_t i = 0, o = 0;
  while (o < size && i < n) {
    int32_t c = in[i++];
    if (c <= 128) {
      int64_t k = std::min<int64_t>({c + 1, size - o, n - i});
      std::memcpy(out + o, in + i, static_cast<size_t>(k));
      o += k, i += k;
    } else {
      if (i >= n) break;
      int64_t k = std::min<int64_t>(257 - c, size - o);
      std::memset(out + o, in[i++], static_cast<size_t>(k));
      o += k;
    }
  }
}

// PCX: a byte above 0xC0 repeats the next one (byte - 0xC0) times; any
// other byte is one pixel. Runs may go on past the end of a row, so the
// decoder keeps its place and an unfinished run from one row to the next;
// a row the input does not reach stays zero.
struct pcxdecoder {
  const uint8_t* in;
  int64_t n;
  int64_t i = 0;     // next input byte
  int64_t left = 0;  // copies of value still owed by the last run
  uint8_t value = 0;

  void row(uint8_t* out, int64_t size) {
    int64_t o = 0;
    while (o < size) {
      if (left > 0) {
        const int64_t k = std::min(left, size - o);
        std::memset(out + o, value, static_cast<size_t>(k));
        o += k, left -= k;
        continue;
      }
      if (i >= n) break;
      const int32_t c = in[i++];
      if (c <= 0xC0) {
        out[o++] = static_cast<uint8_t>(c);
      } else {
        if (i >= n) break;
        left = c - 0xC0, value = in[i++];
      }
    }
    std::memset(out + o, 0, static_cast<size_t>(size - o));
  }
};
// The longest PCX run, which takes two bytes.
constexpr int64_t kPcxLongestRun = 63;

// TGA packets of pixels of d bytes: bit 7 repeats one pixel, otherwise the
// pixels follow; (h & 0x7F) + 1 pixels either way.
void tgaruns(const uint8_t* in, int64_t n, uint8_t* out, int64_t size, int32_t d) {
  int64_t i = 0, o = 0;
  while (o < size && i < n) {
    int32_t h = in[i++];
    int64_t count = (h & 0x7F) + 1;
    if (h & 0x80) {
      if (n - i < d) break;
      for (; count > 0 && o + d <= size; --count, o += d) std::memcpy(out + o, in + i, static_cast<size_t>(d));
      i += d;
    } else {
      int64_t k = std::min({count * d, size - o, n - i});
      std::memcpy(out + o, in + i, static_cast<size_t>(k));
      o += k, i += k;
    }
  }
}

// ---- IFF ----

// The first chunk of the tag whose header starts in [start, end), tested at
// every byte position: its start and its end (start + 8 + size).
bool findchunk(const bytes& f, const char* tag, int64_t start, int64_t end, int64_t* at, int64_t* chunkend) {
  const int64_t size = static_cast<int64_t>(f.size());
  if (start >= size || end > size) return false;
  for (int64_t p = start; p < end && p + 8 <= size; ++p)
    if (sametag(&f[p], tag)) {
      *at = p;
      *chunkend = p + 8 + be32(&f[p + 4]);
      return true;
    }
  return false;
}

qx_tbitmap* readiff(const char* name, const bytes& f) {
  const int64_t size = static_cast<int64_t>(f.size());
  int64_t form, formend, bmhd, bmhdend, cmap, cmapend, body, bodyend;
  if (!findchunk(f, "FORM", 0, size, &form, &formend) || form + 12 > size) return nullptr;
  const int64_t inside = form + 12;
  if (!findchunk(f, "BMHD", inside, size, &bmhd, &bmhdend) || !findchunk(f, "CMAP", inside, size, &cmap, &cmapend))
    return nullptr;
  // The header's fields up to the compression byte must lie in the chunk.
  if (std::min(bmhdend, size) < bmhd + 8 + 11) return nullptr;
  const uint8_t* h = &f[bmhd + 8];
  int32_t sizex = static_cast<int32_t>(be16(h)), sizey = static_cast<int32_t>(be16(h + 2));
  int32_t planes = h[8], compression = h[10];
  if (planes != 8 || !sametag(&f[form + 8], "PBM ")) return nullptr;
  if (!findchunk(f, "BODY", inside, size, &body, &bodyend)) return nullptr;
  const int64_t coded = std::min(bodyend, size) - (body + 8);
  const int64_t raw = static_cast<int64_t>(sizex) * sizey;
  if (compression == 0 ? coded < raw : toolong(raw, coded)) return nullptr;
  qx_tbitmap* b = qx_bitmap_newforeign(name, sizex, sizey, 8);
  if (!b) return nullptr;
  blackpalette(b);
  const int64_t entries = std::min<int64_t>(std::min(cmapend, size) - (cmap + 8), 768) / 3;
  for (int64_t i = 0; i < entries; ++i) {
    const uint8_t* e = &f[cmap + 8 + 3 * i];
    qx_bitmap_setfilepalette(b, static_cast<int32_t>(i), e[0], e[1], e[2]);
  }
  if (compression == 0) std::memcpy(b->picture, &f[body + 8], static_cast<size_t>(raw));
  else byterun1(&f[body + 8], coded, b->picture, raw);
  return b;
}

// ---- PCX ----

constexpr int64_t kPcxHeader = 128;
constexpr int64_t kPcxPalette = 769;  // the marker byte 12 and 256 triplets

qx_tbitmap* readpcx(const char* name, const bytes& f) {
  const int64_t size = static_cast<int64_t>(f.size());
  if (size < kPcxHeader + kPcxPalette) return nullptr;
  const uint8_t* h = f.data();
  if (h[1] != 5 || h[3] != 8 || h[65] != 1) return nullptr;
  const int64_t sizex = static_cast<int64_t>(qx_rd16(h + 8)) - qx_rd16(h + 4) + 1;
  const int64_t sizey = static_cast<int64_t>(qx_rd16(h + 10)) - qx_rd16(h + 6) + 1;
  if (f[size - kPcxPalette] != 12) return nullptr;
  // Rows are stored bytes-per-line apart; writers pad them to an even count.
  const int64_t stride = std::max<int64_t>(qx_rd16(h + 66), sizex);
  const uint8_t* coded = h + kPcxHeader;
  const int64_t n = size - kPcxHeader - kPcxPalette;
  const bool runs = h[2] != 0;
  if (sizex < 1 || sizey < 1) return nullptr;
  const int64_t stored = stride * sizey;
  if (runs ? stored > kPcxLongestRun * (n / 2 + 1) : n < stride * (sizey - 1) + sizex) return nullptr;
  qx_tbitmap* b = qx_bitmap_newforeign(name, sizex, sizey, 8);
  if (!b) return nullptr;
  const uint8_t* palette = &f[size - kPcxPalette + 1];
  for (int32_t i = 0; i < 256; ++i) qx_bitmap_setfilepalette(b, i, palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
  if (runs) {
    // One stored row at a time: the padding past the picture's width is
    // decoded and dropped, never held for the whole picture.
    bytes row(static_cast<size_t>(stride));
    pcxdecoder d{coded, n};
    for (int64_t y = 0; y < sizey; ++y) {
      d.row(row.data(), stride);
      std::memcpy(b->picture + y * sizex, row.data(), static_cast<size_t>(sizex));
    }
    return b;
  }
  for (int64_t y = 0; y < sizey; ++y)
    std::memcpy(b->picture + y * sizex, coded + y * stride, static_cast<size_t>(sizex));
  return b;
}

// ---- TGA ----

constexpr int32_t kTgaHeader = 18;

// Colour map entry i of e bits at p as red, green, blue.
void mapentry(const uint8_t* p, int32_t e, int32_t* c) {
  if (e <= 16) {
    uint32_t v = qx_rd16(p);
    c[0] = ((v >> 10) & 31) << 3, c[1] = ((v >> 5) & 31) << 3, c[2] = (v & 31) << 3;
  } else {
    c[0] = p[2], c[1] = p[1], c[2] = p[0];
  }
}

qx_tbitmap* readtga(const char* name, const bytes& f) {
  const int64_t size = static_cast<int64_t>(f.size());
  if (size < kTgaHeader) return nullptr;
  const uint8_t* h = f.data();
  const int32_t type = h[2], depth = h[16];
  const bool runs = type == 9 || type == 10;
  if ((type != 1 && type != 2 && !runs) || !qx_bitmap_knowndepth(depth)) return nullptr;
  const int32_t first = static_cast<int32_t>(qx_rd16(h + 3)), length = static_cast<int32_t>(qx_rd16(h + 5));
  const int32_t entrybits = h[7];
  if (length > 0 && entrybits != 15 && entrybits != 16 && entrybits != 24 && entrybits != 32) return nullptr;
  const int32_t entrybytes = (entrybits + 7) / 8;
  const int64_t map = kTgaHeader + h[0], pixels = map + static_cast<int64_t>(length) * entrybytes;
  const int64_t sizex = qx_rd16(h + 12), sizey = qx_rd16(h + 14);
  const int32_t d = depth / 8;
  const int64_t raw = qx_bitmap_rawsize(sizex, sizey, depth), n = size - pixels;
  if (n < 0 || (runs ? toolong(raw, n) : n < raw)) return nullptr;
  qx_tbitmap* b = qx_bitmap_newforeign(name, sizex, sizey, depth);
  if (!b) return nullptr;

  // The map holds entries first .. first + length - 1; the rest are black.
  if (depth == 8) blackpalette(b);
  else
    for (int32_t i = 0; i < 256; ++i) b->palette[4 * i] = 255;  // the colour cube, opaque
  for (int32_t i = 0; depth == 8 && i < length && first + i < 256; ++i) {
    int32_t c[3];
    mapentry(&f[map + static_cast<int64_t>(i) * entrybytes], entrybits, c);
    qx_bitmap_setfilepalette(b, first + i, c[0], c[1], c[2]);
  }

  if (runs) tgaruns(&f[pixels], n, b->picture, raw, d);
  else std::memcpy(b->picture, &f[pixels], static_cast<size_t>(raw));
  if (!(h[17] & 0x20)) {  // bottom row first
    const int64_t row = sizex * d;
    bytes swap(static_cast<size_t>(row));
    for (int64_t y = 0; y < sizey / 2; ++y) {
      uint8_t* top = b->picture + y * row;
      uint8_t* bottom = b->picture + (sizey - 1 - y) * row;
      std::memcpy(swap.data(), top, static_cast<size_t>(row));
      std::memcpy(top, bottom, static_cast<size_t>(row));
      std::memcpy(bottom, swap.data(), static_cast<size_t>(row));
    }
  }
  uint8_t* p = b->picture;
  for (int64_t i = 0; i < sizex * sizey; ++i, p += d) {
    if (depth == 16) {
      // RGB555 to RGB565: the lowest green bit 0, the top bit dropped.
      uint32_t v = qx_rd16(p);
      qx_wr16(p, ((v * 2) & 0xF800) + ((v * 2) & 0x07C0) + (v & 0x1F));
    } else if (depth == 24) {
      std::swap(p[0], p[2]);
    } else if (depth == 32) {
      uint8_t blue = p[0], green = p[1], red = p[2], alpha = p[3];
      p[0] = alpha, p[1] = red, p[2] = green, p[3] = blue;
    }
  }
  return b;
}

// ---- BMP ----

constexpr int64_t kBmpFileHeader = 14;
constexpr int64_t kBmpInfoHeader = 40;
constexpr uint32_t kBitfields = 3;

qx_tbitmap* readbmp(const char* name, const bytes& f) {
  const int64_t size = static_cast<int64_t>(f.size());
  if (size < kBmpFileHeader + kBmpInfoHeader || qx_rd16(f.data()) != 0x4D42) return nullptr;
  const uint8_t* h = f.data();
  const int64_t offset = qx_rd32(h + 10), header = qx_rd32(h + 14);
  const int64_t sizex = static_cast<int32_t>(qx_rd32(h + 18));
  const int64_t height = static_cast<int32_t>(qx_rd32(h + 22));
  const int32_t bits = static_cast<int32_t>(qx_rd16(h + 28));
  const uint32_t compression = qx_rd32(h + 30), used = qx_rd32(h + 46);
  if (header < kBmpInfoHeader || (bits != 8 && bits != 16 && bits != 24)) return nullptr;
  // 16-bit files may give their layout as masks (after a 40-byte header, or
  // inside a longer one: at the same place): RGB555 or RGB565 only.
  bool is565 = false;
  if (compression == kBitfields && bits == 16 && size >= kBmpFileHeader + kBmpInfoHeader + 12) {
    const uint8_t* m = h + kBmpFileHeader + kBmpInfoHeader;
    is565 = qx_rd32(m) == 0xF800 && qx_rd32(m + 4) == 0x07E0 && qx_rd32(m + 8) == 0x1F;
    if (!is565 && !(qx_rd32(m) == 0x7C00 && qx_rd32(m + 4) == 0x03E0 && qx_rd32(m + 8) == 0x1F)) return nullptr;
  } else if (compression != 0) {
    return nullptr;
  }
  // A negative height stores the rows top first.
  const bool topdown = height < 0;
  const int64_t sizey = topdown ? -height : height;
  const int64_t stride = (sizex * bits + 31) / 32 * 4, row = sizex * bits / 8;
  if (sizex < 1 || sizey < 1 || offset < 0 || offset + stride * (sizey - 1) + row > size) return nullptr;
  // The colours-used count says how many entries an 8-bit file stores.
  const int64_t entries = bits != 8 ? 0 : used == 0 || used > 256 ? 256 : used;
  const int64_t palette = kBmpFileHeader + header;
  if (palette + 4 * entries > size) return nullptr;
  qx_tbitmap* b = qx_bitmap_newforeign(name, sizex, sizey, bits);
  if (!b) return nullptr;
  if (bits == 8) {
    blackpalette(b);
    for (int32_t i = 0; i < entries; ++i) {
      const uint8_t* e = &f[palette + 4 * i];
      qx_bitmap_setfilepalette(b, i, e[2], e[1], e[0]);
    }
  }
  for (int64_t y = 0; y < sizey; ++y) {
    const uint8_t* src = &f[offset + y * stride];
    uint8_t* dst = b->picture + (topdown ? y : sizey - 1 - y) * row;
    std::memcpy(dst, src, static_cast<size_t>(row));
    for (int64_t x = 0; bits != 8 && x < sizex; ++x) {
      if (bits == 24) {
        std::swap(dst[3 * x], dst[3 * x + 2]);
      } else if (!is565) {
        uint32_t v = qx_rd16(dst + 2 * x);
        qx_wr16(dst + 2 * x, ((v * 2) & 0xFFC0) | (v & 0x1F));
      }
    }
  }
  return b;
}

// ---- DDS ----

constexpr int64_t kDdsHeader = 128;  // the magic and the 124-byte header

qx_tbitmap* readdds(const bytes& f) {
  const int64_t size = static_cast<int64_t>(f.size());
  if (size < kDdsHeader) return nullptr;
  const uint8_t* h = f.data();
  if (!sametag(h, "dds ") || qx_rd32(h + 4) != 124 || qx_rd32(h + 76) != 32) return nullptr;
  const int32_t type = sametag(h + 84, "dxt1") ? 0 : sametag(h + 84, "dxt3") ? 1 : sametag(h + 84, "dxt5") ? 2 : -1;
  if (type < 0) return nullptr;
  // The top level holds one block for every 4 x 4 pixels begun: a file too
  // short for them is refused before the picture is allocated.
  const int64_t sizex = qx_rd32(h + 16), sizey = qx_rd32(h + 12);
  if ((sizex + 3) / 4 * ((sizey + 3) / 4) * (type == 0 ? 8 : 16) > size - kDdsHeader) return nullptr;
  qx_tbitmap* b = qx_bitmap_newforeign("qxtc", sizex, sizey, type == 0 ? 24 : 32);
  if (!b || qx_bitmap_getqxtcsize(b, type) > size - kDdsHeader) {
    qx_bitmap_free(b);
    return nullptr;
  }
  qx_bitmap_convertfromqxtc(b, h + kDdsHeader, type);
  return b;
}

// Runs the reader on the whole file.
template <class R>
qx_tbitmap* readwith(const char* name, R reader) {
  bytes f;
  return qx_bitmap_readfile(name, &f) ? reader(name, f) : nullptr;
}

}  // namespace

qx_tbitmap* qx_bitmap_loadiff(const char* name) { return readwith(name, readiff); }
qx_tbitmap* qx_bitmap_loadpcx(const char* name) { return readwith(name, readpcx); }
qx_tbitmap* qx_bitmap_loadtga(const char* name) { return readwith(name, readtga); }
qx_tbitmap* qx_bitmap_loadbmp(const char* name) { return readwith(name, readbmp); }
qx_tbitmap* qx_bitmap_loaddds(const char* name) {
  return readwith(name, [](const char*, const bytes& f) { return readdds(f); });
}

int32_t qx_bitmap_savetga(qx_tbitmap* bitmap, const char* name) {
  if (!bitmap) return -1;
  // The header holds the sizes in 16 bits.
  if (bitmap->sizex > 0xFFFF || bitmap->sizey > 0xFFFF) return -1;
  qx_tbitmap* c = qx_bitmap_flatcopy(bitmap, 32);
  if (!c) return -1;
  bytes out(kTgaHeader, 0);
  out[2] = 2;
  out[7] = 2;  // the entry size of the empty colour map, as the engine always wrote it
  qx_wr16(&out[12], static_cast<uint32_t>(c->sizex));
  qx_wr16(&out[14], static_cast<uint32_t>(c->sizey));
  out[16] = 32;
  out[17] = 0x20;  // top row first
  out.resize(kTgaHeader + static_cast<size_t>(c->size));
  uint8_t* o = &out[kTgaHeader];
  for (int32_t i = 0; i < c->size; i += 4, o += 4) {
    const uint8_t* p = c->picture + i;  // alpha, red, green, blue
    o[0] = p[3], o[1] = p[2], o[2] = p[1], o[3] = p[0];
  }
  qx_bitmap_free(c);
  return qx_bitmap_writefile(name, out);
}
