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
// Nothing is printed: a rejection gives null and says why through
// qx_bitmap_getloaderror; a picture the heap cannot give also gives null,
// after the heap's console line (never the end of the program).
#include "qx_bitmap.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <vector>

#include "qx_bitmapinternal.h"
#include "qx_file.h"
#include "qx_filereplace.h"
#include "qx_str.h"

bool qx_bitmap_readfile(const char* name, std::vector<uint8_t>* bytes) {
  int32_t size = qx_file_getsize(name);
  if (size <= 0) return qx_bitmap_refuse("the file is missing or empty"), false;
  int32_t handle = -1;
  qx_file_open(name, &handle, QX_FILE_READ);
  qx_tfileowner owned(handle);
  if (handle < 0) return qx_bitmap_refuse("the file cannot be opened"), false;
  bytes->resize(static_cast<size_t>(size));
  bool ok = qx_file_read(handle, bytes->data(), size) == size;
  qx_file_close(handle);
  if (!ok) qx_bitmap_refuse("the file cannot be read");
  return ok;
}

int32_t qx_bitmap_writefile(const char* operation, const char* name, const std::vector<uint8_t>& bytes) {
  if (bytes.size() > INT32_MAX) return qx_filereplace_refuse(operation, name, "the picture's file would be too large");
  const int32_t n = static_cast<int32_t>(bytes.size());
  return qx_filereplace_write(operation, name,
                              [&](int32_t handle) { return qx_file_write(handle, bytes.data(), n) == n; });
}

qx_tbitmap* qx_bitmap_newforeign(const char* name, int64_t sizex, int64_t sizey, int32_t bitpixel) {
  const long long x = sizex, y = sizey;
  if (sizex < 1 || sizey < 1) return qx_bitmap_refuse("the picture's size, %lld x %lld, holds no pixel", x, y);
  if (sizex > INT32_MAX || sizey > INT32_MAX || qx_bitmap_rawsize(sizex, sizey, bitpixel) > INT32_MAX)
    return qx_bitmap_refuse("the picture's size, %lld x %lld at %d bits, is more than a picture can hold", x, y,
                            bitpixel);
  qx_tbitmap* b = qx_bitmap_trycreate(name, static_cast<int32_t>(sizex), static_cast<int32_t>(sizey), bitpixel);
  if (!b) qx_bitmap_refuse("there is no memory left for a %lld x %lld picture", x, y);
  return b;
}

qx_tbitmap* qx_bitmap_flatcopy(qx_tbitmap* bitmap, int32_t bitpixel) {
  qx_towned<qx_tbitmap, qx_bitmap_free> c(qx_bitmap_copy(bitmap));
  if (c && qx_bitmap_unpack(c.get()) == 0) qx_bitmap_convert(c.get(), bitpixel);
  if (c && (c->crunch != 0 || c->bitpixel != bitpixel)) return nullptr;
  return c.release();
}

int32_t qx_bitmap_savecopy(const char* operation, qx_tbitmap* bitmap, const char* name, int32_t bitpixel,
                           const std::function<const char*(qx_tbitmap*, std::vector<uint8_t>*)>& build) {
  if (!bitmap) return -1;
  try {
    const qx_tshortagewatch shortage;
    std::vector<uint8_t> out;
    {
      qx_towned<qx_tbitmap, qx_bitmap_free> copy(qx_bitmap_flatcopy(bitmap, bitpixel));
      if (!copy)
        return qx_filereplace_refuse(operation, name, shortage.ranshort() ? "not enough memory"
                                                                          : "no copy of the picture could be made");
      if (const char* why = build(copy.get(), &out)) return qx_filereplace_refuse(operation, name, why);
    }
    return qx_bitmap_writefile(operation, name, out);
  } catch (const std::bad_alloc&) {
    return qx_filereplace_refuse(operation, name, "not enough memory");
  }
}

void qx_bitmap_setfilepalette(qx_tbitmap* b, int32_t index, int32_t red, int32_t green, int32_t blue) {
  qx_bitmap_setpalette(b, index, 255, red, green, blue);
}

void qx_bitmap_opaquecube(qx_tbitmap* b) {
  for (int32_t i = 0; i < 256; ++i) b->palette[4 * i] = 255;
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
  if (!findchunk(f, "FORM", 0, size, &form, &formend) || form + 12 > size)
    return qx_bitmap_refuse("not an IFF picture (no FORM chunk)");
  const int64_t inside = form + 12;
  if (!findchunk(f, "BMHD", inside, size, &bmhd, &bmhdend) || !findchunk(f, "CMAP", inside, size, &cmap, &cmapend))
    return qx_bitmap_refuse("the IFF picture has no BMHD or no CMAP chunk");
  // The header's fields up to the compression byte must lie in the chunk.
  if (std::min(bmhdend, size) < bmhd + 8 + 11) return qx_bitmap_refuse("the IFF picture's BMHD chunk is cut short");
  const uint8_t* h = &f[bmhd + 8];
  int32_t sizex = static_cast<int32_t>(be16(h)), sizey = static_cast<int32_t>(be16(h + 2));
  int32_t planes = h[8], compression = h[10];
  if (planes != 8 || !sametag(&f[form + 8], "PBM "))
    return qx_bitmap_refuse("IFF pictures of %d planes or of the form %.4s are not read (8-plane PBM ones are)", planes,
                            reinterpret_cast<const char*>(&f[form + 8]));
  if (!findchunk(f, "BODY", inside, size, &body, &bodyend)) return qx_bitmap_refuse("the IFF picture has no BODY chunk");
  const int64_t coded = std::min(bodyend, size) - (body + 8);
  const int64_t raw = static_cast<int64_t>(sizex) * sizey;
  if (compression == 0 ? coded < raw : toolong(raw, coded))
    return qx_bitmap_refuse("the IFF picture's data is shorter than its %d x %d pixels", sizex, sizey);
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
  if (size < kPcxHeader + kPcxPalette) return qx_bitmap_refuse("the file is too short for a PCX picture");
  const uint8_t* h = f.data();
  if (h[1] != 5 || h[3] != 8 || h[65] != 1)
    return qx_bitmap_refuse("PCX pictures of version %d, %d bits and %d planes are not read (version 5, 8 bits, one "
                            "plane are)", h[1], h[3], h[65]);
  const int64_t sizex = static_cast<int64_t>(qx_rd16(h + 8)) - qx_rd16(h + 4) + 1;
  const int64_t sizey = static_cast<int64_t>(qx_rd16(h + 10)) - qx_rd16(h + 6) + 1;
  if (f[size - kPcxPalette] != 12) return qx_bitmap_refuse("the PCX picture has no 256-colour palette at its end");
  // Rows are stored bytes-per-line apart; writers pad them to an even count.
  const int64_t stride = std::max<int64_t>(qx_rd16(h + 66), sizex);
  const uint8_t* coded = h + kPcxHeader;
  const int64_t n = size - kPcxHeader - kPcxPalette;
  const bool runs = h[2] != 0;
  if (sizex < 1 || sizey < 1)
    return qx_bitmap_refuse("the picture's size, %lld x %lld, holds no pixel", static_cast<long long>(sizex),
                            static_cast<long long>(sizey));
  const int64_t stored = stride * sizey;
  if (runs ? stored > kPcxLongestRun * (n / 2 + 1) : n < stride * (sizey - 1) + sizex)
    return qx_bitmap_refuse("the PCX picture's data is shorter than its %lld x %lld pixels",
                            static_cast<long long>(sizex), static_cast<long long>(sizey));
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
  if (size < kTgaHeader) return qx_bitmap_refuse("the file is too short for a TGA picture");
  const uint8_t* h = f.data();
  const int32_t type = h[2], depth = h[16];
  // Types 3 and 11: one grey byte per pixel, plain or run-length.
  const bool grey = type == 3 || type == 11, runs = type == 9 || type == 10 || type == 11;
  if (type != 1 && type != 2 && type != 9 && type != 10 && !grey)
    return qx_bitmap_refuse("TGA image type %d is not read (colour-mapped, true-colour and grey pictures are, plain or "
                            "run-length)", type);
  if (grey && depth != 8) return qx_bitmap_refuse("grey TGA pictures of %d bits per pixel are not read (8 bits are)", depth);
  if (!qx_bitmap_knowndepth(depth))
    return qx_bitmap_refuse("TGA pictures of %d bits per pixel are not read (8, 16, 24 and 32 are)", depth);
  const int32_t first = static_cast<int32_t>(qx_rd16(h + 3)), length = static_cast<int32_t>(qx_rd16(h + 5));
  const int32_t entrybits = h[7];
  if (length > 0 && entrybits != 15 && entrybits != 16 && entrybits != 24 && entrybits != 32)
    return qx_bitmap_refuse("TGA colour maps of %d-bit entries are not read (15, 16, 24 and 32 bits are)", entrybits);
  const int32_t entrybytes = (entrybits + 7) / 8;
  const int64_t map = kTgaHeader + h[0], pixels = map + static_cast<int64_t>(length) * entrybytes;
  const int64_t sizex = qx_rd16(h + 12), sizey = qx_rd16(h + 14);
  const int32_t d = depth / 8;
  const int64_t raw = qx_bitmap_rawsize(sizex, sizey, depth), n = size - pixels;
  if (n < 0 || (runs ? toolong(raw, n) : n < raw))
    return qx_bitmap_refuse("the TGA picture's data is shorter than its %lld x %lld pixels",
                            static_cast<long long>(sizex), static_cast<long long>(sizey));
  qx_tbitmap* b = qx_bitmap_newforeign(name, sizex, sizey, depth);
  if (!b) return nullptr;

  // The map holds entries first .. first + length - 1; the rest are black.
  // A grey picture's entries are the grey ramp.
  if (grey)
    for (int32_t i = 0; i < 256; ++i) qx_bitmap_setfilepalette(b, i, i, i, i);
  else if (depth == 8)
    blackpalette(b);
  else
    qx_bitmap_opaquecube(b);
  for (int32_t i = 0; depth == 8 && !grey && i < length && first + i < 256; ++i) {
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
constexpr uint32_t kBitfields = 3, kAlphaBitfields = 6;

// One channel given by a bit mask: where its bits lie and how many there
// are (a mask must be one run of bits; 0 for a channel the file lacks).
struct bmpchannel {
  uint32_t mask = 0;
  int32_t shift = 0, bits = 0;
  bool set(uint32_t m) {
    mask = m, shift = 0, bits = 0;
    if (m == 0) return true;
    while (!((m >> shift) & 1)) ++shift;
    while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
    return (static_cast<uint64_t>(m) >> shift) == (uint64_t{1} << bits) - 1;
  }
  // The channel of a pixel on 0..255; none for a missing one.
  int32_t of(uint32_t v, int32_t none) const {
    if (bits == 0) return none;
    const uint32_t c = (v & mask) >> shift;
    if (bits >= 8) return static_cast<int32_t>(c >> (bits - 8));
    const uint32_t top = (1u << bits) - 1;
    return static_cast<int32_t>((c * 255 + top / 2) / top);
  }
};

qx_tbitmap* readbmp(const char* name, const bytes& f) {
  const int64_t size = static_cast<int64_t>(f.size());
  if (size < kBmpFileHeader + kBmpInfoHeader) return qx_bitmap_refuse("the file is too short for a BMP picture");
  const uint8_t* h = f.data();
  if (qx_rd16(h) != 0x4D42) return qx_bitmap_refuse("not a BMP picture (it does not begin with BM)");
  const int64_t offset = qx_rd32(h + 10), header = qx_rd32(h + 14);
  const int64_t sizex = static_cast<int32_t>(qx_rd32(h + 18));
  const int64_t height = static_cast<int32_t>(qx_rd32(h + 22));
  const int32_t bits = static_cast<int32_t>(qx_rd16(h + 28));
  const uint32_t compression = qx_rd32(h + 30), used = qx_rd32(h + 46);
  if (header < kBmpInfoHeader)
    return qx_bitmap_refuse("BMP headers of %lld bytes are not read (the 40-byte one and its successors are)",
                            static_cast<long long>(header));
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return qx_bitmap_refuse("BMP pictures of %d bits per pixel are not read (8, 16, 24 and 32 are)", bits);
  if (compression == 1 || compression == 2) return qx_bitmap_refuse("run-length compressed BMP pictures are not read");
  if (compression == 4 || compression == 5)
    return qx_bitmap_refuse("BMP pictures holding a JPEG or PNG image are not read");
  const bool masked = compression == kBitfields || compression == kAlphaBitfields;
  if (compression != 0 && !(masked && (bits == 16 || bits == 32)))
    return qx_bitmap_refuse("BMP compression %u at %d bits is not read", compression, bits);
  // Masks lie right after the 40-byte header, inside a longer one at the
  // same place: red, green, blue, then alpha (from the V3 header on, or with
  // the alpha variant of the masks).
  const bool withalpha = compression == kAlphaBitfields || header >= kBmpInfoHeader + 16;
  const uint8_t* m = h + kBmpFileHeader + kBmpInfoHeader;
  if (masked && size < kBmpFileHeader + kBmpInfoHeader + (withalpha ? 16 : 12))
    return qx_bitmap_refuse("the BMP picture's bit masks are cut short");
  bool is565 = false;
  bmpchannel channel[4];  // alpha, red, green, blue
  if (bits == 16 && masked) {
    is565 = qx_rd32(m) == 0xF800 && qx_rd32(m + 4) == 0x07E0 && qx_rd32(m + 8) == 0x1F;
    if (!is565 && !(qx_rd32(m) == 0x7C00 && qx_rd32(m + 4) == 0x03E0 && qx_rd32(m + 8) == 0x1F))
      return qx_bitmap_refuse("16-bit BMP pictures with other bit masks than RGB555 and RGB565 are not read");
  }
  // A negative height stores the rows top first.
  const bool topdown = height < 0;
  const int64_t sizey = topdown ? -height : height;
  const int64_t stride = (sizex * bits + 31) / 32 * 4, row = sizex * bits / 8;
  if (sizex < 1 || sizey < 1)
    return qx_bitmap_refuse("the picture's size, %lld x %lld, holds no pixel", static_cast<long long>(sizex),
                            static_cast<long long>(sizey));
  if (offset < 0 || offset + stride * (sizey - 1) + row > size)
    return qx_bitmap_refuse("the BMP picture's data is shorter than its %lld x %lld pixels",
                            static_cast<long long>(sizex), static_cast<long long>(sizey));
  if (bits == 32) {
    // Without masks the fourth byte of a pixel is its alpha, unless it is 0
    // all over the picture (writers that leave it unused).
    uint32_t plainalpha = 0;
    for (int64_t y = 0; !masked && !plainalpha && y < sizey; ++y)
      for (int64_t x = 0; x < sizex; ++x)
        if (f[offset + y * stride + 4 * x + 3]) plainalpha = 0xFF000000u;
    const uint32_t plain[4] = {plainalpha, 0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    for (int32_t c = 0; c < 4; ++c) {
      const uint32_t mask = !masked ? plain[c] : c == 0 ? (withalpha ? qx_rd32(m + 12) : 0) : qx_rd32(m + 4 * (c - 1));
      if (!channel[c].set(mask)) return qx_bitmap_refuse("BMP bit masks that are not one run of bits are not read");
    }
  }
  // The colours-used count says how many entries an 8-bit file stores.
  const int64_t entries = bits != 8 ? 0 : used == 0 || used > 256 ? 256 : used;
  const int64_t palette = kBmpFileHeader + header;
  if (palette + 4 * entries > size) return qx_bitmap_refuse("the BMP picture's palette is cut short");
  qx_tbitmap* b = qx_bitmap_newforeign(name, sizex, sizey, bits);
  if (!b) return nullptr;
  if (bits == 8) {
    blackpalette(b);
    for (int32_t i = 0; i < entries; ++i) {
      const uint8_t* e = &f[palette + 4 * i];
      qx_bitmap_setfilepalette(b, i, e[2], e[1], e[0]);
    }
  } else {
    qx_bitmap_opaquecube(b);
  }
  for (int64_t y = 0; y < sizey; ++y) {
    const uint8_t* src = &f[offset + y * stride];
    uint8_t* dst = b->picture + (topdown ? y : sizey - 1 - y) * row;
    std::memcpy(dst, src, static_cast<size_t>(row));
    for (int64_t x = 0; bits != 8 && x < sizex; ++x) {
      if (bits == 24) {
        std::swap(dst[3 * x], dst[3 * x + 2]);
      } else if (bits == 32) {
        // Stored as a little-endian word; a file without an alpha channel
        // is opaque.
        const uint32_t v = qx_rd32(src + 4 * x);
        for (int32_t c = 0; c < 4; ++c) dst[4 * x + c] = static_cast<uint8_t>(channel[c].of(v, c == 0 ? 255 : 0));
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
  if (size < kDdsHeader) return qx_bitmap_refuse("the file is too short for a DDS picture");
  const uint8_t* h = f.data();
  if (!sametag(h, "dds ") || qx_rd32(h + 4) != 124 || qx_rd32(h + 76) != 32)
    return qx_bitmap_refuse("not a DDS picture (no DDS signature and headers)");
  const int32_t type = sametag(h + 84, "dxt1") ? 0 : sametag(h + 84, "dxt3") ? 1 : sametag(h + 84, "dxt5") ? 2 : -1;
  if (type < 0) return qx_bitmap_refuse("DDS pictures other than DXT1, DXT3 and DXT5 are not read");
  // The top level holds one block for every 4 x 4 pixels begun: a file too
  // short for them is refused before the picture is allocated.
  const int64_t sizex = qx_rd32(h + 16), sizey = qx_rd32(h + 12);
  if ((sizex + 3) / 4 * ((sizey + 3) / 4) * (type == 0 ? 8 : 16) > size - kDdsHeader)
    return qx_bitmap_refuse("the DDS picture's data is shorter than its %lld x %lld pixels",
                            static_cast<long long>(sizex), static_cast<long long>(sizey));
  qx_tbitmap* b = qx_bitmap_newforeign("qxtc", sizex, sizey, type == 0 ? 24 : 32);
  if (b && qx_bitmap_getqxtcsize(b, type) > size - kDdsHeader) {
    qx_bitmap_free(b);
    return qx_bitmap_refuse("the DDS picture's data is shorter than its %lld x %lld pixels",
                            static_cast<long long>(sizex), static_cast<long long>(sizey));
  }
  if (!b) return nullptr;
  qx_bitmap_opaquecube(b);
  qx_bitmap_convertfromqxtc(b, h + kDdsHeader, type);
  return b;
}

// Runs the reader on the whole file.
template <class R>
qx_tbitmap* readwith(const char* name, R reader) {
  return qx_bitmap_readwithreason([&]() -> qx_tbitmap* {
    bytes f;
    return qx_bitmap_readfile(name, &f) ? reader(name, f) : nullptr;
  });
}

}  // namespace

qx_tbitmap* qx_bitmap_loadiff(const char* name) { return readwith(name, readiff); }
qx_tbitmap* qx_bitmap_loadpcx(const char* name) { return readwith(name, readpcx); }
qx_tbitmap* qx_bitmap_loadtga(const char* name) { return readwith(name, readtga); }
qx_tbitmap* qx_bitmap_loadbmp(const char* name) { return readwith(name, readbmp); }
qx_tbitmap* qx_bitmap_loaddds(const char* name) {
  return readwith(name, [](const char*, const bytes& f) { return readdds(f); });
}

int32_t qx_bitmap_savebmp(qx_tbitmap* bitmap, const char* name) {
  if (!bitmap) return -1;
  const int32_t bits = qx_bitmap_knowndepth(bitmap->bitpixel) ? bitmap->bitpixel : 24;
  return qx_bitmap_savecopy("qx_bitmap_savebmp", bitmap, name, bits, [bits](qx_tbitmap* c, bytes* o) -> const char* {
    // 32 bits need the V4 header for their alpha mask; 16 bits give their
    // RGB565 layout as masks after the 40-byte one.
    const int64_t info = bits == 32 ? 108 : kBmpInfoHeader, masks = bits == 16 ? 12 : 0, colours = bits == 8 ? 1024 : 0;
    const int64_t offset = kBmpFileHeader + info + masks + colours;
    const int64_t stride = (static_cast<int64_t>(c->sizex) * bits + 31) / 32 * 4;
    const int64_t row = static_cast<int64_t>(c->sizex) * bits / 8;
    const int64_t total = offset + stride * c->sizey;
    if (total > INT32_MAX) return "the picture's file would be too large";
    bytes& out = *o;
    out.assign(static_cast<size_t>(total), 0);
    uint8_t* h = out.data();
    qx_wr16(h, 0x4D42);
    qx_wr32(h + 2, static_cast<uint32_t>(total));
    qx_wr32(h + 10, static_cast<uint32_t>(offset));
    qx_wr32(h + 14, static_cast<uint32_t>(info));
    qx_wr32(h + 18, static_cast<uint32_t>(c->sizex));
    qx_wr32(h + 22, static_cast<uint32_t>(c->sizey));
    qx_wr16(h + 26, 1);
    qx_wr16(h + 28, static_cast<uint32_t>(bits));
    qx_wr32(h + 30, bits == 16 || bits == 32 ? kBitfields : 0);
    qx_wr32(h + 34, static_cast<uint32_t>(stride * c->sizey));
    qx_wr32(h + 38, 2835);  // 72 dots an inch
    qx_wr32(h + 42, 2835);
    qx_wr32(h + 46, bits == 8 ? 256 : 0);
    uint8_t* m = h + kBmpFileHeader + kBmpInfoHeader;
    if (bits == 16) qx_wr32(m, 0xF800), qx_wr32(m + 4, 0x07E0), qx_wr32(m + 8, 0x001F);
    if (bits == 32) {
      qx_wr32(m, 0x00FF0000u), qx_wr32(m + 4, 0x0000FF00u), qx_wr32(m + 8, 0x000000FFu), qx_wr32(m + 12, 0xFF000000u);
      qx_wr32(m + 16, 0x73524742u);  // the colour space: sRGB
    }
    for (int32_t i = 0; i < 256 && bits == 8; ++i) {
      uint8_t* e = h + kBmpFileHeader + info + 4 * i;
      const uint8_t* p = c->palette + 4 * i;  // alpha, red, green, blue
      e[0] = p[3], e[1] = p[2], e[2] = p[1];
    }
    for (int64_t y = 0; y < c->sizey; ++y) {
      const uint8_t* src = c->picture + (c->sizey - 1 - y) * row;
      uint8_t* dst = h + offset + y * stride;
      for (int64_t x = 0; x < c->sizex; ++x) {
        if (bits == 24) dst[3 * x] = src[3 * x + 2], dst[3 * x + 1] = src[3 * x + 1], dst[3 * x + 2] = src[3 * x];
        if (bits == 32) {
          const uint8_t* p = src + 4 * x;  // alpha, red, green, blue
          dst[4 * x] = p[3], dst[4 * x + 1] = p[2], dst[4 * x + 2] = p[1], dst[4 * x + 3] = p[0];
        }
      }
      if (bits == 8 || bits == 16) std::memcpy(dst, src, static_cast<size_t>(row));
    }
    return nullptr;
  });
}

int32_t qx_bitmap_savetga(qx_tbitmap* bitmap, const char* name) {
  if (!bitmap) return -1;
  constexpr char kOperation[] = "qx_bitmap_savetga";
  // The header holds the sizes in 16 bits.
  if (bitmap->sizex > 0xFFFF || bitmap->sizey > 0xFFFF)
    return qx_filereplace_refuse(kOperation, name, "larger than the 65535 x 65535 pixels a .tga file holds");
  return qx_bitmap_savecopy(kOperation, bitmap, name, 32, [](qx_tbitmap* c, bytes* o) -> const char* {
    bytes& out = *o;
    out.assign(kTgaHeader, 0);
    out[2] = 2;
    out[7] = 2;  // the entry size of the empty colour map, as the engine always wrote it
    qx_wr16(&out[12], static_cast<uint32_t>(c->sizex));
    qx_wr16(&out[14], static_cast<uint32_t>(c->sizey));
    out[16] = 32;
    out[17] = 0x20;  // top row first
    out.resize(kTgaHeader + static_cast<size_t>(c->size));
    uint8_t* d = &out[kTgaHeader];
    for (int32_t i = 0; i < c->size; i += 4, d += 4) {
      const uint8_t* p = c->picture + i;  // alpha, red, green, blue
      d[0] = p[3], d[1] = p[2], d[2] = p[1], d[3] = p[0];
    }
    return nullptr;
  });
}
